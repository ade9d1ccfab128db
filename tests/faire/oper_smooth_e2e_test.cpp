// OPER "S" typed in MAIN: the range and factor prompts, the hand-over to FAIRE and the
// return to the OPER menu after a full redraw, checked against the pass run in this process
// on the same drawing; the refusals that start nothing; the remembered range "/".
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "faire/faire.h"
#include "faire_test_support.h"
#include "platform/png.h"
#include "support/headless_run.h"

namespace ds::faire_test {
namespace {

using nlohmann::json;

// A zigzag polyline, a plain break and a short polyline behind it. The cursor stands above
// and right of the zigzag, so the cross-hair crosses none of its pixels.
const std::vector<Entry> kDrawing = {{1, 1}, {2, 3},      {3, 2}, {4, 4.5f}, {5, 3},
                                     {6, 5}, kPlainBreak, {7, 1}, {8, 2},    {9, 1.5f}};
constexpr int kMaxPts = 16000;  // what a fresh block has
constexpr const char* kAlertTune = "L6MSO0A+P10L2C+";

json Prepared(json more = json::object()) {
  std::vector<double> x = {kBrk}, y = {kBrk};
  for (const Entry& e : kDrawing) {
    x.push_back(e.x);
    y.push_back(e.y);
  }
  json j = {{"RESUMESEL", 4},
            {"XMIN", 0},
            {"XMAX", 10},
            {"YMIN", 0},
            {"YMAX", 7.5},
            {"STEP", 0.25},
            {"XCUR", 8.5},
            {"YCUR", 6.5},
            {"SNDLEN", 1},
            {"BRK", kBrk},
            {"BLANK", std::string(11, ' ')},
            {"M", kDrawing.size()},
            {"X", x},
            {"Y", y}};
  j.update(more);
  return j;
}

// Keys from the DRAW menu to the factor prompt, which is snapped as `asked`.
std::string TypedRange(const std::string& start, const std::string& end) {
  return "key F3\nkey S\nsnap start\ntype " + start + "\nkey Enter\nsnap end\ntype " + end +
         "\nkey Enter\nsnap asked\n";
}
std::string Factor(const std::string& fac) { return "type " + fac + "\nkey Enter\n"; }

test::RunResult RunMain(const json& block, const std::string& keys) {
  test::RunOptions o;
  o.block = block;
  o.keys = keys;
  return test::HeadlessRun(o);
}

struct Pass {
  int istart, iend, kpts;
};

// The pass in this process, once per request, on the prepared drawing.
SharedBlock Expected(const std::vector<Pass>& passes, std::vector<Tone>* tones) {
  SharedBlock b = MakeBlock(kDrawing, 0, 0, 0, kMaxPts - static_cast<int>(kDrawing.size()));
  ToneLog log;
  for (const Pass& p : passes) {
    b.ISTART = static_cast<Single>(p.istart);
    b.IEND = static_cast<Single>(p.iend);
    b.KPTS = static_cast<Single>(p.kpts);
    EXPECT_TRUE(SmoothRange(b, log.fn()));
  }
  *tones = log.tones;
  return b;
}

// "TICKS WHAT LENGTH" lines of a tone dump, without the ticks.
struct Heard {
  std::string what;
  double len_ticks = 0;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard> HeardIn(const test::RunResult& r, const std::string& snap) {
  std::vector<Heard> heard;
  for (const auto& line : r.Tones(snap)) {
    std::istringstream in(line);
    double at = 0;
    Heard h;
    if (in >> at >> h.what >> h.len_ticks) heard.push_back(h);
  }
  return heard;
}
std::vector<Heard> AsHeard(const std::vector<Tone>& tones) {
  std::vector<Heard> heard;
  for (const Tone& t : tones)
    heard.push_back({std::to_string(static_cast<int>(t.freq_hz)), t.len_ticks});
  return heard;
}
// What sounded after the first `from` entries.
std::vector<Heard> After(const std::vector<Heard>& all, std::size_t from) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}
bool Contains(const std::vector<Heard>& heard, const std::string& what) {
  for (const Heard& h : heard)
    if (h.what == what) return true;
  return false;
}

std::vector<float> Floats(const json& b, const char* name) {
  return b[name].get<std::vector<float>>();
}

// The tones of the final dump that follow those of the snap begin with FAIRE's.
void ExpectFaireTonesNext(const test::RunResult& r, const std::string& snap,
                          const std::vector<Tone>& faire_tones) {
  const auto heard = After(HeardIn(r, "final"), HeardIn(r, snap).size());
  const auto want = AsHeard(faire_tones);
  ASSERT_FALSE(want.empty());
  ASSERT_GE(heard.size(), want.size());
  EXPECT_EQ(
      std::vector<Heard>(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(want.size())),
      want);
}

void ExpectInOperMenu(const test::RunResult& r, const std::string& snap) {
  EXPECT_EQ(r.At(snap, 1, 68, 12), "MENU3 (OPER)");
  EXPECT_EQ(r.At(snap, 5, 70, 10), "S = SMOOTH");
  const json b = r.Block(snap);
  EXPECT_EQ(b["MENU"], 3);
  EXPECT_EQ(b["RESUMESEL"], 1);
  EXPECT_EQ(b["NEXTMENU"], 0);
}

// X and Y of the block equal those of want at 1..M, bit for bit.
void ExpectPointList(const json& b, const SharedBlock& want) {
  ASSERT_EQ(b["MAXPTS"], kMaxPts) << "the cases are sized for a fresh block";
  ASSERT_EQ(b["M"].get<float>(), want.M);
  const auto x = Floats(b, "X"), y = Floats(b, "Y");
  const auto m = static_cast<std::size_t>(want.M);
  ASSERT_GT(x.size(), m);
  ASSERT_GT(y.size(), m);
  int differing = 0;
  for (std::size_t i = 1; i <= m; ++i) {
    if (Bits(x[i]) != Bits(want.X[i]) || Bits(y[i]) != Bits(want.Y[i])) {
      if (differing++ < 5)
        ADD_FAILURE() << "entry " << i << ": " << x[i] << "," << y[i] << ", want " << want.X[i]
                      << "," << want.Y[i];
    }
  }
  EXPECT_EQ(differing, 0);
}

// Every point of the list is where the screen conversion puts it and is lit on the final
// screen; some of the points smoothing added lay off the old line before the hand-over.
void ExpectSmoothedLineOnScreen(const test::RunResult& r, const std::string& before) {
  const json b = r.Block("final");
  const auto frame = platform::ReadPng(r.out / "final.png");
  const auto old_frame = platform::ReadPng(r.out / (before + ".png"));
  ASSERT_TRUE(frame && old_frame);
  const auto x = Floats(b, "X"), y = Floats(b, "Y");
  const auto sx = b["SX"].get<std::vector<int>>(), sy = b["SY"].get<std::vector<int>>();
  const float xmin = b["XMIN"], ymin = b["YMIN"], scalex = b["SCALEX"], scaley = b["SCALEY"];
  const float scrh = b["SCRH"];
  const auto m = static_cast<std::size_t>(b["M"].get<float>());
  ASSERT_GT(sx.size(), m);
  ASSERT_GT(sy.size(), m);
  auto pixel = [](const platform::Frame& f, int px, int py) {
    return f.pixels.at(static_cast<std::size_t>(py) * static_cast<std::size_t>(f.width) +
                       static_cast<std::size_t>(px));
  };
  int dark = 0, newly_lit = 0;
  for (std::size_t i = 1; i <= m; ++i) {
    if (x[i] >= kBrk) continue;
    EXPECT_NEAR(sx[i], (x[i] - xmin) * scalex, 0.51) << i;
    EXPECT_NEAR(sy[i], scrh - (y[i] - ymin) * scaley, 0.51) << i;
    ASSERT_TRUE(sx[i] >= 0 && sx[i] < frame->width && sy[i] >= 0 && sy[i] < frame->height) << i;
    if (pixel(*frame, sx[i], sy[i]) == 0 && dark++ < 5)
      ADD_FAILURE() << "entry " << i << " at " << sx[i] << "," << sy[i] << " is not drawn";
    if (pixel(*old_frame, sx[i], sy[i]) == 0) ++newly_lit;
  }
  EXPECT_EQ(dark, 0);
  EXPECT_GT(newly_lit, 0) << "the final screen shows no point the old line did not";
}

// ---- Smoothing requested from the OPER menu ----

struct SmoothCase {
  const char* name;
  const char* start;
  const char* end;
  const char* factor;
  int kpts;    // INT(factor) + 2
  int growth;  // the sum of (n - 1) x (KPTS - 2) over the polylines of the range
};

void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

class OperSmooth : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(OperSmooth, FaireSmoothsTheRangeAndMainComesBackInTheOperMenu) {
  const SmoothCase& c = GetParam();
  const test::RunResult r = RunMain(Prepared(), TypedRange(c.start, c.end) + Factor(c.factor));
  ASSERT_TRUE(r.Has("asked") && r.Has("final")) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;

  // The prompts, on the menu line of S.
  EXPECT_EQ(r.At("start", 5, 68, 1), "\u25BA");
  EXPECT_EQ(r.At("start", 5, 70, 10), "START=    ");
  EXPECT_EQ(r.At("end", 5, 70, 11), "END =      ");
  EXPECT_EQ(r.At("asked", 5, 68, 12), "  FAC =     ");

  std::vector<Tone> faire_tones;
  const SharedBlock want = Expected({{std::stoi(c.start), std::stoi(c.end), c.kpts}}, &faire_tones);
  const json b = r.Block("final");
  EXPECT_EQ(want.M, static_cast<Single>(kDrawing.size()) + static_cast<Single>(c.growth));
  ExpectPointList(b, want);
  EXPECT_EQ(b["KPTS"], c.kpts);
  EXPECT_EQ(b["LASTSTART"], std::stoi(c.start));
  EXPECT_EQ(b["LASTEND"], std::stoi(c.end));
  ExpectInOperMenu(r, "final");

  ExpectFaireTonesNext(r, "asked", faire_tones);
  EXPECT_FALSE(Contains(HeardIn(r, "final"), kAlertTune));

  ExpectSmoothedLineOnScreen(r, "asked");
}

INSTANTIATE_TEST_SUITE_P(Requests, OperSmooth,
                         ::testing::Values(
                             // One polyline of five points.
                             SmoothCase{"InsideTheZigzag", "2", "6", "2.7", 4, (5 - 1) * 2},
                             // Both polylines and the break between them, one point per interval.
                             SmoothCase{"OverTheBreak", "1", "10", "1", 3,
                                        (6 - 1) * 1 + (3 - 1) * 1},
                             // 10 + 5 x 3198 = MAXPTS exactly.
                             SmoothCase{"LargestThatFits", "1", "6", "3198", 3200, 5 * 3198}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Requests the editor refuses ----

struct RefusedCase {
  const char* name;
  std::string keys;  // after the snap `start` at the range prompt
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class OperSmoothRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(OperSmoothRefused, ErrorTuneAndNothingChanged) {
  const RefusedCase& c = GetParam();
  const test::RunResult r = RunMain(Prepared(), "key F3\nkey S\nsnap start\n" + c.keys);
  ASSERT_TRUE(r.Has("start") && r.Has("final")) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;

  const auto before = HeardIn(r, "start");
  const auto heard = After(HeardIn(r, "final"), before.size());
  EXPECT_FALSE(Contains(before, kAlertTune));
  EXPECT_TRUE(Contains(heard, kAlertTune));
  EXPECT_FALSE(Contains(heard, "110")) << "FAIRE ran";

  std::vector<Tone> none;
  ExpectPointList(r.Block("final"), Expected({}, &none));
  ExpectInOperMenu(r, "final");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OperSmoothRefused,
    ::testing::Values(
        RefusedCase{"FactorBelowOne", "type 2\nkey Enter\ntype 6\nkey Enter\n" + Factor("0.5")},
        RefusedCase{"RangeOfTwoPoints", "type 4\nkey Enter\ntype 5\nkey Enter\n" + Factor("3")},
        // 10 + 5 x 3199 = MAXPTS + 5.
        RefusedCase{"BeyondMaxpts", "type 1\nkey Enter\ntype 6\nkey Enter\n" + Factor("3199")},
        // The range prompt itself refuses: nothing remembered yet.
        RefusedCase{"NothingRemembered", "key /\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The remembered range ----

struct RememberedCase {
  const char* name;
  json block;        // LASTSTART and LASTEND prepared
  std::string keys;  // up to the last factor prompt, snapped as `asked`
  std::string factor;
  std::vector<Pass> passes;
};

void PrintTo(const RememberedCase& c, std::ostream* os) { *os << c.name; }

class OperSmoothRemembered : public ::testing::TestWithParam<RememberedCase> {};

TEST_P(OperSmoothRemembered, SlashAtStartSmoothsTheRememberedRange) {
  const RememberedCase& c = GetParam();
  const test::RunResult r = RunMain(Prepared(c.block), c.keys + Factor(c.factor));
  ASSERT_TRUE(r.Has("asked") && r.Has("final")) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;

  // "/" shows the remembered pair with its tone and goes straight to the factor.
  EXPECT_EQ(r.At("asked", 5, 68, 12), "  FAC =     ");
  EXPECT_TRUE(Contains(HeardIn(r, "asked"), "300"));

  std::vector<Tone> faire_tones;
  const SharedBlock want = Expected(c.passes, &faire_tones);
  const json b = r.Block("final");
  ExpectPointList(b, want);
  // Remembered in order, whichever way it was kept.
  EXPECT_EQ(b["LASTSTART"], c.passes.back().istart);
  EXPECT_EQ(b["LASTEND"], c.passes.back().iend);
  ExpectInOperMenu(r, "final");
  // The last request's polyline: its two tones.
  ExpectFaireTonesNext(r, "asked",
                       {faire_tones.end() - std::min<std::ptrdiff_t>(2, std::ssize(faire_tones)),
                        faire_tones.end()});
}

const std::string kSlash = "key F3\nkey S\nkey /\nsnap asked\n";

INSTANTIATE_TEST_SUITE_P(
    Ranges, OperSmoothRemembered,
    ::testing::Values(
        RememberedCase{"KeptInOrder", {{"LASTSTART", 2}, {"LASTEND", 6}}, kSlash, "2", {{2, 6, 4}}},
        RememberedCase{
            "KeptReversed", {{"LASTSTART", 6}, {"LASTEND", 2}}, kSlash, "2", {{2, 6, 4}}},
        // The range typed for the first request survives the hand-over to FAIRE and back.
        RememberedCase{"FromThePreviousRequest",
                       json::object(),
                       TypedRange("2", "6") + Factor("1") + "key S\nkey /\nsnap asked\n",
                       "2",
                       {{2, 6, 3}, {2, 6, 4}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ds::faire_test
