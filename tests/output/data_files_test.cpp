// The point data files on a real Machine: the writers and the reader round trip, the
// capacity rules, the snapshots, and the disk errors with real conditions behind them.
#include <gtest/gtest.h>

#include "data_fixture.h"
#include "output/data_format.h"
#include "support/private_mounts.h"

namespace ds {
namespace {

using namespace ds::test;
namespace fs = std::filesystem;

const std::vector<std::pair<float, float>> kDrawing{
    {2.5f, -1}, {0.1f, 3.14159f}, {kBrk, kBrk}, {1234567.0f, 1e-8f}, {0, 0}, {-0.5f, 7}};

TEST(DataFormat, LinesAsTheRuntimePrintsThem) {
  EXPECT_EQ(DataPointLine(2.5f, -1), " 2.5,-1");
  EXPECT_EQ(DataPointLine(kBrk, kBrk), " 999990, 999990");
  EXPECT_EQ(DataZoneLine({0, 10, -2, 7.5f}), " 0             10           -2             7.5 ");
  EXPECT_EQ(DataZoneLine({12345678.0f, 0.1f}), " 1.234568E+07  .1 ");
}

TEST_F(DataFilesTest, WriteAndFreezeReadBackTheSamePointsOnlyWriteSetsTheFrame) {
  SetPoints(kDrawing);
  b.XMIN = -3, b.XMAX = 20, b.YMIN = -2, b.YMAX = 9;
  b.FRAMEW = 16, b.FRAMEH = 11;
  editor->store.WriteDataFile("C:WRITTEN.DAT");
  editor->FreezeSnapshot();
  EXPECT_EQ(b.SAVEFILE, "FREEZE1.DAT");
  EXPECT_EQ(b.NEXTMENU, 5);

  struct Case {
    std::string file;
    bool sets_frame;
  };
  for (const Case& c : {Case{"C:WRITTEN.DAT", true}, Case{"C:FREEZE1.DAT", false}}) {
    SCOPED_TRACE(c.file);
    SetPoints({{1, 1}});
    b.XMIN = b.YMIN = 0, b.XMAX = b.YMAX = 1;
    b.FRAMEW = 4, b.FRAMEH = 3;
    editor->store.ReadDataFile(c.file, {});
    EXPECT_EQ(Points(), kDrawing);
    EXPECT_EQ(b.XMIN, -3);
    EXPECT_EQ(b.XMAX, 20);
    EXPECT_EQ(b.YMIN, -2);
    EXPECT_EQ(b.YMAX, 9);
    EXPECT_EQ(b.FRAMEW, c.sets_frame ? 16 : 4);
    EXPECT_EQ(b.FRAMEH, c.sets_frame ? 11 : 3);
    EXPECT_EQ(b.PLOTW, b.FRAMEW);
    EXPECT_EQ(b.LASTSTART, 1);
    EXPECT_EQ(b.LASTEND, 6);
    EXPECT_FLOAT_EQ(b.XCUR, 8.5f);
    EXPECT_FLOAT_EQ(b.SCALEX, 528.0f / 23.0f);
    EXPECT_EQ(b.X[61], kBrk);
  }
}

TEST_F(DataFilesTest, FilesAreCrLfTextAnotherToolReads) {
  SetPoints(kDrawing);
  editor->store.WriteDataFile("C:PLAIN.DAT");
  const Parsed p = ParseIndependently(ReadHost(root / "c" / "PLAIN.DAT"));
  EXPECT_TRUE(p.crlf);
  ASSERT_EQ(p.points.size(), kDrawing.size());
  for (std::size_t i = 0; i < kDrawing.size(); ++i) {
    EXPECT_FLOAT_EQ(p.points[i].first, kDrawing[i].first) << i;
    EXPECT_FLOAT_EQ(p.points[i].second, kDrawing[i].second) << i;
  }
  EXPECT_EQ(p.after_end, (std::vector<float>{0, 10, 0, 7.5f, 10, 7.5f}));
}

TEST_F(DataFilesTest, AppendKeepsLimitsAndAddsAfterTheOldPoints) {
  SetPoints({{5, 5}, {6, 6}});
  b.XMIN = -50, b.XMAX = 50;
  WriteHost(root / "c" / "ADD.DAT", " 1, 2\r\n 3, 4\r\nEND,END\r\n 0  9  0  9 \r\n 4  3 \r\n");
  // READ's append has already put the break at M + 1.
  b.M = 3;
  b.X[3] = b.Y[3] = kBrk;
  editor->store.ReadDataFile("C:ADD.DAT", {.append = true});
  EXPECT_EQ(Points(),
            (std::vector<std::pair<float, float>>{{5, 5}, {6, 6}, {kBrk, kBrk}, {1, 2}, {3, 4}}));
  EXPECT_EQ(b.XMIN, -50);
  EXPECT_EQ(b.FRAMEW, 10);
  EXPECT_EQ(b.LASTSTART, 4);
  EXPECT_EQ(b.LASTEND, 5);
}

// Files around the capacity margin: the fast phase stops MAXPTS - 3 short, and whatever
// the length the drawing comes back whole or cut at MAXPTS, never with the limits as points.
TEST_F(DataFilesTest, LengthsAroundTheCapacity) {
  struct Case {
    int points;
    bool frame;
    int expected_m;
  };
  const std::vector<Case> cases{{50, true, 50},  {52, false, 52}, {53, true, 53},  {54, false, 54},
                                {55, false, 55}, {55, true, 55},  {56, false, 56}, {57, true, 57},
                                {60, true, 60},  {61, true, 60},  {90, false, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + (c.frame ? " with frame" : " without frame"));
    std::string text;
    for (int i = 1; i <= c.points; ++i) text += DataPointLine(static_cast<float>(i), -i) + "\r\n";
    text += "END,END\r\n" + DataZoneLine({-1, 100, -2, 200}) + "\r\n";
    if (c.frame) text += DataZoneLine({30, 20}) + "\r\n";
    WriteHost(root / "c" / "LONG.DAT", text);
    b.FRAMEW = 10, b.XMAX = 10, b.YMAX = 7.5f;
    editor->store.ReadDataFile("C:LONG.DAT", {});
    ASSERT_EQ(b.M, c.expected_m);
    for (int i = 1; i <= c.expected_m; ++i) {
      ASSERT_EQ(b.X[static_cast<std::size_t>(i)], static_cast<float>(i)) << i;
      ASSERT_EQ(b.Y[static_cast<std::size_t>(i)], static_cast<float>(-i)) << i;
    }
    // The text phase meets the end line only while there is room for one more point.
    const bool limits = c.points <= 59;
    EXPECT_EQ(b.XMAX, limits ? 100 : 10);
    EXPECT_EQ(b.YMAX, limits ? 200 : 7.5f);
    EXPECT_EQ(b.FRAMEW, limits && c.frame ? 30 : 10);
  }
}

TEST_F(DataFilesTest, RestoreStepsBackThroughTheSnapshotsAndWraps) {
  for (int n = 1; n <= 3; ++n) {
    SetPoints({{static_cast<float>(n), 0}});
    editor->FreezeSnapshot();
  }
  EXPECT_EQ(b.FRZTOP, 3);
  std::vector<float> read;
  for (int k = 0; k < 4; ++k) {
    editor->RestoreSnapshot();
    read.push_back(b.X[1]);
  }
  EXPECT_EQ(read, (std::vector<float>{3, 2, 1, 3}));
}

TEST_F(DataFilesTest, FreezeOfAnEmptyDrawingWritesNothing) {
  b.M = 0;
  editor->FreezeSnapshot();
  EXPECT_EQ(b.FRZTOP, 0);
  EXPECT_TRUE(fs::is_empty(root / "c"));
}

TEST_F(DataFilesTest, DrawingWriterActsOnlyForEAndF) {
  SetPoints({{1, 2}});
  b.SAVEFILE = "DWG.DAT";
  editor->store.WriteDrawingFile('X');
  EXPECT_FALSE(fs::exists(root / "c" / "DWG.DAT"));
  editor->store.WriteDrawingFile('E');
  EXPECT_EQ(ReadHost(root / "c" / "DWG.DAT"),
            " 1, 2\r\nEND,END\r\n 0             10            0             7.5 \r\n");
}

TEST_F(DataFilesTest, AFailedReadLeavesTheDrawingAsItWas) {
  SetPoints(kDrawing);
  struct Case {
    std::string name;
    int error;
  };
  WriteHost(root / "c" / "EMPTY.DAT", "");
  std::string cut;
  // Long enough for the text phase, which then finds no limits after the end line.
  for (int i = 0; i < 58; ++i) cut += " 7, 7\r\n";
  cut += "END,END\r\n";
  WriteHost(root / "c" / "CUT.DAT", cut);
  for (const Case& c : {Case{"NONE.DAT", 53}, Case{"EMPTY.DAT", 9}, Case{"CUT.DAT", 62}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { editor->store.ReadDataFile("C:" + c.name, {}); }), c.error);
    EXPECT_EQ(Points(), kDrawing);
    EXPECT_EQ(b.XMAX, 10);
    EXPECT_FALSE(machine->files().IsOpen(1));
  }
}

TEST_F(DataFilesTest, MissingFileShowsItsNameThroughTheTrap) {
  SetPoints(kDrawing);
  b.SAVEFILE = "GONE.DAT";
  const bool ended = editor->Guarded([&] { editor->store.ReadDataFile(false); });
  EXPECT_TRUE(ended);
  EXPECT_TRUE(backend->Saw("FILE C:GONE.DAT NOT FOUND ON DISK"));
  EXPECT_EQ(Points(), kDrawing);
}

TEST_F(DataFilesTest, SymbolLayerAndMergeReadsShowNoFiles) {
  struct Case {
    std::string flag;
    int row, col;
  };
  for (const Case& c :
       {Case{"APPENDREAD", 20, 70}, Case{"DIRLISTING", 20, 70}, Case{"PICMERGE", 23, 69}}) {
    SCOPED_TRACE(c.flag);
    SetPoints(kDrawing);
    editor->io.LAYERERR = 0;
    (c.flag == "APPENDREAD"   ? editor->store.APPENDREAD
     : c.flag == "DIRLISTING" ? editor->io.DIRLISTING
                              : editor->store.PICMERGE) = 1;
    EXPECT_TRUE(
        editor->Guarded([&] { editor->store.ReadDataFile("C:NOSYMBOL.DAT", {.append = true}); }));
    std::string shown;
    for (int col = c.col; col < c.col + 11; ++col)
      shown += static_cast<char>(machine->screen().CharAt(c.row, col));
    EXPECT_EQ(shown, "NO FILE(S) ");
    EXPECT_EQ(Points(), kDrawing);
    EXPECT_EQ(editor->io.LAYERERR, 1);
    EXPECT_EQ(editor->store.APPENDREAD + editor->io.DIRLISTING + editor->store.PICMERGE, 0);
    machine->screen().Cls();
  }
}

// ---- Real disk conditions, in a child with a user and mount namespace of its own ----

const std::string kOld = " 1, 1\r\nEND,END\r\n 0  1  0  1 \r\n";

TEST_F(DataFilesTest, FullDiskIsError61AndTheOldFileStays) {
  const fs::path small = root / "c";
  const int code = RunChild([&] {
    if (!PrivateMounts() || !MountSmallDisk(small, "16k")) return kRefused;
    WriteHost(small / "BIG.DAT", kOld);
    b.MAXPTS = 32000;
    b.DimensionPointList();
    for (int i = 1; i <= 32000; ++i) b.X[static_cast<std::size_t>(i)] = 1234.567f;
    b.M = 32000;
    if (ErrorOf([&] { editor->store.WriteDataFile("C:BIG.DAT"); }) != 61) return 1;
    if (ReadHost(small / "BIG.DAT") != kOld) return 2;
    // Through the trap: the disk error panel waits for a key, then the files are free.
    b.SAVEFILE = "BIG.DAT";
    backend->keys = {platform::Key::Char('\r')};
    if (!editor->Guarded([&] { editor->store.WriteDrawingFile('F'); })) return 3;
    if (!backend->Saw(" DISK ERROR  61")) return 4;
    if (!backend->Saw("PRESS RETURN TO CONTINUE")) return 5;
    if (machine->files().IsOpen(3)) return 6;
    if (ReadHost(small / "BIG.DAT") != kOld) return 7;
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(small)) entries += e.exists() ? 1 : 0;
    return entries == 1 ? 0 : 8;
  });
  ExpectChild(code, "disk full");
}

TEST_F(DataFilesTest, ReadOnlyFolderIsError70) {
  const fs::path folder = root / "c";
  WriteHost(folder / "KEEP.DAT", kOld);
  const int code = RunChild([&] {
    if (!PrivateMounts() || !MountReadOnly(folder)) return kRefused;
    SetPoints(kDrawing);
    if (ErrorOf([&] { editor->store.WriteDataFile("C:KEEP.DAT"); }) != 70) return 1;
    b.SAVEFILE = "KEEP.DAT";
    backend->keys = {platform::Key::Char('x')};
    if (!editor->Guarded([&] { editor->FreezeSnapshot(); })) return 2;
    if (!backend->Saw(" DISK ERROR  70")) return 3;
    // Reading from it still works.
    editor->store.ReadDataFile("C:KEEP.DAT", {});
    return b.M == 1 && ReadHost(folder / "KEEP.DAT") == kOld ? 0 : 4;
  });
  ExpectChild(code, "read-only bind mount");
}

}  // namespace
}  // namespace ds
