// STIPPLE, AREA and TALLY typed headless from the editor's menus: MISC H, MISC A and I/O V
// hand over to them, and each comes back to the menu it was started from.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png.h"
#include "shared/shared_block.h"
#include "support/bounded_run.h"
#include "support/drawing_run.h"
#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::ResumedBlock;
using test::RunMain;
using test::RunResult;

// The dump shows the marker, the character of code 16, as the screen font draws it.
constexpr const char* kMark = "\u25ba";
// The refusal tests count this tune with Heard in a named snap, which shows that the alert sounded
// as well as the text appearing.
constexpr const char* kAlertTune = "L6MSO0A+P10L2C+";

using Pts = std::vector<std::pair<double, double>>;

// The first corner is repeated as the fifth point because an outline counts as closed when it ends
// on its start. With the break in front, one square takes 6 entries, so the first entry added
// after it is number 7.
Pts Square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
}

// A block resumed at `resumesel` whose list holds the polylines, each after a plain break,
// on a point list of `maxpts` (0: the fresh block's own size).
json Drawing(double resumesel, const std::vector<Pts>& lines, json more = json::object(),
             int maxpts = 0) {
  // Entries are numbered from 1, so slot 0 is filler and stays out of the count: one square gives
  // 7 slots and M = 6.
  std::vector<double> x{kBrk}, y{kBrk};
  for (const Pts& l : lines) {
    x.push_back(kBrk);
    y.push_back(kBrk);
    for (const auto& [px, py] : l) {
      x.push_back(px);
      y.push_back(py);
    }
  }
  // M is taken here, before the padding below lengthens the vectors. Taken later, it would count
  // the empty slots as entries.
  json j = {{"SNDLEN", 1}, {"BRK", kBrk}, {"M", x.size() - 1}};
  if (maxpts > 0) {
    // X, Y, SX and SY all get the same length, a few slots more than `maxpts`, so the four arrays
    // agree with each other.
    const auto n = static_cast<std::size_t>(maxpts) + 8;
    j["MAXPTS"] = maxpts;
    j["SX"] = std::vector<int>(n, 0);
    j["SY"] = std::vector<int>(n, 0);
    x.resize(n, 0);
    y.resize(n, 0);
  }
  j["X"] = x;
  j["Y"] = y;
  // Applied last, so that a field in `more` replaces the one built above.
  j.update(more);
  return ResumedBlock(resumesel, j);
}

// An empty text presses Enter alone, which answers the question without typing anything; the tests
// use it to accept the preview or a file name as it stands.
std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

// `i` is the entry number as the program counts it, with no shift, since slot 0 is filler. Reading
// as float compares the value in the precision of the block's Singles.
float At(const json& b, const char* name, int i) {
  return b[name][static_cast<std::size_t>(i)].get<float>();
}

// Binary mode keeps the CR LF line ends that the AREA and TALLY tests compare. A file that can't
// be opened gives an empty string, so the caller's own check fails.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hatch entries from index `first`: a pen record and two points per line.
struct Line {
  // The order of the two ends counts: ExpectHatch compares the first with entry i + 1 and the
  // second with i + 2, so a line drawn backwards fails.
  double x1, y1, x2, y2;
};
// Checks that the hatch is the tail of the list. With `first` 7 and four lines, M must be 6 + 3 x
// 4 = 18; a wrong count stops here, before the loop can index past the entries.
void ExpectHatch(const json& b, int first, double pen, const std::vector<Line>& want) {
  ASSERT_EQ(b["M"].get<int>(), first - 1 + 3 * static_cast<int>(want.size()));
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k));
    const int i = first + 3 * static_cast<int>(k);
    // The pen number rides on the break value. Near 999990 neighbouring floats are 0.0625 apart,
    // so the four steps that FLOAT_EQ allows still tell one pen from the next.
    EXPECT_FLOAT_EQ(At(b, "X", i), static_cast<float>(kBrk + pen));
    EXPECT_FLOAT_EQ(At(b, "Y", i), static_cast<float>(kBrk + 1));
    EXPECT_NEAR(At(b, "X", i + 1), want[k].x1, 1e-5);
    EXPECT_NEAR(At(b, "Y", i + 1), want[k].y1, 1e-5);
    EXPECT_NEAR(At(b, "X", i + 2), want[k].x2, 1e-5);
    EXPECT_NEAR(At(b, "Y", i + 2), want[k].y2, 1e-5);
  }
}

// MISC H confirmed: the editor writes the scratch files and starts STIPPLE.
const std::string kHatch = "key H\n" + Answer("Y");
// The answers must come in the order in which STIPPLE asks: spacing, angle, crossed, pen. An empty
// `crossed` leaves the hatch uncrossed.
std::string Request(const std::string& spacing, const std::string& angle,
                    const std::string& crossed, const std::string& pen) {
  return Answer(spacing) + Answer(angle) + Answer(crossed) + Answer(pen);
}

TEST(Stipple, HatchesThePickedSquareAndComesBackToMisc) {
  const RunResult r =
      RunMain(Drawing(6, {Square(1, 1, 4)}), kHatch + "snap pick\n" + "key N\n" + Answer("3") +
                                                 Request("1", "0", "", "2") + "snap preview\n" +
                                                 Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("pick", 1, 68, 8), "HATCHING");
  EXPECT_EQ(r.At("pick", 3, 67, 12), "PICK OUTLINE");
  EXPECT_EQ(r.At("preview", 12, 67, 7), "LINES=4");
  EXPECT_EQ(r.At("preview", 23, 70, 5), " OK? ");
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
  const json b = r.Block("back");
  ExpectHatch(b, 7, 2, {{1, 1.5, 5, 1.5}, {1, 2.5, 5, 2.5}, {1, 3.5, 5, 3.5}, {1, 4.5, 5, 4.5}});
  // The remembered range now covers the hatch alone, from the first line's pen record at 7 to the
  // last line's end point at 18.
  EXPECT_EQ(b["LASTSTART"], 7);
  EXPECT_EQ(b["LASTEND"], 18);
  EXPECT_EQ(b["RESUMESEL"], 6);
  // What the editor handed over with it.
  EXPECT_TRUE(std::filesystem::exists(r.data / "SCRATCH.DAT"));
  EXPECT_TRUE(std::filesystem::exists(r.data / "SCRATCH.PIC"));
}

// Answers no single holds are refused with the error tune and asked again; a pen far
// beyond the pens is the last pen, as any pen above 16 is.
TEST(Stipple, NumbersBeyondTheSingleRangeAreAskedAgain) {
  const RunResult r = RunMain(Drawing(6, {Square(1, 1, 4)}),
                              kHatch + "key N\n" + Answer("3") + Answer("1E39") + Answer("1") +
                                  Answer("-1E39") + Answer("0") + Answer("") + Answer("1E+30") +
                                  "snap preview\n" + Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.Heard("preview", kAlertTune), 2);
  EXPECT_EQ(r.At("preview", 12, 67, 7), "LINES=4");
  ExpectHatch(r.Block("back"), 7, 16,
              {{1, 1.5, 5, 1.5}, {1, 2.5, 5, 2.5}, {1, 3.5, 5, 3.5}, {1, 4.5, 5, 4.5}});
}

TEST(Stipple, TheCursorPicksTheOutlineNearestIt) {
  // The cursor starts at (5, 3.75), nearest the second square; moved to (2, 1.25) it is
  // nearest the first.
  const RunResult r = RunMain(Drawing(6, {Square(1, 1, 1), Square(6, 4, 1)}),
                              kHatch + "key Left x12\nkey Down x10\nsnap moved\nkey Enter\n" +
                                  Request("0.5", "0", "", "1") + Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  // Twelve presses left and ten down move the cursor by 3 and 2.5, a quarter unit each. The two
  // squares fill entries 1 to 12, so the hatch starts at 13, and its lines at 1.25 and 1.75 lie in
  // the first square.
  ExpectHatch(r.Block("back"), 13, 1, {{1, 1.25, 2, 1.25}, {1, 1.75, 2, 1.75}});
  // The cursor leaves the editor's XCUR, YCUR alone.
  EXPECT_EQ(r.Block("back")["XCUR"], 5);
}

TEST(Stipple, AHoleInTheRememberedRangeIsLeftOpen) {
  // The range holds both squares: no question for a point.
  const json block = Drawing(6, {Square(1, 1, 6), Square(3, 3, 2)}, {{"LASTSTART", 1}});
  // The range has to end at the last entry, which is known once the list has been built: two
  // squares of 6 entries give M = 12.
  json more = block;
  more["LASTEND"] = block["M"];
  const RunResult r = RunMain(
      more, kHatch + "snap ask\n" + Request("1", "0", "", "1") + Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("ask", 4, 67, 10), "OUTLINES=2");
  EXPECT_EQ(r.At("ask", 7, 67, 6), "SPACE=");
  // The hole spans y from 3 to 5, so the lines at 3.5 and 4.5 come in two pieces each and the
  // other four stay whole: 8 lines, 24 entries.
  ExpectHatch(r.Block("back"), 13, 1,
              {{1, 1.5, 7, 1.5},
               {1, 2.5, 7, 2.5},
               {1, 3.5, 3, 3.5},
               {5, 3.5, 7, 3.5},
               {1, 4.5, 3, 4.5},
               {5, 4.5, 7, 4.5},
               {1, 5.5, 7, 5.5},
               {1, 6.5, 7, 6.5}});
}

TEST(Stipple, CrossedHatchingAddsTheLinesAtRightAngles) {
  const RunResult r =
      RunMain(Drawing(6, {Square(1, 1, 2)}),
              kHatch + "key Enter\n" + Request("1", "0", "Y", "1") + Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  // The lines at the given angle come first, then those at 90 degrees to it. The second set starts
  // at x = 2.5 and steps down to 1.5, because the normal of a vertical line points to -x.
  ExpectHatch(r.Block("back"), 7, 1,
              {{1, 1.5, 3, 1.5}, {1, 2.5, 3, 2.5}, {2.5, 1, 2.5, 3}, {1.5, 1, 1.5, 3}});
}

TEST(Stipple, AnOpenPolylineIsRefused) {
  // The last point differs from the first, which makes the polyline open. Its break and three
  // points give the M of 4 that the refusal must leave.
  const Pts open{{1, 1}, {4, 1}, {4, 4}};
  const RunResult r =
      RunMain(Drawing(6, {open}), kHatch + "key Enter\nsnap refused\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("refused", 3, 67, 12), "PICK OUTLINE");  // asked again
  EXPECT_EQ(r.At("refused", 8, 67, 13), "OPEN POLYLINE");
  EXPECT_EQ(r.At("refused", 9, 67, 11), "NOT HATCHED");
  EXPECT_GE(r.Heard("refused", kAlertTune), 1);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
  EXPECT_EQ(r.Block("back")["M"], 4);
}

TEST(Stipple, LinesBeyondTheCapacityAreRefusedBeforeAnyIsAdded) {
  // 6 entries of 20: four lines need 12 more and fit, eight need 24 and do not.
  const RunResult r = RunMain(
      Drawing(6, {Square(1, 1, 4)}, json::object(), 20),
      kHatch + "key Enter\n" + Request("0.5", "0", "", "1") + "snap refused\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("refused", 12, 67, 7), "LINES=8");
  EXPECT_EQ(r.Heard("refused", kAlertTune), 1);
  EXPECT_EQ(r.At("refused", 7, 67, 6), "SPACE=");  // asked again
  // The 14 free entries would hold four of the eight lines. M still at 6 shows that the hatch is
  // refused whole and not cut short.
  EXPECT_EQ(r.Block("back")["M"], 6);
}

TEST(Stipple, EscapeChangesNothing) {
  const json start = Drawing(6, {Square(1, 1, 4)});
  // Escape at the first screen, and Escape at the preview.
  for (const std::string& keys :
       {std::string("key Esc\n"), "key Enter\n" + Request("1", "45", "Y", "3") + "key Esc\n"}) {
    SCOPED_TRACE(keys);
    const RunResult r = RunMain(start, "snap start\n" + kHatch + keys + "snap back\n");
    ASSERT_TRUE(r.Has("back")) << r.stderr_text;
    EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
    const json before = r.Block("start"), after = r.Block("back");
    // The second run typed pen 3 and got as far as the preview, so PEN, the remembered range and
    // the points must all be as they were before the hatch was asked for.
    for (const char* f : {"M", "X", "Y", "LASTSTART", "LASTEND", "IU", "PEN"})
      EXPECT_EQ(before[f], after[f]) << f;
  }
}

// SPACE=, ANGLE= and PEN= show the value an empty answer keeps; a typed answer replaces it
// in the field, a refused spacing shows the last good one again, and after a refused
// preview the questions show the answers given.
TEST(Stipple, TheQuestionsShowTheValuesEnterKeeps) {
  const RunResult r = RunMain(
      Drawing(6, {Square(1, 1, 4)}),
      kHatch + "key N\n" + Answer("3") + "snap space\n" + Answer("-1") + "snap refused\n" +
          "type 1\nsnap typed\nkey Enter\nsnap angle\n" + Answer("0") + Answer("") + "snap pen\n" +
          Answer("2") + Answer("N") + "snap again\nkey Enter\nsnap angle2\n" + Answer("") +
          Answer("") + "snap pen2\n" + Answer("") + Answer("") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  struct Shown {
    std::string snap;
    int row;
    std::string text;  // from column 67
  };
  for (const Shown& w : std::vector<Shown>{{"space", 7, "SPACE=.2 "},
                                           {"refused", 7, "SPACE=.2 "},
                                           {"typed", 7, "SPACE=1  "},
                                           {"angle", 8, "ANGLE=45 "},
                                           {"pen", 10, "PEN=1 "},
                                           {"again", 7, "SPACE=1 "},
                                           {"angle2", 8, "ANGLE=0 "},
                                           {"pen2", 10, "PEN=2 "}})
    EXPECT_EQ(r.At(w.snap, w.row, 67, static_cast<int>(w.text.size())), w.text) << w.snap;
  EXPECT_EQ(r.Heard("refused", kAlertTune) - r.Heard("space", kAlertTune), 1);
  ExpectHatch(r.Block("back"), 7, 2,
              {{1, 1.5, 5, 1.5}, {1, 2.5, 5, 2.5}, {1, 3.5, 5, 3.5}, {1, 4.5, 5, 4.5}});
}

// With layers shown STIPPLE draws the other shown layers behind the drawing, and before
// " OK? " the outline it hatches stands out in the highlight colour.
TEST(Stipple, TheOtherLayersStandBehindAndThePickedOutlineIsHighlighted) {
  const json block =
      Drawing(6, {Square(1, 1, 4)}, {{"LAYERNAME", "CUR"}, {"LAYERDRIVE", ""}, {"LAYERSON", 1}});
  const RunResult r =
      RunMain(block,
              kHatch + "snap pick\nkey N\n" + Answer("3") + Request("1", "0", "", "") +
                  "snap ok\n" + Answer("N") + "snap again\nkey Esc\nsnap back\n",
              [](const std::filesystem::path& data) {
                std::ofstream(data / "LAYER.DIR", std::ios::binary)
                    << "1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"CUR\"\r\n";
                std::ofstream(data / "WALLS.DAT", std::ios::binary)
                    << "8,0.5\r\n8,7\r\nEND,END\r\n 0 10 0 7.5\r\n";
                std::ofstream(data / "CUR.DAT", std::ios::binary) << "END,END\r\n 0 10 0 7.5\r\n";
              });
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  auto colour = [&](const std::string& snap, double x, double y) {
    const auto f = platform::ReadPng(r.out / (snap + ".png"));
    if (!f) return -1;
    return static_cast<int>(f->pixels[static_cast<std::size_t>(test::Py(y)) * 640 +
                                      static_cast<std::size_t>(test::Px(x))]);
  };
  for (const std::string snap : {"pick", "ok", "again"}) {
    SCOPED_TRACE(snap);
    EXPECT_GT(colour(snap, 8, 4), 0) << "the other layer";
    EXPECT_GT(colour(snap, 1, 2), 0) << "the outline";
  }
  // The left edge of the square, between two hatch lines.
  EXPECT_EQ(colour("ok", 1, 2), 14);
  EXPECT_NE(colour("pick", 1, 2), 14);
  EXPECT_NE(colour("again", 1, 2), 14);
  EXPECT_EQ(r.Block("back")["M"], 6);
}

TEST(Stipple, AHatchedDrawingPlotsToAFileThatHp2xxReads) {
  // Hatch, then I/O W: the drawing, then the plotter command file "HATCHED.PLT".
  const RunResult r =
      RunMain(Drawing(6, {Square(1, 1, 4)}),
              kHatch + "key Enter\n" + Request("0.5", "30", "Y", "2") + Answer("") +
                  "key F4\nkey W\n" + Answer("Y") + "key x\n" + Answer("HATCHED") + Answer("Y") +
                  Answer("Y") + Answer("HATCHED") + "snap plotted\n" + Answer("N") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const std::filesystem::path plt = r.data / "HATCHED.PLT";
  ASSERT_TRUE(std::filesystem::exists(plt));
  const std::string text = ReadAll(plt);
  // The pen of the hatch lines is selected and each line is a move and a draw.
  EXPECT_NE(text.find("SP2"), std::string::npos) << text;
  const std::filesystem::path log = r.dir / "hp2xx.log", eps = r.dir / "hatched.eps";
  // The file redirection stands before 2>&1, so both output streams of hp2xx land in the log. The
  // paths are quoted for the shell.
  const test::BoundedResult h = test::RunBounded(
      "hp2xx -m eps -f '" + eps.string() + "' '" + plt.string() + "' > '" + log.string() + "' 2>&1",
      30);
  // Read before the exit code is checked, so that a failure prints what hp2xx said.
  const std::string out = ReadAll(log);
  ASSERT_EQ(h.exit_code, 0) << out;
  // Group 1 is the name of a counter in the hp2xx log, group 2 its number, which must be 0.
  const std::regex counted(R"((ignored|Unexpected event\(s\)):\s*(\d+))");
  int counts = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), counted), end; it != end; ++it) {
    ++counts;
    EXPECT_EQ((*it)[2].str(), "0") << (*it)[0].str() << "\n" << out;
  }
  // Without this, a log in which the pattern matches nothing would pass with no counter checked.
  EXPECT_GT(counts, 0) << out;
  EXPECT_GT(std::filesystem::file_size(eps), 0u);
}

// ---- AREA ----

TEST(Area, TableOfKnownShapesWrittenOnRequest) {
  // Entries 2 to 6, a 2 by 1 rectangle: area 2, perimeter 6, centre (1.5, 1).
  const Pts rect{{0.5, 0.5}, {2.5, 0.5}, {2.5, 1.5}, {0.5, 1.5}, {0.5, 0.5}};
  // Entries 8 to 11, with legs of 3 and 2: area 3, perimeter 5 + sqrt(13) = 8.6056, centroid (4,
  // 1.1667).
  const Pts tri{{3, 0.5}, {6, 0.5}, {3, 2.5}, {3, 0.5}};
  const RunResult r = RunMain(Drawing(6, {rect, tri, Square(6, 3, 3), Square(7, 4, 1)}),
                              "snap start\nkey A\n" + Answer("Y") + "snap table\nkey F\n" +
                                  Answer("") + "snap written\nkey Esc\n" + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_NE(r.Rows("table")[0].find("A R E A   (POINTS 1 TO 23)"), std::string::npos);
  // Area, perimeter and centroid columns of each region.
  const std::vector<std::string> want{
      "   1     2     6       2.0000       6.0000       1.5000       1.0000     0",
      "   2     8    11       3.0000       8.6056       4.0000       1.1667     0",
      "   3    13    17       8.0000      16.0000       7.5000       4.5000     1"};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(r.At("table", 4 + static_cast<int>(i), 2, static_cast<int>(want[i].size())), want[i]);
  EXPECT_EQ(r.At("table", 4, 1, 1), kMark);  // the first row selected
  // The third region is a 3 by 3 square less a 1 by 1 hole: area 9 - 1 = 8, but perimeter 12 + 4 =
  // 16, as the hole's edge is added. The total is 2 + 3 + 8 = 13.
  EXPECT_EQ(r.At("table", 23, 2, 29), "TOTAL                 13.0000");
  const std::string text = ReadAll(r.data / "AREA.TXT");
  EXPECT_NE(text.find(want[2] + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TOTAL                 13.0000"), std::string::npos);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
  EXPECT_EQ(r.Block("back")["X"], r.Block("start")["X"]);
  EXPECT_EQ(r.Block("back")["M"], r.Block("start")["M"]);
}

TEST(Area, TheDrawingViewShowsTheSelectedRegion) {
  const RunResult r = RunMain(Drawing(6, {Square(1, 1, 2), Square(5, 1, 1)}),
                              "key A\n" + Answer("Y") +
                                  "key Down\nkey D\nsnap shown\nkey Space\n"
                                  "snap table\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("shown", 3, 67, 8), "NO.    2");
  EXPECT_EQ(r.At("shown", 6, 67, 12), "      1.0000");
  // Region 2 is on row 5, since the table starts at row 4. The mark there shows that the selection
  // survives the drawing view.
  EXPECT_EQ(r.At("table", 5, 1, 1), kMark);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
}

// ---- TALLY ----

json ValuesDrawing() {
  json b = Drawing(2, {{{1, 2}, {4.5, -1.25}}});
  // A pen record in front of the last point: pen 3, line type 2.
  b["X"].push_back(kBrk + 3);
  b["Y"].push_back(kBrk + 2);
  b["X"].push_back(0.1);
  b["Y"].push_back(7);
  // Drawing counted the break and two points, 3 entries; the record and point pushed since have to
  // be counted by hand.
  b["M"] = 5;
  return b;
}

TEST(Tally, TableGoToAndCsvThenBackToIo) {
  const RunResult r =
      RunMain(ValuesDrawing(), "snap start\nkey V\nsnap table\nkey G\n" + Answer("4") +
                                   "snap goto\nkey C\n" + Answer("") + "key Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const std::vector<std::string> want{
      "     1  BREAK", "     2        1.0000        2.0000", "     3        4.5000       -1.2500",
      "     4  BREAK   PEN 3  TYPE 2", "     5        0.1000        7.0000"};
  // The table starts at screen row 4, so entry n is on row n + 3. Cutting the text to the wanted
  // length leaves out the blanks behind a short row.
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(r.At("table", 4 + static_cast<int>(i), 2, 34).substr(0, want[i].size()), want[i]);
  EXPECT_NE(r.Rows("table")[0].find("V A L U E S"), std::string::npos);
  EXPECT_EQ(r.At("goto", 7, 1, 1), kMark);
  // A plain break leaves the coordinates, pen and type empty, while a pen record fills the last
  // two. The 0.1 must come out as typed, though a Single can't hold it exactly.
  EXPECT_EQ(ReadAll(r.data / "VALUES.CSV"),
            "INDEX,X,Y,KIND,PEN,TYPE\r\n1,,,BREAK,,\r\n2,1,2,POINT,,\r\n3,4.5,-1.25,POINT,,\r\n"
            "4,,,PEN,3,2\r\n5,0.1,7,POINT,,\r\n");
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
  EXPECT_EQ(r.Block("back")["X"], r.Block("start")["X"]);
  EXPECT_EQ(r.Block("back")["RESUMESEL"], 2);
}

TEST(Tally, NearestAndTheMarkOnTheWorkingPicture) {
  const RunResult r =
      RunMain(ValuesDrawing(), "key V\nkey N\n" + Answer("4") + Answer("-1") +
                                   "snap nearest\nkey S\nsnap shown\nkey Space\nkey Esc\n"
                                   "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  // From (4, -1) the nearest point is (4.5, -1.25), entry 3, which stands on row 6.
  EXPECT_EQ(r.At("nearest", 6, 1, 1), kMark);
  EXPECT_TRUE(std::filesystem::exists(r.data / "SCRATCH.PIC"));  // the picture shown
  EXPECT_EQ(r.At("shown", 3, 67, 7), "INDEX 3");
  EXPECT_EQ(r.At("shown", 6, 67, 12), "      4.5000");
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
}

TEST(Tally, EscapeAtOnceChangesNothing) {
  const RunResult r = RunMain(ValuesDrawing(), "snap start\nkey V\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const json before = r.Block("start"), after = r.Block("back");
  for (const char* f : {"M", "X", "Y", "IU", "LASTSTART", "LASTEND"})
    EXPECT_EQ(before[f], after[f]) << f;
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
}

}  // namespace
}  // namespace ds
