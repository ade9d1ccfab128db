// Layered drawings and symbols through headless runs of MAIN and LAYER, with the layer
// directory, the layer files and the symbol files as fixtures in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/drawing_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Pt;

std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

std::string DataText(const std::vector<Pt>& entries) {
  std::ostringstream t;
  for (const Pt& p : entries) t << p.x << "," << p.y << "\r\n";
  return t.str() + "END,END\r\n 0 10 0 7.5\r\n";
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const Pt kB{kBrk, kBrk};
const std::vector<Pt> kWalls = {{1, 1}, {9, 1}, {9, 6.5}};
const std::vector<Pt> kFurn = {{2, 5}, {4, 5}};
const std::vector<Pt> kCur = {{5, 2}, {7, 2}};

class LayerRun : public test::DrawingRun {
 protected:
  // MAIN resumed at the I/O menu on the current layer CUR (its points in the list), the
  // directory and layer files given; the keys, then the snap "s".
  void Layered(const std::string& dir, const std::string& keys, json more = json::object()) {
    json m = {{"LAYERNAME", "CUR"}, {"LAYERDRIVE", ""}, {"LAYERSON", 1}};
    m.update(more);
    r = test::RunMain(test::ListBlock(2, kCur, m), keys + "snap s\n", [&](const fs::path& data) {
      std::ofstream(data / "LAYER.DIR", std::ios::binary) << dir;
      std::ofstream(data / "WALLS.DAT", std::ios::binary) << DataText(kWalls);
      std::ofstream(data / "FURN.DAT", std::ios::binary) << DataText(kFurn);
      std::ofstream(data / "CUR.DAT", std::ios::binary) << DataText({{0.5, 0.5}});
    });
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    b = r.Block("s");
    frame = platform::ReadPng(r.out / "s.png");
    ASSERT_TRUE(frame.has_value());
  }
  int NearPt(Pt p) const { return Near(test::Px(p.x), test::Py(p.y)); }
};

TEST_F(LayerRun, EveryShownLayerIsDrawnAndTheCurrentOneKeptAndSaved) {
  Layered("1,0,\"\",\"WALLS\"\r\n0,0,\"\",\"FURN\"\r\n1,1,\"\",\"CUR\"\r\n", "key $\n");
  EXPECT_EQ(M(), 2);
  ExpectPoint(1, kCur[0]);
  EXPECT_EQ(b["LAYERNAME"], "CUR");
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  EXPECT_NE(Midway(kCur[0], kCur[1]), 0);
  EXPECT_EQ(Midway(kFurn[0], kFurn[1]), 0);
  // The list went to its file before the directory was read.
  EXPECT_EQ(Slurp(r.data / "CUR.DAT").substr(0, 5), " 5, 2");
}

TEST_F(LayerRun, PlottingTheLayersSendsOneJobALayer) {
  const std::string dir = "1,0,\"\",\"WALLS\"\r\n1,0,\"\",\"FURN\"\r\n1,1,\"\",\"CUR\"\r\n";
  const std::string plot = "key P\n" + Answer("Y");
  Layered(dir, plot + Answer("Y") + Answer("Y") + Answer("1") + Answer("N"));
  const std::string all = Slurp(r.data / "LPT1.PRN");
  Layered(dir, plot + Answer("N") + Answer("N") + Answer("N"));
  const std::string alone = Slurp(r.data / "LPT1.PRN");
  EXPECT_EQ(b["LAYERSON"], 1);
  const std::string init = "IN;";
  EXPECT_EQ(Count(all, init), 3u) << all;
  EXPECT_EQ(Count(alone, init), 1u) << alone;
  // The box frame on the first sheet only; the current layer is the last job.
  EXPECT_EQ(Count(all, "PD0,7620,10160,7620"), 1u);
  EXPECT_LT(all.find("PU1016,1016"), all.find("PU5080,2032"));
  EXPECT_NE(alone.find("PU5080,2032"), std::string::npos);
  EXPECT_EQ(alone.find("PU1016,1016"), std::string::npos);
}

// A layer on the drive DRV(2), a missing one, then the rest; Escape typed ahead of the
// redraw stops it after the first layer drawn and makes that layer current.
TEST_F(LayerRun, EscapeMakesTheFirstDrawnLayerCurrentFromTheDriveTable) {
  json drv = json::array({"", "", "C:\\SUB\\", "", "", "", "", "", "", "", ""});
  const std::string dir =
      "1,0,\"2\",\"WALLS\"\r\n1,0,\"\",\"MISSING\"\r\n1,0,\"\",\"FURN\"\r\n1,1,\"\",\"CUR\"\r\n";
  auto prepare = [&](const fs::path& data) {
    std::ofstream(data / "LAYER.DIR", std::ios::binary) << dir;
    fs::create_directories(data / "SUB");
    std::ofstream(data / "SUB" / "WALLS.DAT", std::ios::binary) << DataText(kWalls);
    std::ofstream(data / "FURN.DAT", std::ios::binary) << DataText(kFurn);
    std::ofstream(data / "CUR.DAT", std::ios::binary) << DataText({{0.5, 0.5}});
  };
  const json more = {{"LAYERNAME", "CUR"}, {"LAYERSON", 1}, {"DRV", drv}, {"FRZNO", 2}};
  r = test::RunMain(test::ListBlock(2, kCur, more), "burst $ Esc\nsnap s\n", prepare);
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  b = r.Block("s");
  EXPECT_EQ(b["LAYERNAME"], "WALLS");
  EXPECT_EQ(b["LAYERDRIVE"], "C:\\SUB\\");
  EXPECT_EQ(b["DRIVE"], "");
  EXPECT_EQ(b["FRZNO"], 0);
  EXPECT_EQ(M(), 3);
  // Without Escape the missing layer is skipped and the rest drawn, the current one last.
  r = test::RunMain(test::ListBlock(2, kCur, more), "key $\nsnap s\n", prepare);
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  b = r.Block("s");
  frame = platform::ReadPng(r.out / "s.png");
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(b["LAYERNAME"], "CUR");
  EXPECT_EQ(M(), 2);
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  EXPECT_NE(Midway(kFurn[0], kFurn[1]), 0);
}

TEST_F(LayerRun, AMissingCurrentLayerLeavesAnEmptyList) {
  Layered("1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"GONE\"\r\n", "key $\n");
  EXPECT_EQ(b["LAYERNAME"], "GONE");
  EXPECT_EQ(M(), 0);
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  // The list it came back with was saved to its own layer first.
  EXPECT_EQ(Slurp(r.data / "CUR.DAT").substr(0, 5), " 5, 2");
}

// I/O W with layers shown: the name prompt says that only the current layer is written, the
// file holds that layer, and the other layers are on the screen again when the menu comes
// back. The working picture WRITE saved holds the current layer too, so a point deleted
// after it must not stay on the screen from that picture.
TEST_F(LayerRun, WritingALayerSaysSoAndKeepsTheOtherLayersOnTheScreen) {
  const std::string dir = "1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"CUR\"\r\n";
  const std::string write = "key W\n" + Answer("Y") + "key Enter\nsnap name\n" + Answer("PLAN") +
                            Answer("") + Answer("N") + Answer("N");
  Layered(dir, write);
  const std::vector<std::string> rows = r.Rows("name");
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("LAYER CUR ONLY") != std::string::npos;
  })) << r.At("name", 1, 1);
  EXPECT_EQ(Slurp(r.data / "PLAN.DAT").substr(0, 12), " 5, 2\r\n 7, 2");
  EXPECT_EQ(r.At("s", 1, 68, 11), "MENU4 (I/O)");
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  EXPECT_NE(Midway(kCur[0], kCur[1]), 0);
  // EDIT D on (5, 2), seven steps below the cursor.
  Layered(dir, write + "key F2\nkey Down x7\nkey D\n");
  EXPECT_EQ(M(), 1);
  EXPECT_EQ(Midway(kCur[0], kCur[1]), 0);
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
}

// MISC T and back: the redraw on the MISC menu draws the other layers too.
TEST_F(LayerRun, TheOtherLayersAreBackAfterText) {
  Layered("1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"CUR\"\r\n",
          "key F5\nkey T\n" + Answer("Y") + "snap scribe\nkey Esc\n");
  EXPECT_EQ(r.At("scribe", 1, 68, 7), "   TEXT");
  EXPECT_EQ(r.At("s", 1, 68, 12), "MENU5 (MISC)");
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  EXPECT_NE(Midway(kCur[0], kCur[1]), 0);
}

// MAIN -> LAYER -> MAIN: a first directory of two layers, then a switch between them.
TEST_F(LayerRun, TheLayerProgramDefinesAndSwitchesLayers) {
  const std::string define = "key L\n" + Answer("N") + Answer("Y");
  const std::string keys = define + "key A\n" + Answer("PLAN") + Answer("") + "key A\n" +
                           Answer("NOTES") + Answer("") + "snap lay\n" + "key E\n" + "snap back\n" +
                           define + "key C\n" + Answer("2") + "key E\n";
  r = test::RunMain(test::ListBlock(2, kCur), keys + "snap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_NE(r.At("lay", 5, 1).find("PLAN"), std::string::npos);
  EXPECT_NE(r.At("lay", 6, 1).find("NOTES"), std::string::npos);
  // The drawing became the first layer, the current one.
  json back = r.Block("back");
  EXPECT_EQ(back["LAYERNAME"], "PLAN");
  EXPECT_EQ(back["LAYERSON"], 1);
  EXPECT_EQ(back["M"], 2);
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
  // After the switch: the old layer saved, the new (empty) one current.
  b = r.Block("s");
  EXPECT_EQ(b["LAYERNAME"], "NOTES");
  EXPECT_EQ(b["M"], 0);
  EXPECT_EQ(Slurp(r.data / "PLAN.DAT").substr(0, 5), " 5, 2");
  EXPECT_EQ(Slurp(r.data / "NOTES.DAT").substr(0, 7), "END,END");
  const std::string dir = Slurp(r.data / "LAYER.DIR");
  EXPECT_EQ(dir, "1,0,\"\",\"PLAN\"\r\n1,1,\"\",\"NOTES\"\r\n");
}

// The drawing in the editor becomes the current layer of a first directory only when that
// layer's file holds no drawing yet. Over a layered drawing made elsewhere (dsconvert's),
// E is refused and nothing is written: the editor's points never go over a layer's file.
TEST_F(LayerRun, AFirstDirectoryNeverWritesTheEditorsDrawingOverALayersFile) {
  const std::string define = "key L\n" + Answer("N") + Answer("Y");
  Layered("1,1,\"\",\"WALLS\"\r\n1,0,\"\",\"FURN\"\r\n",
          define + "key E\nsnap refused\nkey Esc\nkey $\n", {{"LAYERNAME", ""}, {"LAYERSON", 0}});
  EXPECT_EQ(Slurp(r.data / "WALLS.DAT"), DataText(kWalls));
  ASSERT_TRUE(r.Has("refused"));
  EXPECT_EQ(r.At("refused", 1, 33, 11), "L A Y E R S");
  EXPECT_EQ(r.At("refused", 25, 4, 55), "LAYER WALLS HOLDS A DRAWING: CLEAR YOURS FIRST (MISC C)");
  EXPECT_EQ(b["LAYERNAME"], "");
  EXPECT_EQ(M(), 2);
}

// An empty directory from LAYER turns the layers off at the next redraw.
TEST_F(LayerRun, AnEmptyLayerNameTurnsTheLayersOff) {
  Layered("1,1,\"\",\"CUR\"\r\n",
          "key L\n" + Answer("N") + Answer("Y") + "key D\n" + Answer("1") + "key E\n");
  EXPECT_EQ(b["LAYERNAME"], "");
  EXPECT_EQ(b["LAYERSON"], 0);
  EXPECT_EQ(M(), 2);
}

// A number beyond the single range in LAYER.DIR ends the directory there, as a word does:
// in the redraw "$" and in LAYER's list alike.
TEST_F(LayerRun, ANumberBeyondTheSingleRangeEndsTheDirectory) {
  const std::string dir = "1,0,\"\",\"WALLS\"\r\n1,1e39,\"\",\"CUR\"\r\n1,0,\"\",\"FURN\"\r\n";
  Layered(dir, "key $\n");
  EXPECT_NE(r.At("s", 2, 67, 10), "  INTERNAL");
  EXPECT_EQ(r.At("s", 1, 68, 11), "MENU4 (I/O)");
  EXPECT_NE(Midway(kWalls[0], kWalls[1]), 0);
  EXPECT_EQ(Midway(kFurn[0], kFurn[1]), 0);
  // No record names a current layer: the list stays the layer it was.
  EXPECT_EQ(b["LAYERNAME"], "CUR");
  EXPECT_EQ(M(), 2);
  Layered(dir, "key L\n" + Answer("N") + Answer("Y") + "snap lay\n");
  ASSERT_TRUE(r.Has("lay"));
  EXPECT_EQ(r.At("lay", 1, 33, 11), "L A Y E R S");
  EXPECT_NE(r.At("lay", 5, 1).find("WALLS"), std::string::npos);
  EXPECT_EQ(r.At("lay", 6, 1), std::string(80, ' '));
}

TEST_F(LayerRun, TheScreenMergeAndDefineQuestions) {
  Layered("1,1,\"\",\"CUR\"\r\n", "key L\nsnap q1\n" + Answer("N") + "snap q2\n" + Answer("N"));
  EXPECT_EQ(r.At("q1", 20, 67, 13), "SCREEN MERGE?");
  EXPECT_EQ(r.At("q2", 22, 67, 14), "DEFINE LAYERS?");
}

// MISC S through the real program, on the starter symbols the build installs, reached
// through DRV(10) on a drive of their own.
class SymbolRun : public test::DrawingRun {
 protected:
  void Place(const std::string& keys) {
    json drv = json::array();
    for (int k = 0; k < 10; ++k) drv.push_back("");
    drv.push_back("S:");
    const std::vector<Pt> drawing = {{1, 1}, {2, 1}, {3, 1}};
    r = test::RunMain(test::ListBlock(6, drawing, {{"DRV", drv}}), keys + "snap s\n", {},
                      {{"DS_DRIVE_S", (fs::path(DS_BIN_DIR) / ".." / "symbols").string()}});
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    b = r.Block("s");
    frame = platform::ReadPng(r.out / "s.png");
  }
};

TEST_F(SymbolRun, TheNorthArrowStandsOnTheCursorWithoutItsInsertionPoint) {
  Place("key S\n" + Answer("NORTH") + Answer("Y"));
  ASSERT_EQ(M(), 15);
  EXPECT_TRUE(PlainBreak(4));
  ExpectPoint(5, {5, 3.75});
  ExpectPoint(6, {5, 4.75});
  EXPECT_TRUE(PlainBreak(7));
  EXPECT_EQ(b["LASTSTART"], 5);
  EXPECT_EQ(b["LASTEND"], 15);
  EXPECT_EQ(b["DRIVE"], "");
  EXPECT_NE(Midway({5, 3.75}, {5, 4.75}), 0);
}

TEST_F(SymbolRun, RefusingWithoutNewFactorsLeavesTheDrawingAsItWas) {
  Place("key S\n" + Answer("DOOR") + Answer("N") + Answer("N") + Answer("N"));
  ASSERT_EQ(M(), 3);
  ExpectPoint(3, {3, 1});
  EXPECT_EQ(Midway({5, 3.75}, {5, 4.75}), 0);
}

TEST_F(SymbolRun, EveryStarterSymbolIsPlaced) {
  Place("key S\n" + Answer("NORTH") + Answer("Y") + "key Left x8\nkey S\n" + Answer("DOOR") +
        Answer("Y") + "key Right x16\nkey S\n" + Answer("CENTRE") + Answer("Y") +
        "key Down x8\nkey S\n" + Answer("DATUM") + Answer("Y"));
  // Three points, then the arrow, the door with its break, the mark and the triangle.
  EXPECT_EQ(M(), 3 + 12 + 14 + 6 + 5);
}

// Factors and angles that no single can hold, or that would put the symbol's points beyond
// every coordinate, are refused with the error tune and asked again; what the user then
// types places the symbol as if nothing had gone before.
TEST_F(SymbolRun, FactorsBeyondTheSingleRangeAreAskedAgain) {
  struct Case {
    std::string label, keys, same_as;
    int refusals;
  };
  const std::string start = "key S\n" + Answer("DOOR") + Answer("N") + Answer("Y");
  const std::string north = "key S\n" + Answer("NORTH") + Answer("N") + Answer("Y");
  const std::vector<Case> cases = {
      {"XFAC 1E39", start + Answer("1E39") + Answer("2") + Answer("") + Answer("N"),
       start + Answer("2") + Answer("") + Answer("N"), 1},
      {"ANGLE 1E39",
       start + Answer("") + Answer("") + Answer("Y") + Answer("-1E+39") + Answer("90"),
       start + Answer("") + Answer("") + Answer("Y") + Answer("90"), 1},
      {"XFAC 1E+38",
       start + Answer("1E+38") + Answer("") + Answer("N") + Answer("Y") + Answer("2") + Answer("") +
           Answer("N"),
       start + Answer("2") + Answer("") + Answer("N"), 1},
      // The arrow's head is 1.45 above its point: 3E+38 times that is no single at all.
      {"YFAC 3E+38",
       north + Answer("") + Answer("3E+38") + Answer("N") + Answer("Y") + Answer("") + Answer("2") +
           Answer("N"),
       north + Answer("") + Answer("2") + Answer("N"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Place(c.same_as + Answer("Y"));
    const json want = b;
    Place(c.keys + Answer("Y"));
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(r.At("s", 2, 67, 10), "  INTERNAL");
    EXPECT_EQ(ErrorTunes("s"), c.refusals);
    EXPECT_EQ(b["M"], want["M"]);
    for (int k = 1; k <= M(); ++k) {
      EXPECT_FLOAT_EQ(b["X"][k].get<float>(), want["X"][k].get<float>()) << k;
      EXPECT_FLOAT_EQ(b["Y"][k].get<float>(), want["Y"][k].get<float>()) << k;
    }
  }
}

}  // namespace
}  // namespace ds
