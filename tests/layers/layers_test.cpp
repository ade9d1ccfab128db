// The layered redraw, the current layer's update and the symbol command on an editor over
// a scripted machine whose drive C: is a fresh folder.
#include "commands/layers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/editor.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"
#include "support/temp_folder.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using List = test::Entries;
constexpr Single kB = kBrk;

// A point data file of these entries with the end and limits lines.
std::string DataText(const List& entries) {
  // std::to_string writes six decimals, so the entry {5, 5} becomes the record
  // "5.000000,5.000000"; the limits line after END,END gives 0..10 both ways.
  std::string t;
  for (const auto& [x, y] : entries) t += std::to_string(x) + "," + std::to_string(y) + "\r\n";
  return t + "END,END\r\n 0 10 0 10\r\n";
}

// Each test puts layer and directory files into the folder behind C:, sets the shared block b,
// runs the editor e, then checks b, the files and the screen m.
class LayerTest : public test::EditorFixture {
 protected:
  LayerTest() : test::EditorFixture({.data_folder = true}) {
    b.MENU = 4;
    b.CMD = "$";
    b.LAYERSON = 1;
    b.PICOPT = 1;  // the working picture in video page 1
    // Eleven empty entries make the indexes 0 to 10 valid, so a test can fill DRV[2] or DRV[10]
    // directly.
    b.DRV.assign(11, "");
  }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void SetPoints(const List& entries) {
    int k = 1;
    // The list counts from 1. The comma finishes the X assignment before k moves on in the Y one,
    // so both coordinates land in the same entry.
    for (const auto& [x, y] : entries) b.X[k] = x, b.Y[k++] = y;
    b.M = static_cast<Single>(entries.size());
  }
  List Entries() const {
    List out;
    for (int k = 1; k <= b.M; ++k) out.emplace_back(b.X[k], b.Y[k]);
    return out;
  }
  // Points of a layer file as the reader gives them back.
  List FileEntries(const std::string& name) {
    // The reader fills the editor's own block, so the whole block is copied first and put back
    // after. Without that, checking a file would replace the list under test.
    SharedBlock saved = b;
    e.store.ReadDataFile(name, ReadOptions{.layer = true});
    List out = Entries();
    b = saved;
    return out;
  }
  void Redraw() {
    // Starting from a cleared screen means that a lit pixel found afterwards was drawn by this
    // redraw.
    m.screen().Cls();
    e.LayeredRedraw();
  }
};

const List kWalls = {{1, 1}, {9, 1}, {9, 9}};
const List kFurn = {{2, 2}, {3, 3}};
const List kCur = {{5, 5}, {6, 5}};

// ---- The current layer's update ----

TEST_F(LayerTest, ANameEndingInDatIsWrittenUnderThatName) {
  b.LAYERNAME = "CUR.DAT";
  SetPoints(kCur);
  ASSERT_TRUE(e.UpdateCurrentLayer());
  EXPECT_TRUE(fs::exists(dir / "CUR.DAT"));
  EXPECT_FALSE(fs::exists(dir / "CUR.DAT.DAT"));
  EXPECT_EQ(FileEntries("CUR.DAT"), kCur);
}

// The update goes by LAYERNAME. If LAYERSON at 0 stopped it, edits made while the other layers are
// hidden would not reach the file.
TEST_F(LayerTest, LayersHiddenByTheKeyStillUpdateTheCurrentLayer) {
  b.LAYERNAME = "CUR";
  b.LAYERSON = 0;
  SetPoints(kCur);
  ASSERT_TRUE(e.UpdateCurrentLayer());
  EXPECT_EQ(FileEntries("CUR.DAT"), kCur);
}

// M at 0 has two meanings here. Before the layer was read the file must keep its two points; once
// a redraw has loaded them, an empty list means they were deleted and the file is emptied too.
TEST_F(LayerTest, AnEmptyListIsWrittenOnlyOnceItWasReadAsTheLayer) {
  Put("CUR.DAT", DataText(kCur));
  Put("LAYER.DIR", "1,1,\"\",\"CUR\"\r\n");
  b.LAYERNAME = "CUR";
  b.M = 0;
  // Not read yet: an empty list says nothing about the layer.
  ASSERT_TRUE(e.UpdateCurrentLayer());
  EXPECT_EQ(FileEntries("CUR.DAT"), kCur);
  Redraw();
  ASSERT_EQ(Entries(), kCur);
  b.M = 0;  // every point deleted
  b.CMD = "$";
  Redraw();
  EXPECT_EQ(b.M, 0);
  EXPECT_EQ(FileEntries("CUR.DAT"), List{});
}

// ---- The layered redraw ----

TEST_F(LayerTest, TheCurrentLayerIsReadLastAndItsFileUpdatedFirst) {
  Put("WALLS.DAT", DataText(kWalls));
  Put("FURN.DAT", DataText(kFurn));
  // The file starts with a point that is not in the list. Were it read before the update, the list
  // would come back as (0, 0) and not as kCur.
  Put("CUR.DAT", DataText({{0, 0}}));
  // The first field shows a layer and the second marks the current one. CUR stands in the middle
  // of the directory, yet its points are the ones left in the list.
  Put("LAYER.DIR", "1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"CUR\"\r\n0,0,\"\",\"FURN\"\r\n");
  b.LAYERNAME = "CUR";
  SetPoints(kCur);
  Redraw();
  EXPECT_EQ(FileEntries("CUR.DAT"), kCur);
  EXPECT_EQ(Entries(), kCur);
  EXPECT_EQ(b.M0, b.M);
  EXPECT_EQ(b.LAYERNAME, "CUR");
  EXPECT_EQ(e.layer.COMPOSITE, 1);
  // The walls are on the screen, the hidden furniture is not.
  EXPECT_NE(m.screen().Point(450, 270), 0);  // (9, 1)
  // This is the middle of the only FURN segment: x is 2.5 * 50 = 125 and y is 300 - 2.5 * 30 =
  // 225, so the line would pass here if it were drawn.
  EXPECT_EQ(m.screen().Point(125, 225), 0);  // (2.5, 2.5)
  EXPECT_NE(m.screen().Point(275, 150), 0);  // (5.5, 5)
}

TEST_F(LayerTest, EscapeMakesTheLayerCurrentWithTheDriveAsRead) {
  Put("WALLS.DAT", DataText(kWalls));
  Put("FURN.DAT", DataText(kFurn));
  Put("CUR.DAT", DataText(kCur));
  Put("LAYER.DIR", "1,0,\"C:\",\"WALLS\"\r\n1,0,\"C:\",\"FURN\"\r\n1,1,\"C:\",\"CUR\"\r\n");
  b.LAYERNAME = "CUR";
  b.LAYERDRIVE = "C:";
  // FRZNO and SAVEFILE get values of the old layer first, so the checks below can see them cleared
  // when the current layer changes.
  b.FRZNO = 3;
  b.SAVEFILE = "SCRATCH.DAT";
  SetPoints(kCur);
  // The key waits in the keyboard before the redraw begins, so the drawing stops after WALLS, the
  // first record, although the directory marks CUR as current.
  m.keyboard().Push(platform::Key::Char(27));
  Redraw();
  EXPECT_EQ(b.LAYERNAME, "WALLS");
  EXPECT_EQ(b.LAYERDRIVE, "C:");
  EXPECT_EQ(Entries(), kWalls);
  EXPECT_EQ(b.FRZNO, 0);
  EXPECT_EQ(b.SAVEFILE, "");
  EXPECT_EQ(b.DRIVE, "");
  // The new current layer's edits reach its file.
  b.X[1] = 2;
  ASSERT_TRUE(e.UpdateCurrentLayer());
  EXPECT_EQ(FileEntries("WALLS.DAT")[0].first, 2);
}

TEST_F(LayerTest, ADriveDigitReadsFromTheDriveTable) {
  fs::create_directories(dir / "SUB");
  Put("SUB/WALLS.DAT", DataText(kWalls));
  Put("CUR.DAT", DataText(kCur));
  // The fields may stand without quotes. The 2 is an index into DRV, and LAYERDRIVE ends up
  // holding the table's path, not the digit.
  Put("LAYER.DIR", "1,0,2,WALLS\r\n1,1,\"\",CUR\r\n");
  b.DRV[2] = "C:\\SUB\\";
  b.LAYERNAME = "CUR";
  m.keyboard().Push(platform::Key::Char(27));
  Redraw();
  EXPECT_EQ(b.LAYERNAME, "WALLS");
  EXPECT_EQ(b.LAYERDRIVE, "C:\\SUB\\");
  EXPECT_EQ(Entries(), kWalls);
}

TEST_F(LayerTest, AFailingLayerIsSkippedAndTheEndStepStillRuns) {
  Put("CUR.DAT", DataText(kCur));
  // A layer on a drive that is not there, one missing, then a bad record.
  Put("LAYER.DIR", "1,0,Q:,GONE\r\n1,0,\"\",MISSING\r\n1,1,\"\",CUR\r\nX,0,\"\",WALLS\r\n");
  b.LAYERNAME = "CUR";
  Redraw();
  EXPECT_EQ(b.DRIVE, "");
  EXPECT_EQ(b.LAYERNAME, "CUR");
  EXPECT_EQ(b.LAYERDRIVE, "");
  EXPECT_EQ(Entries(), kCur);
  // Two of the layers could not be read, and the flag must still be back at 0 after the redraw.
  EXPECT_EQ(e.store.APPENDREAD, 0);
}

// No points are set here. Points in the list would be written to CUR.DAT by the update that
// precedes the reading, and the file would no longer be missing.
TEST_F(LayerTest, AMissingCurrentLayerLeavesTheListEmpty) {
  Put("WALLS.DAT", DataText(kWalls));
  Put("LAYER.DIR", "1,0,\"\",WALLS\r\n1,1,\"\",CUR\r\n");
  b.LAYERNAME = "CUR";
  Redraw();
  EXPECT_EQ(b.M, 0);
  EXPECT_EQ(b.LAYERNAME, "CUR");
  EXPECT_EQ(test::ScreenText(m.screen(), 20, 70, 11), "NO FILE(S) ");
}

// Unlike a missing layer file, a missing directory names no current layer to read, so the points
// in the list stay.
TEST_F(LayerTest, AMissingDirectoryLeavesTheListAsItWas) {
  b.LAYERNAME = "CUR";
  SetPoints(kCur);
  Redraw();
  EXPECT_EQ(Entries(), kCur);
  EXPECT_EQ(test::ScreenText(m.screen(), 20, 70, 11), "NO FILE(S) ");
}

TEST_F(LayerTest, AnEmptyLayerNameTurnsTheLayersOff) {
  b.LAYERNAME = "";
  SetPoints(kCur);
  Redraw();
  EXPECT_EQ(b.LAYERSON, 0);
  EXPECT_EQ(Entries(), kCur);
}

TEST_F(LayerTest, PlottingAnEmptyCurrentLayerAloneLeavesTheLayersOn) {
  b.LAYERNAME = "CUR";
  b.M = 0;
  backend->Type("Y\rN\r");  // sure; not every layer
  e.IoPlot();
  EXPECT_EQ(b.LAYERSON, 1);
}

// ---- Symbols ----

class SymbolTest : public LayerTest {
 protected:
  SymbolTest() {
    b.MENU = 6;
    b.CMD = "S";
    b.LAYERSON = 0;
    b.XCUR = 5, b.YCUR = 5;
    // Slots 1 and 2 hold the x and y factors and slot 3 the angle in degrees; this start places a
    // symbol unscaled and unturned.
    b.DISPSET.assign(4, 0);
    b.DISPSET[1] = b.DISPSET[2] = 1;
    SetList(kDrawing);
  }
  // The initialiser of this member runs before the constructor's body, so the SetList call there
  // already sees the three points.
  const List kDrawing = {{1, 1}, {2, 1}, {3, 1}};
};

TEST_F(SymbolTest, ADroppedSymbolPutsBackTheCurrentPoint) {
  Put("TRI.DAT", DataText({{0, 0}, {1, 0}, {0, 1}}));
  b.IU = 2;
  b.LASTSTART = 1, b.LASTEND = 2;
  // The three N answers refuse the symbol as shown, then new factors, then a new angle, which
  // drops it.
  backend->Type("TRI\rN\rN\rN\r");
  e.PlaceSymbol();
  EXPECT_EQ(Entries(), kDrawing);
  EXPECT_EQ(b.IU, 2);
  EXPECT_EQ(b.LASTSTART, 1);
  EXPECT_EQ(b.LASTEND, 2);
}

// Three drawing points and the three of TRI make exactly 6 entries; the break between them would
// be the seventh. The command ends after the name, without asking whether the symbol is right.
TEST_F(SymbolTest, NoRoomForTheBreakDropsTheSymbol) {
  Put("TRI.DAT", DataText({{0, 0}, {1, 0}, {0, 1}}));
  b.MAXPTS = 6;  // the symbol fits, its break does not
  b.IU = 1;
  backend->Type("TRI\r");
  e.PlaceSymbol();
  EXPECT_EQ(Entries(), kDrawing);
  EXPECT_EQ(b.IU, 1);
}

// TRI starts at (1, 1) and the cursor is at (5, 5), so every point moves by (4, 4): (2, 1) goes to
// (6, 5). The break takes entry 4 and the symbol entries 5 to 7.
TEST_F(SymbolTest, TheFirstPointLandsOnTheCursorBehindABreak) {
  Put("TRI.DAT", DataText({{1, 1}, {2, 1}, {1, 2}}));
  backend->Type("TRI\rY\r");
  e.PlaceSymbol();
  EXPECT_EQ(Entries(), (List{{1, 1}, {2, 1}, {3, 1}, {kB, kB}, {5, 5}, {6, 5}, {5, 6}}));
  EXPECT_EQ(b.LASTSTART, 5);
  EXPECT_EQ(b.LASTEND, 7);
  EXPECT_EQ(b.IU, 5);
}

// The first point still sets the shift of (4, 4), but it stands alone before a break, so both
// leave the list. The separating break at entry 4 remains, and IU is 0.
TEST_F(SymbolTest, ALoneInsertionPointGoesWithItsBreak) {
  Put("MARK.DAT", DataText({{1, 1}, {kB, kB}, {0, 1}, {2, 1}}));
  backend->Type("MARK\rY\r");
  e.PlaceSymbol();
  EXPECT_EQ(Entries(), (List{{1, 1}, {2, 1}, {3, 1}, {kB, kB}, {4, 5}, {6, 5}}));
  EXPECT_EQ(b.IU, 0);
}

TEST_F(SymbolTest, ASymbolThatBeginsWithABreakGetsNoSecond) {
  Put("TRI.DAT", DataText({{kB, kB}, {0, 0}, {1, 0}}));
  backend->Type("TRI\rY\r");
  e.PlaceSymbol();
  EXPECT_EQ(Entries(), (List{{1, 1}, {2, 1}, {3, 1}, {kB, kB}, {5, 5}, {6, 5}}));
}

// The order shows in the last point: (1, 0) scaled by 2 is (2, 0), and a quarter turn puts it at
// (5, 7) from the cursor. Turned first, it would be scaled in y by 1 and land on (5, 6).
TEST_F(SymbolTest, ScaleThenRotationAboutTheCursorAndZeroMeansOne) {
  Put("BAR.DAT", DataText({{kB, kB}, {0, 0}, {1, 0}}));
  // Refused, then rescaled by 2 and 0 and turned a quarter.
  backend->Type("BAR\rN\rY\r2\r0\rY\r90\rY\r");
  e.PlaceSymbol();
  ASSERT_EQ(b.M, 6);
  EXPECT_EQ(b.DISPSET[1], 2);
  EXPECT_EQ(b.DISPSET[2], 1);
  EXPECT_EQ(b.DISPSET[3], 90);
  EXPECT_NEAR(b.X[6], 5, 1e-4);
  EXPECT_NEAR(b.Y[6], 7, 1e-4);
}

// With the angle of 90 kept, the bar's end stands above the cursor at (5, 6). The new name sets
// the angle to 0, so the second bar, in entries 8 and 9, ends at (6, 5).
TEST_F(SymbolTest, TheRotationStaysForTheSameNameAndGoesForANewOne) {
  Put("BAR.DAT", DataText({{kB, kB}, {0, 0}, {1, 0}}));
  Put("BAR2.DAT", DataText({{kB, kB}, {0, 0}, {1, 0}}));
  b.DISPSET[3] = 90;
  e.symbol.SYMNAME = "BAR";
  backend->Type("\rY\r");  // the remembered name
  e.PlaceSymbol();
  EXPECT_NEAR(b.Y[6], 6, 1e-4);
  backend->Type("BAR2\rY\r");
  e.PlaceSymbol();
  EXPECT_EQ(b.DISPSET[3], 0);
  EXPECT_NEAR(b.X[9], 6, 1e-4);
}

TEST_F(SymbolTest, AMissingOrEmptySymbolChangesNothing) {
  // A file with only a break has no point to put on the cursor, so it is treated like a missing
  // one.
  Put("NONE.DAT", DataText({{kB, kB}}));
  for (const char* keys : {"GONE\r", "NONE\r"}) {
    SCOPED_TRACE(keys);
    b.IU = 3;
    b.LASTSTART = 2, b.LASTEND = 3;
    backend->Type(keys);
    e.PlaceSymbol();
    EXPECT_EQ(Entries(), kDrawing);
    EXPECT_EQ(b.IU, 3);
    EXPECT_EQ(b.LASTSTART, 2);
  }
}

// TRI.DAT exists only in SYM, so reaching 6 entries (three points, the break and two more) shows
// that DRV[10] was used. DRIVE must be empty again, or later files would be sought there.
TEST_F(SymbolTest, TheSymbolDriveServesWhileTheCommandRuns) {
  fs::create_directories(dir / "SYM");
  Put("SYM/TRI.DAT", DataText({{kB, kB}, {0, 0}, {1, 0}}));
  b.DRV[10] = "C:\\SYM\\";
  backend->Type("TRI\rY\r");
  e.MiscSymbol();
  EXPECT_EQ(b.M, 6);
  EXPECT_EQ(b.DRIVE, "");
}

}  // namespace
}  // namespace ds
