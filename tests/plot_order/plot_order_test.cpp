// The stroke order: what each pen draws is kept, the travel is no longer than plain
// nearest neighbour's (a separate quadratic scan here), and strokes whose ends meet are
// drawn as one.
#include "plot_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plot_order_oracle.h"

namespace plot_order {
namespace {

using test::PlainNearestNeighbour;
using test::Scattered;
using test::Segments;

struct Drawing {
  std::string name;
  std::vector<Stroke> strokes;
  Point start;
};

std::vector<Drawing> Drawings() {
  std::mt19937 rng(29);
  std::vector<Drawing> d;
  d.push_back({"nothing", {}, {0, 0}});
  d.push_back({"only empty strokes", {{1, {}}, {2, {}}}, {0, 0}});
  d.push_back({"one dot", {{3, {{5, 5}}}}, {1, 1}});
  d.push_back({"scattered, one pen", Scattered(rng, 60, 5, 1, 10000), {0, 0}});
  d.push_back({"scattered, four pens", Scattered(rng, 200, 6, 4, 10000), {500, 9000}});
  d.push_back({"start far outside", Scattered(rng, 50, 3, 2, 1000), {-1e6, 3e5}});
  {
    // A grid of lines cut into unit pieces, listed out of order, many ending together.
    std::vector<Stroke> s;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        s.push_back({1, {{x * 10.0, y * 10.0}, {x * 10.0 + 10, y * 10.0}}});
        s.push_back({1, {{x * 10.0, y * 10.0 + 10}, {x * 10.0, y * 10.0}}});
      }
    std::shuffle(s.begin(), s.end(), rng);
    d.push_back({"shared ends, shuffled", s, {0, 0}});
  }
  {
    // Dots, empties and duplicate points mixed with lines over three pens.
    std::vector<Stroke> s = Scattered(rng, 40, 2, 3, 500);
    std::uniform_int_distribution<int> coord(0, 500);
    for (int i = 0; i < 40; ++i) {
      s.push_back({1 + i % 3, {{double(coord(rng)), double(coord(rng))}}});
      if (i % 7 == 0) s.push_back({2, {}});
      if (i % 5 == 0) s.push_back({3, {{10, 10}, {10, 10}, {20, 10}}});
    }
    std::shuffle(s.begin(), s.end(), rng);
    d.push_back({"dots, empties, repeats", s, {250, 250}});
  }
  {
    // Every end on one spot, and every point on one line: the index's degenerate shapes.
    std::vector<Stroke> star, line;
    for (int i = 0; i < 30; ++i) {
      star.push_back({1, {{0, 0}, {std::cos(i * 0.2) * 100, std::sin(i * 0.2) * 100}, {0, 0}}});
      line.push_back({1 + i % 2, {{i * 7.0, 3}, {i * 7.0 + 3, 3}}});
    }
    std::shuffle(line.begin(), line.end(), rng);
    d.push_back({"all ends on one spot", star, {0, 0}});
    d.push_back({"all on one line", line, {1000, 3}});
  }
  {
    // Many more strokes than points each: the grid rebuilt as it empties.
    d.push_back({"4000 dots and pairs", Scattered(rng, 4000, 1, 2, 100000), {0, 0}});
    std::vector<Stroke> pairs = Scattered(rng, 3000, 2, 1, 1e7);
    d.back().strokes.insert(d.back().strokes.end(), pairs.begin(), pairs.end());
  }
  {
    // A pen for every stroke: each drawn in turn, turned round where that is nearer.
    std::vector<Stroke> s = Scattered(rng, 2000, 2, 1, 10000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i].pen = static_cast<int>(i) + 1;
    d.push_back({"a pen for every stroke", s, {0, 0}});
  }
  d.push_back({"32,000 points in 400 polylines", Scattered(rng, 400, 80, 3, 10160), {0, 0}});
  return d;
}

double PenChanges(const std::vector<Stroke>& s) {
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += s[i].pen != s[i - 1].pen;
  return n;
}

TEST(PlotOrder, KeepsWhatEachPenDrawsAndTravelsNoFurtherThanNearestNeighbour) {
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.name);
    std::vector<Stroke> s = d.strokes;
    const Travel t = Optimize(s, d.start);
    EXPECT_EQ(Segments(s), Segments(d.strokes));
    EXPECT_DOUBLE_EQ(t.before, PenUpTravel(d.strokes, d.start));
    EXPECT_NEAR(t.after, PenUpTravel(s, d.start), 1e-9 * (1 + t.after));
    const std::vector<Stroke> nn = PlainNearestNeighbour(d.strokes, d.start);
    const double nn_travel = PenUpTravel(nn, d.start);
    EXPECT_LE(t.after, nn_travel * (1 + 1e-12) + 1e-9);
    EXPECT_LE(t.after, t.before * (1 + 1e-12) + 1e-9);
    for (const Stroke& k : s) EXPECT_FALSE(k.points.empty());
    // The pens are not taken up more often than in the order each first draws.
    std::vector<int> firsts;
    for (const Stroke& k : d.strokes)
      if (!k.points.empty() && std::find(firsts.begin(), firsts.end(), k.pen) == firsts.end())
        firsts.push_back(k.pen);
    EXPECT_LE(PenChanges(s), std::max<double>(0, static_cast<double>(firsts.size()) - 1));
  }
}

// Without a reversal or the 2-opt pass the order is nearest neighbour's itself.
TEST(PlotOrder, NearestNeighbourMatchesThePlainScan) {
  Options plain;
  plain.two_opt_passes = 0;
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.name);
    std::vector<Stroke> s = d.strokes;
    const Travel t = Optimize(s, d.start, plain);
    std::vector<Stroke> nn = PlainNearestNeighbour(d.strokes, d.start);
    JoinStrokes(nn);
    const std::vector<Stroke> listed = [&] {
      std::vector<Stroke> l = d.strokes;
      JoinStrokes(l);
      return l;
    }();
    // The list order is kept when it is shorter; otherwise the order is the scan's.
    if (t.after < PenUpTravel(nn, d.start)) {
      EXPECT_DOUBLE_EQ(t.after, PenUpTravel(listed, d.start));
      continue;
    }
    ASSERT_EQ(s.size(), nn.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].pen, nn[i].pen) << i;
      ASSERT_EQ(s[i].points.size(), nn[i].points.size()) << i;
      EXPECT_EQ(s[i].points.front().x, nn[i].points.front().x) << i;
      EXPECT_EQ(s[i].points.front().y, nn[i].points.front().y) << i;
    }
  }
}

TEST(PlotOrder, TwoOptShortensWhatNearestNeighbourLeaves) {
  std::mt19937 rng(7);
  std::vector<Stroke> s = Scattered(rng, 400, 80, 1, 10160);
  const std::vector<Stroke> nn = PlainNearestNeighbour(s, {0, 0});
  const Travel t = Optimize(s, {0, 0});
  EXPECT_LT(t.after, PenUpTravel(nn, {0, 0}) * 0.9);
  EXPECT_LT(t.after, t.before / 3);
}

TEST(PlotOrder, JoinsStrokesWhoseEndsMeet) {
  struct Case {
    std::string name;
    std::vector<Stroke> in;
    std::vector<std::size_t> sizes;  // points of each stroke after
  };
  const std::vector<Case> cases = {
      {"a chain given backwards",
       {{1, {{20, 0}, {30, 0}}}, {1, {{10, 0}, {20, 0}}}, {1, {{0, 0}, {10, 0}}}},
       {4}},
      {"a chain whose middle runs the other way",
       {{1, {{0, 0}, {10, 0}}}, {1, {{20, 0}, {10, 0}}}, {1, {{20, 0}, {30, 5}}}},
       {4}},
      {"ends that meet in two pens stay apart",
       {{1, {{0, 0}, {10, 0}}}, {2, {{10, 0}, {20, 0}}}},
       {2, 2}},
      {"a dot on an end stays a dot", {{1, {{0, 0}, {10, 0}}}, {1, {{10, 0}}}}, {2, 1}},
      {"ends a unit apart stay apart", {{1, {{0, 0}, {10, 0}}}, {1, {{11, 0}, {20, 0}}}}, {2, 2}},
      {"a closed square in four sides",
       {{1, {{0, 0}, {10, 0}}},
        {1, {{10, 10}, {0, 10}}},
        {1, {{10, 0}, {10, 10}}},
        {1, {{0, 0}, {0, 10}}}},
       {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Stroke> s = c.in;
    const Travel t = Optimize(s, {0, 0});
    std::vector<std::size_t> sizes;
    for (const Stroke& k : s) sizes.push_back(k.points.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(Segments(s), Segments(c.in));
    EXPECT_LE(t.after, t.before);
  }
}

TEST(PlotOrder, JoinsWithinTheToleranceOnTheFirstStrokesEnd) {
  std::vector<Stroke> s = {{1, {{0, 0}, {10, 0}}}, {1, {{10.0000001, 0}, {20, 0}}}};
  Options o;
  o.join_tolerance = 1e-6;
  Optimize(s, {0, 0}, o);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].points.size(), 3u);
  EXPECT_EQ(s[0].points[1].x, 10);
}

TEST(PlotOrder, KeepsTheListOrderWhenItIsAlreadyShorter) {
  // From 0 nearest neighbour goes to 1, back to -2, then out to 4: 10 where the list
  // order travels 8.
  const std::vector<Stroke> listed = {{1, {{-2, 0}}}, {1, {{1, 0}}}, {1, {{4, 0}}}};
  Options no_two_opt;
  no_two_opt.two_opt_passes = 0;
  std::vector<Stroke> s = listed;
  const Travel t = Optimize(s, {0, 0}, no_two_opt);
  EXPECT_DOUBLE_EQ(PenUpTravel(PlainNearestNeighbour(listed, {0, 0}), {0, 0}), 10);
  EXPECT_DOUBLE_EQ(t.before, 8);
  EXPECT_DOUBLE_EQ(t.after, 8);
  EXPECT_EQ(s[0].points[0].x, -2);
  // 2-opt finds the list's order itself.
  s = listed;
  EXPECT_DOUBLE_EQ(Optimize(s, {0, 0}).after, 8);
}

// Each stroke as text, the way round that reads first: the strokes drawn, whatever the
// order and direction, for points that cannot be sorted as numbers.
std::vector<std::string> StrokeTexts(const std::vector<Stroke>& strokes) {
  std::vector<std::string> out;
  for (const Stroke& s : strokes) {
    std::string forward = std::to_string(s.pen), backward = forward;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      const Point a = s.points[i], b = s.points[s.points.size() - 1 - i];
      forward += " " + std::to_string(a.x) + "," + std::to_string(a.y);
      backward += " " + std::to_string(b.x) + "," + std::to_string(b.y);
    }
    out.push_back(std::min(forward, backward));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PlotOrder, PointsBeyondAnyPaperOrNotNumbersAtAllAreDrawnAsTheyAre) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937 rng(11);
  std::vector<Stroke> s = Scattered(rng, 300, 3, 2, 1000);
  const std::vector<Point> odd = {{nan, 1},   {2, nan},    {inf, 0},       {-inf, inf},
                                  {1e200, 3}, {4, -1e300}, {1e151, 1e151}, {-1e308, 1e308}};
  for (std::size_t i = 0; i < odd.size(); ++i) {
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(i * 30), {1, {odd[i]}});
    s.push_back({2, {{double(i), 5000}, odd[i]}});
  }
  for (const Point start : {Point{0, 0}, Point{nan, nan}, Point{1e300, -1e300}, Point{inf, 1}}) {
    std::vector<Stroke> ordered = s;
    Optimize(ordered, start);
    EXPECT_EQ(StrokeTexts(ordered), StrokeTexts(s));
  }
  // Nothing but such points.
  std::vector<Stroke> all_odd;
  for (int k = 0; k < 200; ++k) all_odd.push_back({1, {odd[k % odd.size()], {double(k), nan}}});
  std::vector<Stroke> ordered = all_odd;
  Optimize(ordered, {0, 0});
  EXPECT_EQ(StrokeTexts(ordered), StrokeTexts(all_odd));
}

TEST(PlotOrder, PenUpTravelCountsFromTheStartAndPassesOverEmptyStrokes) {
  const std::vector<Stroke> s = {{1, {{3, 4}, {3, 10}}}, {2, {}}, {1, {{3, 10}}}, {1, {{6, 14}}}};
  EXPECT_DOUBLE_EQ(PenUpTravel(s, {0, 0}), 5 + 0 + 5);
  EXPECT_DOUBLE_EQ(PenUpTravel({}, {7, 7}), 0);
}

}  // namespace
}  // namespace plot_order
