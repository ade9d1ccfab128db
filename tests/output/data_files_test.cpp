// The point data files on a real Machine: the writers and the reader round trip, the
// capacity rules, the snapshots, and the disk errors with real conditions behind them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "data_fixture.h"
#include "output/data_format.h"
#include "support/private_mounts.h"

namespace ds {
namespace {

using namespace ds::test;
namespace fs = std::filesystem;

// Chosen to strain the number format: negative and fractional values, a break in the middle, a
// seven-digit number, one that needs an exponent and a (0, 0), which is a point like the others
// and must not be taken for the end.
const std::vector<std::pair<float, float>> kDrawing{
    {2.5f, -1}, {0.1f, 3.14159f}, {kBrk, kBrk}, {1234567.0f, 1e-8f}, {0, 0}, {-0.5f, 7}};

TEST(DataFormat, LinesAsTheRuntimePrintsThem) {
  // A positive number has a blank in the place of its sign and a negative one its minus, so the
  // second number here follows the comma directly.
  EXPECT_EQ(DataPointLine(2.5f, -1), " 2.5,-1");
  EXPECT_EQ(DataPointLine(kBrk, kBrk), " 999990, 999990");
  // The numbers of a limits line stand in zones of 14 columns: 10 begins after 14 characters with
  // its sign blank.
  EXPECT_EQ(DataZoneLine({0, 10, -2, 7.5f}), " 0             10           -2             7.5 ");
  // Eight digits are more than a single prints, so the number is rounded to seven and given an
  // exponent. With its sign and the blank after it, it fills its zone exactly.
  EXPECT_EQ(DataZoneLine({12345678.0f, 0.1f}), " 1.234568E+07  .1 ");
}

TEST_F(DataFilesTest, WriteAndFreezeReadBackTheSamePointsOnlyWriteSetsTheFrame) {
  SetPoints(kDrawing);
  // These limits and frame sizes are the ones to find again; the loop below sets others before
  // each read.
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
    // A written file carries the frame, a snapshot does not, so after reading the snapshot the 4
    // and 3 set above remain. PLOTW follows the frame either way.
    EXPECT_EQ(b.FRAMEW, c.sets_frame ? 16 : 4);
    EXPECT_EQ(b.FRAMEH, c.sets_frame ? 11 : 3);
    EXPECT_EQ(b.PLOTW, b.FRAMEW);
    EXPECT_EQ(b.LASTSTART, 1);
    EXPECT_EQ(b.LASTEND, 6);
    // The cursor goes to the middle of the new limits: (-3 + 20) / 2 = 8.5. The scale below uses
    // their extent, 20 + 3 = 23.
    EXPECT_FLOAT_EQ(b.XCUR, 8.5f);
    EXPECT_FLOAT_EQ(b.SCALEX, 528.0f / 23.0f);
    // The list has room for 60 points, and the entry just behind them holds a break.
    EXPECT_EQ(b.X[61], kBrk);
  }
}

// The round trip above would also pass if writer and reader shared a mistake, so here a separate
// parser checks the line ends, the points and the six numbers after the end line.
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
  // The file says 0 to 9 and a frame of 4 by 3; in an append both are ignored.
  EXPECT_EQ(b.XMIN, -50);
  EXPECT_EQ(b.FRAMEW, 10);
  // The remembered range covers the added points: the break is entry 3, so they are 4 and 5.
  EXPECT_EQ(b.LASTSTART, 4);
  EXPECT_EQ(b.LASTEND, 5);
}

// Reads in turn, plain and appending, longer and shorter: every entry of the lists that a
// read does not write keeps the list's value from before it, however the read keeps its
// working lists from one read to the next.
TEST_F(DataFilesTest, ReadsInTurnLeaveTheRestOfTheListsAsTheyWere) {
  for (std::size_t i = 0; i < b.X.size(); ++i) {
    b.X[i] = 100.0f + static_cast<float>(i);
    b.Y[i] = 200.0f + static_cast<float>(i);
  }
  b.M = 20;
  WriteHost(root / "c" / "SIX.DAT", " 1, 2\r\n 3, 4\r\n 5, 6\r\n 7, 8\r\n 9, 1\r\n 2, 3\r\n");
  WriteHost(root / "c" / "TWO.DAT", " 4, 4\r\n 5, 5\r\n");
  struct Step {
    const char* file;
    bool append;
    std::vector<std::pair<float, float>> points;
  };
  const std::vector<std::pair<float, float>> six{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 1}, {2, 3}};
  for (const Step& step : {Step{"SIX.DAT", false, six}, Step{"TWO.DAT", false, {{4, 4}, {5, 5}}},
                           Step{"SIX.DAT", true, six}, Step{"TWO.DAT", false, {{4, 4}, {5, 5}}}}) {
    SCOPED_TRACE(std::string(step.file) + (step.append ? " appended" : ""));
    std::vector<Single> x = b.X, y = b.Y;
    const std::size_t start = step.append ? static_cast<std::size_t>(b.M) + 1 : 1;
    for (std::size_t k = 0; k < step.points.size(); ++k) {
      x[start + k] = step.points[k].first;
      y[start + k] = step.points[k].second;
    }
    const auto end = static_cast<std::size_t>(b.MAXPTS) + 1;  // the read's closing break
    x[end] = y[end] = b.BRK;
    editor->store.ReadDataFile(std::string("C:") + step.file, {.append = step.append});
    EXPECT_EQ(b.X, x);
    EXPECT_EQ(b.Y, y);
  }
}

// Files around the capacity: whatever the length the drawing comes back whole or cut at
// MAXPTS, never with the limits as points.
TEST_F(DataFilesTest, LengthsAroundTheCapacity) {
  struct Case {
    int points;
    bool frame;
    int expected_m;
  };
  // The end line, limits and frame are pairs too: 57 points with a frame make 57 + 1 + 2 + 1 = 61
  // pairs, more than the 60 entries, and still all 57 points must come back. With 61 or 90 points
  // the list is cut at 60.
  const std::vector<Case> cases{{50, true, 50},  {52, false, 52}, {53, true, 53},  {54, false, 54},
                                {55, false, 55}, {55, true, 55},  {56, false, 56}, {57, true, 57},
                                {60, true, 60},  {61, true, 60},  {90, false, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + (c.frame ? " with frame" : " without frame"));
    std::string text;
    // x and y carry the index, so a shifted entry or a limit stored as a point shows at once.
    for (int i = 1; i <= c.points; ++i) text += DataPointLine(static_cast<float>(i), -i) + "\r\n";
    text += "END,END\r\n" + DataZoneLine({-1, 100, -2, 200}) + "\r\n";
    if (c.frame) text += DataZoneLine({30, 20}) + "\r\n";
    WriteHost(root / "c" / "LONG.DAT", text);
    // Put back for each case, as the checks below must tell limits taken from the file from limits
    // left alone.
    b.FRAMEW = 10, b.XMAX = 10, b.YMAX = 7.5f;
    editor->store.ReadDataFile("C:LONG.DAT", {});
    ASSERT_EQ(b.M, c.expected_m);
    for (int i = 1; i <= c.expected_m; ++i) {
      ASSERT_EQ(b.X[static_cast<std::size_t>(i)], static_cast<float>(i)) << i;
      ASSERT_EQ(b.Y[static_cast<std::size_t>(i)], static_cast<float>(-i)) << i;
    }
    // The end line is met only while there is room for one more point.
    const bool limits = c.points <= 59;
    EXPECT_EQ(b.XMAX, limits ? 100 : 10);
    EXPECT_EQ(b.YMAX, limits ? 200 : 7.5f);
    EXPECT_EQ(b.FRAMEW, limits && c.frame ? 30 : 10);
  }
}

// Appending a file with no points adds none and takes nothing of the drawing before it,
// whatever pairs that holds: the step back over the end stops at the first entry written.
TEST_F(DataFilesTest, AppendingAFileWithoutPointsKeepsTheDrawing) {
  // The (0, 0) near the end is there to catch a reader that goes back over the end line and takes
  // such a pair of the old drawing for it.
  const std::vector<std::pair<float, float>> five{{1, 1}, {2, 2}, {3, 3}, {0, 0}, {5, 5}};
  const std::vector<std::vector<std::pair<float, float>>> drawings{
      {{4, 4}}, {{4, 4}, {6, 6}}, five};
  struct File {
    const char* what;
    std::string text;
  };
  const std::vector<File> files{{"empty", ""},
                                {"blank", "   \r\n\r\n"},
                                {"END only", "END,END\r\n"},
                                {"single number", " 7\r\n"}};
  for (const auto& drawing : drawings) {
    for (const File& file : files) {
      SCOPED_TRACE(std::to_string(drawing.size()) + " points, " + file.what);
      WriteHost(root / "c" / "NOPTS.DAT", file.text);
      SetPoints(drawing);
      // READ's append has already put the break at M + 1.
      b.M += 1;
      b.X[static_cast<std::size_t>(b.M)] = b.Y[static_cast<std::size_t>(b.M)] = kBrk;
      // The old points and the break are all that may remain, even for the lone 7, which is half a
      // pair and no point.
      auto expected = drawing;
      expected.emplace_back(kBrk, kBrk);
      editor->store.ReadDataFile("C:NOPTS.DAT", {.append = true});
      EXPECT_EQ(Points(), expected);
      // The first added point would go behind the old ones and the break, at size + 2: for one old
      // point that is entry 3.
      EXPECT_EQ(b.LASTSTART, static_cast<float>(drawing.size() + 2));
    }
  }
}

// Files other tools write often stop after the points: every pair is a point then, and
// the limits stay as they were.
TEST_F(DataFilesTest, AFileWithoutEndLineIsPointsOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<float, float>> points;
  };
  // A last pair without a line end still counts, and a (0, 0) is a point wherever it stands. A
  // number without a partner is dropped, so the file with the single 5 gives an empty drawing and
  // no error.
  const std::vector<Case> cases{
      {"three points", " 1, 2\r\n 3, 4\r\n 5, 6\r\n", {{1, 2}, {3, 4}, {5, 6}}},
      {"no last line end", "1,2\r\n3,4\r\n0,0", {{1, 2}, {3, 4}, {0, 0}}},
      {"a (0, 0) among them", "0 0\r\n8 9\r\n0 0\r\n7 7\r\n", {{0, 0}, {8, 9}, {0, 0}, {7, 7}}},
      {"a half pair at the end", "1,2\r\n3,4\r\n5\r\n", {{1, 2}, {3, 4}}},
      {"one number", "5\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPoints(kDrawing);
    // None of these files has limits, so the values set here must come through unchanged.
    b.XMIN = -3, b.XMAX = 20, b.YMIN = -2, b.YMAX = 9, b.FRAMEW = 16;
    WriteHost(root / "c" / "PLAIN.DAT", c.text);
    editor->store.ReadDataFile("C:PLAIN.DAT", {});
    EXPECT_EQ(Points(), c.points);
    EXPECT_EQ(b.LASTEND, static_cast<float>(c.points.size()));
    EXPECT_EQ(b.XMIN, -3);
    EXPECT_EQ(b.XMAX, 20);
    EXPECT_EQ(b.YMAX, 9);
    EXPECT_EQ(b.FRAMEW, 16);
  }
}

// People edit point files by hand: a line with nothing on it separates, it is no zero.
TEST_F(DataFilesTest, EmptyLinesBetweenPointsAreNoNumbers) {
  const std::string tail = "END,END\r\n 0  9  0  8 \r\n";
  // If an empty line counted as a zero, the numbers would be 1, 2, 0, 3, 4 and the pairs after it
  // would shift to (0, 3) and so on. The NUL case is built with a length because a plain literal
  // would stop at the zero byte. The last case spreads the pairs themselves over several lines.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"empty line", "1,2\r\n\r\n3,4\r\n"},
      {"blank line", "1,2\r\n    \r\n3,4\r\n"},
      {"doubled CR", "1,2\r\r\n3,4\r\n"},
      {"NUL line", std::string("1,2\r\n\0\r\n3,4\r\n", 12)},
      {"empty lines everywhere", "\r\n1,2\r\n\r\n\r\n3,4\r\n\r\n"},
      {"bare LF lines", "1,2\n\n3,4\n"},
      {"blanks, commas and line ends mixed", "1 ,\r\n 2\r\n\r\n3\r\n\r\n4\r\n"},
  };
  for (const auto& [what, points] : cases) {
    SCOPED_TRACE(what);
    SetPoints(kDrawing);
    WriteHost(root / "c" / "GAPS.DAT", points + tail);
    editor->store.ReadDataFile("C:GAPS.DAT", {});
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 2}, {3, 4}}));
    // Shows that the end line was still met in step, with the limits read from the right place.
    EXPECT_EQ(b.XMAX, 9);
    EXPECT_EQ(b.YMAX, 8);
  }
}

// A file far larger than what it holds is read as a stream: the process grows by about
// the buffer, not by the file.
TEST_F(DataFilesTest, AHugeFileIsReadWithoutHoldingIt) {
  const fs::path big = root / "c" / "HUGE.DAT";
  {
    std::ofstream out(big, std::ios::binary);
    // One MiB with its line end, so 64 of them make the 64 MiB that come before the first number.
    const std::string gap((1u << 20) - 2, ' ');
    for (int k = 0; k < 64; ++k) out << gap << "\r\n";  // 64 MiB of blank lines
    out << " 1, 2\r\nEND,END\r\n 0  9  0  8 \r\n";
  }
  // Runs in a child because the peak memory is a figure for the whole process and would include
  // what earlier tests used. The child's changes to the block are lost to the parent, so it checks
  // them itself and answers with its exit code.
  const int code = RunChild([&] {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    editor->store.ReadDataFile("C:HUGE.DAT", {});
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    if (b.M != 1 || b.X[1] != 1 || b.Y[1] != 2 || b.XMAX != 9) return 1;
    // ru_maxrss is a peak in KiB on Linux. The bound of 16 MiB leaves room for buffers and noise
    // but is a quarter of the file.
    const long grown_kib = after.ru_maxrss - before.ru_maxrss;
    return grown_kib < 16 * 1024 ? 0 : 2;
  });
  EXPECT_EQ(code, 0) << "1: misread, 2: grew with the file";
}

// The fixture files that also seed the point reader's fuzz target.
TEST_F(DataFilesTest, FixtureFilesReadAsTheySay) {
  using Points = std::vector<std::pair<float, float>>;
  struct Case {
    const char* file;
    Points points;
    float xmax, framew;
  };
  // The file without an end line must keep the 55 and 4 set below, and the snapshot brings limits
  // but keeps the frame.
  const std::vector<Case> cases{
      {"written.dat", {{2.5f, -1}, {0.1f, 3.14159f}, {kBrk, kBrk}, {1234567, 1e-8f}}, 20, 16},
      {"frozen.dat", {{1, 2}}, 10, 4},
      {"no_end.dat", {{1, 2}, {3, 4}, {5, 6}, {0, 0}}, 55, 4},
      {"odd.dat", {{1, 0}, {2, 3}}, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // All fixtures are copied to the same name, so from the second case on the copy has to
    // overwrite.
    fs::copy_file(fs::path(DS_SOURCE_DIR) / "tests/fuzz/point_seeds" / c.file, root / "c" / "F.DAT",
                  fs::copy_options::overwrite_existing);
    SetPoints(kDrawing);
    b.XMAX = 55, b.FRAMEW = 4;
    editor->store.ReadDataFile("C:F.DAT", {});
    // The local type alias hides the fixture's method of the same name, hence this->.
    EXPECT_EQ(this->Points(), c.points);
    EXPECT_EQ(b.XMAX, c.xmax);
    EXPECT_EQ(b.FRAMEW, c.framew);
  }
}

// The x of each snapshot is its number, so the values read are the order of the restores: newest
// first, down to 1, then the newest again.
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

// The counter must stay at 0 as well, or a later restore would look for a file that was not
// written.
TEST_F(DataFilesTest, FreezeOfAnEmptyDrawingWritesNothing) {
  b.M = 0;
  editor->FreezeSnapshot();
  EXPECT_EQ(b.FRZTOP, 0);
  EXPECT_TRUE(fs::is_empty(root / "c"));
}

TEST_F(DataFilesTest, DrawingWriterActsOnlyForEAndF) {
  SetPoints({{1, 2}});
  b.SAVEFILE = "DWG.DAT";
  // The letter says who asks for the file. An unknown one must return without creating it; E
  // writes points, end line and limits, and no frame line.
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
  // An end line with no limits after it.
  for (int i = 0; i < 58; ++i) cut += " 7, 7\r\n";
  cut += "END,END\r\n";
  WriteHost(root / "c" / "CUT.DAT", cut);
  WriteHost(root / "c" / "BLANK.DAT", "  \r\n\r\n");
  WriteHost(root / "c" / "ENDONLY.DAT", "END,END\r\n");
  // The limits line has two of its four numbers. Like the file cut off after its end line, it must
  // fail before the points in the block are replaced.
  WriteHost(root / "c" / "HALF.DAT", " 1, 2\r\nEND,END\r\n 0  9 \r\n");
  // 53 is file not found and 62 is reading past the end of a file. Without an append a file with
  // no numbers at all is an error, where an append just adds nothing.
  for (const Case& c : {Case{"NONE.DAT", 53}, Case{"EMPTY.DAT", 62}, Case{"BLANK.DAT", 62},
                        Case{"CUT.DAT", 62}, Case{"ENDONLY.DAT", 62}, Case{"HALF.DAT", 62}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { editor->store.ReadDataFile("C:" + c.name, {}); }), c.error);
    EXPECT_EQ(Points(), kDrawing);
    EXPECT_EQ(b.XMAX, 10);
    // The file must be closed on the way out of the error too, or its number would be taken for
    // the next open.
    EXPECT_FALSE(machine->files().IsOpen(1));
  }
}

// The name comes from SAVEFILE here and the call adds the drive, so the message shows C: before
// it.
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
    editor->LAYERERR = 0;
    (c.flag == "APPENDREAD"   ? editor->store.APPENDREAD
     : c.flag == "DIRLISTING" ? editor->DIRLISTING
                              : editor->store.PICMERGE) = 1;
    EXPECT_TRUE(
        editor->Guarded([&] { editor->store.ReadDataFile("C:NOSYMBOL.DAT", {.append = true}); }));
    std::string shown;
    for (int col = c.col; col < c.col + 11; ++col)
      shown += static_cast<char>(machine->screen().CharAt(c.row, col));
    EXPECT_EQ(shown, "NO FILE(S) ");
    EXPECT_EQ(Points(), kDrawing);
    EXPECT_EQ(editor->LAYERERR, 1);
    EXPECT_EQ(editor->store.APPENDREAD + editor->DIRLISTING + editor->store.PICMERGE, 0);
    machine->screen().Cls();
  }
}

// A symbol or layer file with a number no single holds is no missing file: the panel says
// the file is bad and on which line, and the read is skipped as a missing one is.
TEST_F(DataFilesTest, ASymbolOrLayerFileWithABadNumberShowsBadFileAndItsLine) {
  SetPoints(kDrawing);
  WriteHost(root / "c" / "BAD.DAT", " 1, 2\r\n 3, 4E+39\r\nEND,END\r\n 0 1 0 1\r\n");
  editor->LAYERERR = 0;
  editor->store.APPENDREAD = 1;
  EXPECT_TRUE(editor->Guarded([&] { editor->store.ReadDataFile("C:BAD.DAT", {.append = true}); }));
  const auto text = [&](int row, int col, int len) {
    std::string shown;
    for (int c = col; c < col + len; ++c)
      shown += static_cast<char>(machine->screen().CharAt(row, c));
    return shown;
  };
  EXPECT_EQ(text(20, 70, 11), "BAD FILE   ");
  EXPECT_EQ(text(21, 70, 6), "LINE 2");
  EXPECT_EQ(Points(), kDrawing);
  EXPECT_EQ(editor->LAYERERR, 1);
  EXPECT_FALSE(editor->store.FAULT.has_value());
}

// ---- Real disk conditions, in a child with a user and mount namespace of its own ----

const std::string kOld = " 1, 1\r\nEND,END\r\n 0  1  0  1 \r\n";

TEST_F(DataFilesTest, FullDiskIsError61AndTheOldFileStays) {
  const fs::path small = root / "c";
  // The child can mount a small disk over the folder without touching the parent. Its return value
  // is the number of the step that failed, 0 for success, and kRefused when the mounts could not
  // be made.
  const int code = RunChild([&] {
    if (!PrivateMounts() || !MountSmallDisk(small, "16k")) return kRefused;
    // Written after the mount, as a file from before would be hidden under the new disk.
    WriteHost(small / "BIG.DAT", kOld);
    b.MAXPTS = 32000;
    // The arrays must be resized to the new MAXPTS before the loop fills them. Each x alone prints
    // nine characters, so the points need over 280,000 bytes on a disk of 16k.
    b.DimensionPointList();
    for (int i = 1; i <= 32000; ++i) b.X[static_cast<std::size_t>(i)] = 1234.567f;
    b.M = 32000;
    if (ErrorOf([&] { editor->store.WriteDataFile("C:BIG.DAT"); }) != 61) return 1;
    // The failed write must not have touched the earlier file of the same name.
    if (ReadHost(small / "BIG.DAT") != kOld) return 2;
    // Through the trap: the disk error panel waits for a key, then the files are free.
    b.SAVEFILE = "BIG.DAT";
    // Queued beforehand, because the error panel waits for a key and nobody is there to press one.
    backend->keys = {platform::Key::Char('\r')};
    if (!editor->Guarded([&] { editor->store.WriteDrawingFile('F'); })) return 3;
    if (!backend->Saw(" DISK ERROR  61")) return 4;
    if (!backend->Saw("PRESS RETURN TO CONTINUE")) return 5;
    if (machine->files().IsOpen(3)) return 6;
    if (ReadHost(small / "BIG.DAT") != kOld) return 7;
    // Counts what is left on the disk: the old file alone, with no partly written one beside it.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(small)) entries += e.exists() ? 1 : 0;
    return entries == 1 ? 0 : 8;
  });
  ExpectChild(code, "disk full");
}

TEST_F(DataFilesTest, ReadOnlyFolderIsError70) {
  const fs::path folder = root / "c";
  // This has to come before the folder is mounted read-only in the child.
  WriteHost(folder / "KEEP.DAT", kOld);
  const int code = RunChild([&] {
    if (!PrivateMounts() || !MountReadOnly(folder)) return kRefused;
    SetPoints(kDrawing);
    if (ErrorOf([&] { editor->store.WriteDataFile("C:KEEP.DAT"); }) != 70) return 1;
    b.SAVEFILE = "KEEP.DAT";
    backend->keys = {platform::Key::Char('x')};
    // The snapshot takes another way to the writer than the direct call above, and its error must
    // reach the same panel through the trap.
    if (!editor->Guarded([&] { editor->FreezeSnapshot(); })) return 2;
    if (!backend->Saw(" DISK ERROR  70")) return 3;
    // Reading from it still works.
    editor->store.ReadDataFile("C:KEEP.DAT", {});
    // The kept file holds one point, so M = 1 shows that it replaced the six points of the
    // drawing.
    return b.M == 1 && ReadHost(folder / "KEEP.DAT") == kOld ? 0 : 4;
  });
  ExpectChild(code, "read-only bind mount");
}

}  // namespace
}  // namespace ds
