// SCRIBE and ARROWS through the real hand-over: MAIN's MISC T and ADOP D start them, the
// user letters or dimensions with keys, and MAIN comes back in the menu it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "annotate/dimension.h"
#include "annotate/session.h"
#include "fonts/stroke_font.h"
#include "platform/png.h"
#include "shared/shared_block.h"
#include "support/drawing_run.h"
#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::RunMain;
using test::RunResult;

// A rectangle (1,1)-(9,6) after a break, on a block of `maxpts` points (0: the block's own).
json Rectangle(double resumesel, json more = json::object(), int maxpts = 0) {
  // The caller's fields are merged last, so a key given in `more` replaces the default set here,
  // MAXPTS included.
  json j = {{"SNDLEN", 1}};
  if (maxpts > 0) j["MAXPTS"] = maxpts;
  j.update(more);
  return test::ListBlock(resumesel, {{1, 1}, {9, 1}, {9, 6}, {1, 6}, {1, 1}}, j);
}

// An empty text sends Enter alone, with no type line. At a prompt that has a default, such as the
// height, this keeps the value in force.
std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

// Counts the tones of a snapshot that contain this tune. The capacity tests subtract the count of
// an earlier snapshot, so that only tunes played between the two are judged.
int Tunes(const RunResult& r, const std::string& snap) {
  const auto tones = r.Tones(snap);
  return static_cast<int>(std::count_if(tones.begin(), tones.end(), [](const std::string& t) {
    return t.find("L6MSO0A+P10L2C+") != std::string::npos;
  }));
}

// The list from index `from` on equals the strokes after a break of pen and type each.
void ExpectAppended(const json& b, int from, const std::vector<fonts::Polyline>& strokes,
                    Single pen, Single type) {
  // The expected records come from StrokeRecords itself, so this checks where the records land and
  // with which pen and type; their layout is checked in the stroke font tests.
  const annotate::Appended a = annotate::StrokeRecords(strokes, kBrk, pen, type);
  // M is the index of the last entry, not a count: seven records from index 6 on end at M = 12. A
  // wrong M returns from this helper before entries are compared that may not exist.
  ASSERT_EQ(b["M"].get<int>(), from - 1 + static_cast<int>(a.x.size()));
  for (std::size_t k = 0; k < a.x.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(from) + k;
    EXPECT_FLOAT_EQ(b["X"][i].get<float>(), a.x[k]) << "X(" << i << ")";
    EXPECT_FLOAT_EQ(b["Y"][i].get<float>(), a.y[k]) << "Y(" << i << ")";
  }
}

// Entry 0 holds the break and entries 1 to 5 the corners, so M is 5. The loop starts at 1 and
// leaves the break itself uncompared.
void ExpectUnchanged(const json& b) {
  EXPECT_EQ(b["M"], 5);
  const std::vector<float> x{kBrk, 1, 9, 9, 1, 1}, y{kBrk, 1, 1, 6, 6, 1};
  for (std::size_t i = 1; i < x.size(); ++i) {
    EXPECT_FLOAT_EQ(b["X"][i].get<float>(), x[i]);
    EXPECT_FLOAT_EQ(b["Y"][i].get<float>(), y[i]);
  }
  // The entry just past M must still be zero: a text or dimension that was given up may not leave
  // its first record behind the end of the list.
  EXPECT_FLOAT_EQ(b["X"][6].get<float>(), 0);
}

// The defaults match what a test gets by pressing Enter at the angle, font and alignment prompts
// of a fresh SCRIBE, so most tests pass the height alone.
fonts::TextStyle Text(double height, fonts::Face face = fonts::Face::kSimplex,
                      fonts::Align align = fonts::Align::kLeft, double angle = 0) {
  fonts::TextStyle s;
  s.height = height;
  s.face = face;
  s.align = align;
  s.angle = angle;
  return s;
}

// Key T picks the command in the menu and Y answers the question MAIN asks before it hands over;
// the keys that follow go to SCRIBE.
const std::string kToScribe = "key T\n" + Answer("Y");

// ---- SCRIBE ----

// The text "L", height 1, every other answer its default.
const std::string kPlainL =
    Answer("L") + Answer("1") + Answer("") + Answer("") + Answer("") + Answer("");

TEST(Scribe, LettersTwoTextsAndComesBackToMisc) {
  // Pen 3 chosen in the editor: its record ends the list. The cursor at (5, 3.75).
  json more = {{"M", 6}};
  more["X"] = {kBrk, 1, 9, 9, 1, 1, kBrk + 3};
  more["Y"] = {kBrk, 1, 1, 6, 6, 1, kBrk + 1};
  const RunResult r = RunMain(
      Rectangle(6, more), kToScribe + "snap scribe\n" + Answer("HI THERE") + Answer(".5") +
                              Answer("") + Answer("D") + Answer("") + Answer("") +
                              "key Left x4\nsnap preview\nkey Enter\nsnap one\n" + Answer("X") +
                              Answer("") + Answer("90") + Answer("") + Answer("C") + Answer("") +
                              "key Enter\nsnap two\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  // MISC T prepared the working picture and the drawing before the start.
  EXPECT_TRUE(std::filesystem::exists(r.data / "SCRATCH.PIC"));
  EXPECT_TRUE(std::filesystem::exists(r.data / "SCRATCH.DAT"));
  EXPECT_EQ(r.At("scribe", 1, 68, 7), "   TEXT");
  EXPECT_EQ(r.At("scribe", 3, 68, 5), "TEXT?");
  EXPECT_EQ(r.At("preview", 4, 68, 11), "HEIGHT .5  ");
  EXPECT_EQ(r.At("preview", 12, 67), "X=      4.0000");
  EXPECT_EQ(r.Block("preview")["M"], 6);  // the preview stores nothing

  const auto first = fonts::LayOutText("HI THERE", {4, 3.75}, Text(0.5, fonts::Face::kDuplex));
  ExpectAppended(r.Block("one"), 7, first, 3, 1);
  // The second text keeps the height and the place, turned and centred.
  const auto second =
      fonts::LayOutText("X", {4, 3.75}, Text(0.5, fonts::Face::kDuplex, fonts::Align::kCentre, 90));
  const json two = r.Block("two");
  ExpectAppended(two, 7 + static_cast<int>(fonts::StoredPoints(first)), second, 3, 1);

  const json back = r.Block("back");
  EXPECT_EQ(back["M"], two["M"]);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU5 (MISC)");
  const std::string pts = " PTS=" + std::to_string(two["M"].get<int>()) + " ";
  EXPECT_EQ(r.At("back", 11, 70, static_cast<int>(pts.size())), pts);
}

TEST(Scribe, StrokesCarryTheLineTypeInEffect) {
  // The list ends in pen 2, line type 4.
  json more = {{"M", 7}};
  more["X"] = {kBrk, 1, 9, 9, 1, 1, kBrk + 2, 2};
  more["Y"] = {kBrk, 1, 1, 6, 6, 1, kBrk + 4, 2};
  const RunResult r =
      RunMain(Rectangle(6, more), kToScribe + Answer("L") + Answer("1") + Answer("") + Answer("") +
                                      Answer("") + Answer("") + "key Enter\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  ExpectAppended(r.Block("back"), 8, fonts::LayOutText("L", {5, 3.75}, Text(1)), 2, 4);
}

TEST(Scribe, TheMousePlacesTheTextAndItsButtonAccepts) {
  const RunResult r = RunMain(Rectangle(6, {{"PTRMODE", 2}}),
                              kToScribe + Answer("M") + Answer("1") + Answer("") + Answer("") +
                                  Answer("") + Answer("") +
                                  "mouse 100 150 0\nsnap moved\nmouse 100 150 1\n"
                                  "mouse 100 150 0\nsnap stored\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const json b = r.Block("back");
  // The screen-to-user conversion of the pixel, in single precision as the program does it.
  const float scalex = b["SCRW"].get<float>() / 10.0f;
  const float scaley = b["SCRH"].get<float>() / 7.5f;
  const fonts::Point at{100 / scalex, (b["SCRH"].get<float>() - 150) / scaley};
  EXPECT_EQ(r.Block("moved")["M"], 5);
  ExpectAppended(r.Block("stored"), 6, fonts::LayOutText("M", at, Text(1)), 1, 1);
  EXPECT_EQ(b["M"], r.Block("stored")["M"]);
}

// The list ends in a hatching with pen 4: SCRIBE asks PEN with 4 as its default; a pen
// record holds pens 1 to 16 only.
struct PenCase {
  std::string answer;
  int pen;  // stored with; 0: refused and asked again
};

class ScribePen : public ::testing::TestWithParam<PenCase> {};

TEST_P(ScribePen, TheDefaultIsThePenInEffect) {
  const PenCase& c = GetParam();
  json more = {{"M", 8}};
  more["X"] = {kBrk, 1, 9, 9, 1, 1, kBrk + 4, 2, 3};
  more["Y"] = {kBrk, 1, 1, 6, 6, 1, kBrk + 1, 2, 2};
  const std::string text = Answer("L") + Answer("1") + Answer("") + Answer("") + Answer("");
  const RunResult r =
      RunMain(Rectangle(6, more), kToScribe + text + "snap pen\n" + Answer(c.answer) +
                                      "snap asked\nkey Enter\nsnap stored\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("pen", 14, 68, 6), "PEN 4 ");
  if (c.pen == 0) {
    EXPECT_EQ(Tunes(r, "asked") - Tunes(r, "pen"), 1);
    EXPECT_EQ(r.At("asked", 4, 68, 6), "HEIGHT");
    EXPECT_EQ(r.Block("back")["M"], 8);
    return;
  }
  EXPECT_EQ(r.At("asked", 14, 68, 6), ("PEN " + std::to_string(c.pen) + "  ").substr(0, 6));
  ExpectAppended(r.Block("stored"), 9, fonts::LayOutText("L", {5, 3.75}, Text(1)),
                 static_cast<Single>(c.pen), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScribePen,
                         ::testing::Values(PenCase{"", 4}, PenCase{"2", 2}, PenCase{"16", 16},
                                           PenCase{"0", 0}, PenCase{"17", 0}, PenCase{"2.5", 0}));

// Digits and Enter while placing set STEP as in the editor; a text below the frame is shown,
// refused with the tune and placed once it is inside.
TEST(Scribe, PlacingTakesAStepAndRefusesTextOutsideTheLimits) {
  const RunResult r =
      RunMain(Rectangle(6),
              kToScribe + kPlainL + "type 2\nkey Enter\nkey Right\nsnap stepped\nkey Down x2\n" +
                  "key Enter\nsnap refused\nkey Up\nkey Enter\nsnap stored\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  struct Shown {
    std::string snap;
    int row, col;
    std::string text;
  };
  for (const Shown& w : std::vector<Shown>{{"stepped", 2, 68, "STEP=2  "},
                                           {"stepped", 12, 67, "X=      7.0000"},
                                           {"refused", 13, 67, "Y=     -0.2500"},
                                           {"refused", 20, 68, "OUT OF LIMITS"},
                                           {"stored", 20, 68, std::string(13, ' ')}})
    EXPECT_EQ(r.At(w.snap, w.row, w.col, static_cast<int>(w.text.size())), w.text) << w.snap;
  EXPECT_EQ(Tunes(r, "refused") - Tunes(r, "stepped"), 1);
  EXPECT_EQ(r.Block("refused")["M"], 5);
  ExpectAppended(r.Block("stored"), 6, fonts::LayOutText("L", {7, 1.75}, Text(1)), 1, 1);
  EXPECT_FLOAT_EQ(r.Block("back")["STEP"].get<float>(), 2);
}

// With layers shown SCRIBE places text over every shown layer, not only the current one.
TEST(Scribe, TheOtherLayersStandBehindTheText) {
  const json block = Rectangle(6, {{"LAYERNAME", "CUR"}, {"LAYERDRIVE", ""}, {"LAYERSON", 1}});
  const RunResult r = RunMain(block,
                              kToScribe + "snap scribe\n" + kPlainL +
                                  "snap placing\nkey Enter\nsnap stored\nkey Esc\nsnap back\n",
                              [](const std::filesystem::path& data) {
                                std::ofstream(data / "LAYER.DIR", std::ios::binary)
                                    << "1,0,\"\",\"WALLS\"\r\n1,1,\"\",\"CUR\"\r\n";
                                std::ofstream(data / "WALLS.DAT", std::ios::binary)
                                    << "0.5,0.5\r\n0.5,7\r\nEND,END\r\n 0 10 0 7.5\r\n";
                                std::ofstream(data / "CUR.DAT", std::ios::binary)
                                    << "END,END\r\n 0 10 0 7.5\r\n";
                              });
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  for (const std::string snap : {"scribe", "placing", "stored"}) {
    SCOPED_TRACE(snap);
    const auto f = platform::ReadPng(r.out / (snap + ".png"));
    ASSERT_TRUE(f);
    const auto lit = [&](double x, double y) {
      return f->pixels[static_cast<std::size_t>(test::Py(y)) * 640 +
                       static_cast<std::size_t>(test::Px(x))] != 0;
    };
    EXPECT_TRUE(lit(0.5, 4)) << "the other layer";
    EXPECT_TRUE(lit(9, 3)) << "the current layer";
  }
  EXPECT_GT(r.Block("stored")["M"].get<int>(), 5);
}

// One way to leave SCRIBE or ARROWS with nothing stored. The start of the name decides which of
// the two is run, so a new case has to keep to one of these prefixes.
struct LeaveCase {
  std::string name;  // "Scribe..." or "Arrows..."
  std::string keys;  // after the hand-over
};

TEST(Scribe, ABadFontIsAskedAgain) {
  const RunResult r = RunMain(Rectangle(6), kToScribe + Answer("AB") + Answer("") + Answer("") +
                                                Answer("Q") + Answer("") + Answer("") +
                                                "snap asked\n" + "key Esc\n" + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(Tunes(r, "asked"), 1);
  EXPECT_EQ(r.At("asked", 4, 68, 6), "HEIGHT");  // from the height again
  ExpectUnchanged(r.Block("back"));
}

TEST(Scribe, TextBeyondTheCapacityIsRefused) {
  const auto need = static_cast<int>(fonts::StoredPoints(fonts::LayOutText("L", {0, 0}, Text(1))));
  for (const int maxpts : {5 + need - 1, 5 + need}) {
    SCOPED_TRACE(maxpts);
    const RunResult r =
        RunMain(Rectangle(6, json::object(), maxpts),
                kToScribe + "snap scribe\n" + Answer("L") + Answer("1") + Answer("") + Answer("") +
                    Answer("") + Answer("") + "key Enter\nsnap tried\nkey Esc\nsnap back\n");
    ASSERT_TRUE(r.Has("back")) << r.stderr_text;
    const bool fits = maxpts >= 5 + need;
    EXPECT_EQ(r.Block("back")["M"], fits ? 5 + need : 5);
    EXPECT_EQ(Tunes(r, "tried") - Tunes(r, "scribe"), fits ? 0 : 1);
    if (!fits) ExpectUnchanged(r.Block("back"));
  }
}

// ---- ARROWS ----

const std::string kToArrows = "key D\n" + Answer("Y");
// Decimals 1, text height .25, heads .125 closed, the pen in effect, unit IN.
const std::string kArrowStyle =
    Answer("1") + Answer(".25") + Answer(".125") + Answer("C") + Answer("") + Answer("IN");

// Must agree with the answers in kArrowStyle, since the expected dimensions are built from this
// style; a change to one needs the same change to the other.
annotate::DimStyle ArrowStyle() {
  annotate::DimStyle s;
  s.decimals = 1;
  s.text.height = 0.25;
  s.head = 0.125;
  s.head_kind = annotate::Head::kClosed;
  s.unit = "IN";
  return s;
}

// XCUR is 6 because from the centre, x = 5, the corners (9, 6) and (1, 6) would be equally near
// and the first snap would be ambiguous.
TEST(Arrows, DimensionsBetweenSnappedPointsAndComesBackToAdop) {
  // The cursor at (6, 3.75): Escape snaps to (9, 6); eight units to the left and Escape
  // take (1, 6); the line goes 1 above. Then a vertical one: at (9, 7) Escape finds the
  // first dimension's own end there, then down to (9, 1), its line at x = 9.5.
  const RunResult r =
      RunMain(Rectangle(11, {{"XCUR", 6}}),
              kToArrows + "snap arrows\n" + kArrowStyle + Answer("") +
                  "key Esc\nsnap snapped\nkey Enter\nkey Left x32\nkey Esc\nkey Enter\n"
                  "key Up x4\nsnap placing\nkey Enter\nsnap one\n" +
                  Answer("V") + "key Right x32\nkey Esc\nkey Enter\nkey Down x20\nkey Esc\n" +
                  "key Enter\nkey Right x2\nkey Enter\nsnap two\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("arrows", 1, 68, 9), "DIMENSION");
  EXPECT_EQ(r.At("snapped", 12, 67), "X=      9.0000");
  EXPECT_EQ(r.At("snapped", 13, 67), "Y=      6.0000");
  EXPECT_EQ(r.At("placing", 19, 68, 10), "PLACE LINE");
  // Both points are taken by now, yet the list is untouched: the dimension is stored only when the
  // Enter that places its line comes.
  EXPECT_EQ(r.Block("placing")["M"], 5);

  // The place is the cursor after four steps of 0.25 up from (1, 6). The dimension line therefore
  // lies at y = 7, and its length is 9 - 1 = 8.
  const auto one =
      annotate::MakeDimension({9, 6}, {1, 6}, {1, 7}, annotate::DimKind::kHorizontal, ArrowStyle());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->label, "8.0 IN");
  ExpectAppended(r.Block("one"), 6, one->All(), 1, 1);
  EXPECT_EQ(r.At("one", 19, 68, 6), "8.0 IN");

  // From (1, 7), 32 steps to the right reach (9, 7), the foot of the first dimension. Twenty steps
  // down give (9, 2), from where the snap finds (9, 1), so the length is 7 - 1 = 6. The style is
  // not asked for again, only the kind.
  const auto two =
      annotate::MakeDimension({9, 7}, {9, 1}, {9.5, 1}, annotate::DimKind::kVertical, ArrowStyle());
  ASSERT_TRUE(two);
  EXPECT_EQ(two->label, "6.0 IN");
  ExpectAppended(r.Block("two"), 6 + static_cast<int>(fonts::StoredPoints(one->All())), two->All(),
                 1, 1);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
  EXPECT_EQ(r.Block("back")["M"], r.Block("two")["M"]);
  // ADOP comes back over the redrawn drawing, not a cleared area.
  const auto back = platform::ReadPng(r.out / "back.png");
  const auto placed = platform::ReadPng(r.out / "two.png");
  ASSERT_TRUE(back && placed);
  // Counts the pixels that are not zero in the columns left of x = 528; what is drawn further
  // right has no influence.
  const auto lit = [](const platform::Frame& f) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < 528; ++x) n += f.pixels[static_cast<size_t>(y * f.width + x)] != 0;
    return n;
  };
  // Half is a loose bound: the two pictures need not be equal, but an area that was cleared and
  // not drawn again falls below it.
  EXPECT_GT(lit(*back), lit(*placed) / 2);
}

class Leaves : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leaves, WithoutChangingTheDrawing) {
  const LeaveCase& c = GetParam();
  // A match at position 0 only, so the word further on in a name does not count. The same flag
  // picks the resume selection, the starting keys and the menu expected at the end.
  const bool scribe = c.name.rfind("Scribe", 0) == 0;
  // Only a snapshot follows the keys of the case, so each case must itself end with the key that
  // brings MAIN back.
  const RunResult r = RunMain(Rectangle(scribe ? 6 : 11),
                              (scribe ? kToScribe : kToArrows) + c.keys + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  ExpectUnchanged(r.Block("back"));
  EXPECT_EQ(r.At("back", 1, 68, 12), scribe ? "MENU5 (MISC)" : "MENU6 (ADOP)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Leaves,
    ::testing::Values(
        LeaveCase{"ScribeEscapeAtTheText", "type AB\nkey Esc\n"},
        LeaveCase{"ScribeEmptyText", "key Enter\n"},
        LeaveCase{"ScribeEscapeAtTheHeight", Answer("AB") + "key Esc\n"},
        LeaveCase{"ScribeEscapeAtTheFont", Answer("AB") + Answer("") + Answer("") + "key Esc\n"},
        LeaveCase{"ScribeEscapeWhilePlacing", Answer("AB") + Answer("") + Answer("") + Answer("") +
                                                  Answer("") + Answer("") + "key Up x3\nkey Esc\n"},
        LeaveCase{"ScribeDroppedThenEscape", Answer("AB") + Answer("") + Answer("") + Answer("") +
                                                 Answer("") + Answer("") +
                                                 "key Backspace\nkey Esc\n"},
        LeaveCase{"ArrowsEscapeAtTheStyle", "key Esc\n"},
        LeaveCase{"ArrowsEscapeAtTheKind", kArrowStyle + "key Esc\n"},
        LeaveCase{"ArrowsDroppedAtTheSecondPoint",
                  kArrowStyle + Answer("") + "key Esc\nkey Enter\nkey Backspace\nkey Esc\n"},
        LeaveCase{"ArrowsEscapeWhilePlacingTheLine",
                  kArrowStyle + Answer("A") +
                      "key Esc\nkey Enter\nkey Left x32\nkey Esc\nkey Enter\n"
                      "key Up\nkey Esc\n"},
        LeaveCase{
            "ArrowsNothingToMeasure",
            kArrowStyle + Answer("V") + "key Esc\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n"}),
    [](const auto& tp) { return tp.param.name; });

// Each placement's help lines say what Escape does there: it snaps while a point is picked
// and leaves at PLACE LINE. The PEN question offers the pen in effect, and the dimension
// takes the pen answered.
TEST(Arrows, TheHelpLinesSayWhatEscapeDoesAndThePenIsAsked) {
  json more = {{"M", 7}};
  more["X"] = {kBrk, 1, 9, 9, 1, 1, kBrk + 3, 5};
  more["Y"] = {kBrk, 1, 1, 6, 6, 1, kBrk + 1, 5};
  const std::string style = Answer("1") + Answer(".25") + Answer(".125") + Answer("C") +
                            "snap pen\n" + Answer("5") + Answer("IN");
  const RunResult r =
      RunMain(Rectangle(11, more),
              kToArrows + style + Answer("") + "snap first\nkey Esc\nkey Enter\n" +
                  "snap second\nkey Left x16\nkey Esc\nkey Enter\nkey Up x4\n" +
                  "snap line\nkey Enter\nsnap one\n" + Answer("") +
                  "key Esc\nkey Enter\nkey Down x8\nkey Esc\nkey Enter\n" + "key Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("pen", 11, 68, 6), "PEN 3 ");
  const std::vector<std::pair<std::string, std::string>> help = {
      {"first", "FIRST POINT"}, {"second", "SECOND POINT"}, {"line", "PLACE LINE"}};
  for (const auto& [snap, what] : help) {
    SCOPED_TRACE(snap);
    EXPECT_EQ(r.At(snap, 19, 68, static_cast<int>(what.size())), what);
    EXPECT_EQ(r.At(snap, 21, 68, 13), "RETURN:ACCEPT");
    EXPECT_EQ(r.At(snap, 22, 68, 13), snap == "line" ? "ESC:  EXIT   " : "ESC:  NEAREST");
    EXPECT_EQ(r.At(snap, 23, 68, 10), "BKSP: DROP");
  }
  // From the cursor at (5, 3.75) Escape snaps to (5, 5); four units left of it to (1, 6),
  // and the line goes 1 above.
  const auto d =
      annotate::MakeDimension({5, 5}, {1, 6}, {1, 7}, annotate::DimKind::kHorizontal, ArrowStyle());
  ASSERT_TRUE(d);
  ExpectAppended(r.Block("one"), 8, d->All(), 5, 1);
  // Escape at PLACE LINE left as the line said: back in ADOP with the one dimension.
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
  EXPECT_EQ(r.Block("back")["M"], r.Block("one")["M"]);
}

// Forty entries leave 35 after the rectangle. The dimension is refused as a whole: M stays 5, and
// not even the lines that would fit are stored.
TEST(Arrows, ADimensionBeyondTheCapacityIsRefused) {
  const RunResult r =
      RunMain(Rectangle(11, json::object(), 40),
              kToArrows + kArrowStyle + Answer("") +
                  "key Esc\nkey Enter\nkey Left x32\nkey Esc\nkey Enter\nkey Up x4\n"
                  "snap placing\nkey Enter\nsnap tried\nkey Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  // The first snapshot is taken just before the Enter that places the line, so the one new tune
  // belongs to that key.
  EXPECT_EQ(Tunes(r, "tried") - Tunes(r, "placing"), 1);
  ExpectUnchanged(r.Block("back"));
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
}

}  // namespace
}  // namespace ds
