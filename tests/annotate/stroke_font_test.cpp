/*
 * Checks how text becomes strokes and how strokes become list records. LayOutText is compared with
 * coordinates worked out from the glyph of one letter, then with its own results under other
 * alignments, faces and characters, while TextWidth gives the advance that alignment relies on.
 * The last test hands plain strokes to StoredPoints and StrokeRecords, whose counts must agree
 * because callers use the first to foresee the space the second takes.
 */
#include "fonts/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotate/session.h"

namespace ds::fonts {
namespace {

constexpr double kEps = 1e-9;

// Both sizes are asserted before the points are read, so a missing stroke or point fails here
// instead of being read past the end.
void ExpectStrokes(const std::vector<Polyline>& got, const std::vector<Polyline>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size()) << "stroke " << i;
    for (std::size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_NEAR(got[i][k].x, want[i][k].x, kEps) << "stroke " << i << " point " << k;
      EXPECT_NEAR(got[i][k].y, want[i][k].y, kEps) << "stroke " << i << " point " << k;
    }
  }
}

// The simplex "A": apex at (0, -12), feet at (-8, 9) and (8, 9), the bar at y 2 from -5 to
// 5, bearings -9 and 9. At capital height 2.1 one glyph unit is 0.1.
TEST(StrokeFont, SimplexCapitalAAtAHeight) {
  // The capital is 21 units tall, from -12 to 9. The left bearing of -9 lies on the anchor and y
  // is turned upwards, so the apex comes to 10 + 9 * 0.1 = 10.9 and 20 + 21 * 0.1 = 22.1. The
  // width is the 18 units between the bearings.
  TextStyle s;
  s.height = 2.1;
  ExpectStrokes(
      LayOutText("A", {10, 20}, s),
      {{{10.9, 22.1}, {10.1, 20}}, {{10.9, 22.1}, {11.7, 20}}, {{10.4, 20.7}, {11.4, 20.7}}});
  EXPECT_NEAR(TextWidth("A", s), 1.8, kEps);
}

TEST(StrokeFont, AngleTurnsAboutTheAnchor) {
  // The apex lies 0.9 along and 2.1 up from the anchor. Turned by 90 degrees this is (-2.1, 0.9),
  // which gives (7.9, 20.9).
  TextStyle s;
  s.height = 2.1;
  s.angle = 90;
  // (along, up) becomes (-up, along) from the anchor.
  ExpectStrokes(LayOutText("A", {10, 20}, s),
                {{{7.9, 20.9}, {10, 20.1}}, {{7.9, 20.9}, {10, 21.7}}, {{9.3, 20.4}, {9.3, 21.4}}});
}

TEST(StrokeFont, SlantLeansByTheHeightAndWidthStretches) {
  TextStyle s;
  s.height = 2.1;
  s.slant = 45;
  s.width = 2;
  const auto a = LayOutText("A", {0, 0}, s);
  // The apex, 2.1 up, leans 2.1 to the right; widths double.
  EXPECT_NEAR(a[0][0].x, 1.8 + 2.1, kEps);
  EXPECT_NEAR(a[0][0].y, 2.1, kEps);
  // The foot stands on the baseline, where the slant moves nothing: one unit of 0.1, doubled.
  EXPECT_NEAR(a[0][1].x, 0.2, kEps);
  // The slant does not count towards the width: 1.8 doubled is 3.6, although the apex leans beyond
  // that.
  EXPECT_NEAR(TextWidth("A", s), 3.6, kEps);
}

struct AlignCase {
  const char* name;
  Align align;
  double angle;
  double dx, dy;  // the first point's shift from the left-aligned text
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, ShiftsAlongTheBaseline) {
  const AlignCase& c = GetParam();
  TextStyle s;
  s.height = 2.1;
  s.angle = c.angle;
  // Both layouts use the same angle, so the difference between them is the shift of the alignment
  // alone, equal for each point.
  const auto left = LayOutText("AA", {5, 5}, s);
  s.align = c.align;
  const auto got = LayOutText("AA", {5, 5}, s);
  ASSERT_EQ(got.size(), left.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < got[i].size(); ++k) {
      EXPECT_NEAR(got[i][k].x - left[i][k].x, c.dx, kEps);
      EXPECT_NEAR(got[i][k].y - left[i][k].y, c.dy, kEps);
    }
}

// "AA" is 3.6 wide at this height.
INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"Left", Align::kLeft, 0, 0, 0},
                                           AlignCase{"Centre", Align::kCentre, 0, -1.8, 0},
                                           AlignCase{"Right", Align::kRight, 0, -3.6, 0},
                                           AlignCase{"RightUpwards", Align::kRight, 90, 0, -3.6},
                                           AlignCase{"CentreDownwards", Align::kCentre, -90, 0,
                                                     1.8}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Runs from 33 to 126, which leaves out the blank: it draws no stroke but must still have a width,
// or words would run together.
TEST(StrokeFont, EveryFaceLettersEveryPrintableCharacter) {
  for (Face f : {Face::kSimplex, Face::kDuplex, Face::kScript}) {
    TextStyle s;
    s.face = f;
    for (int c = 33; c <= 126; ++c) {
      const std::string t(1, static_cast<char>(c));
      const auto strokes = LayOutText(t, {0, 0}, s);
      EXPECT_FALSE(strokes.empty()) << FaceName(f) << " '" << t << "'";
      for (const Polyline& p : strokes) EXPECT_GE(p.size(), 2u);
      EXPECT_GT(TextWidth(t, s), 0) << FaceName(f) << " '" << t << "'";
    }
    EXPECT_TRUE(LayOutText(" ", {0, 0}, s).empty());
    EXPECT_GT(TextWidth(" ", s), 0);
  }
}

TEST(StrokeFont, FacesDiffer) {
  TextStyle s;
  const auto simplex = LayOutText("A", {0, 0}, s);
  s.face = Face::kDuplex;
  const auto duplex = LayOutText("A", {0, 0}, s);
  s.face = Face::kScript;
  const auto script = LayOutText("A", {0, 0}, s);
  EXPECT_GT(duplex.size(), simplex.size());  // the duplex draws its strokes twice
  EXPECT_NE(script, simplex);
}

// The second character has its high bit set and is negative where char is signed, so it must not
// be used as a glyph index as it stands.
TEST(StrokeFont, UnprintableCharactersDrawAsAQuestionMark) {
  TextStyle s;
  EXPECT_EQ(LayOutText("\x07", {1, 1}, s), LayOutText("?", {1, 1}, s));
  EXPECT_EQ(LayOutText("\xe9", {1, 1}, s), LayOutText("?", {1, 1}, s));
}

// Small and capital letters are both accepted, an unknown one gives no value, and each face is
// found again from its own letter.
TEST(StrokeFont, LettersOfTheAnswers) {
  EXPECT_EQ(FaceFromLetter('d'), Face::kDuplex);
  EXPECT_EQ(FaceFromLetter('C'), Face::kScript);
  EXPECT_EQ(FaceFromLetter('X'), std::nullopt);
  EXPECT_EQ(AlignFromLetter('r'), Align::kRight);
  EXPECT_EQ(AlignFromLetter('Q'), std::nullopt);
  for (Face f : {Face::kSimplex, Face::kDuplex, Face::kScript})
    EXPECT_EQ(FaceFromLetter(FaceLetter(f)), f);
}

// Two strokes of two and three points need 2 + 3 points and two breaks, seven records. The pen is
// added to the break in X (999990 + 3) and the line type to the break in Y (999990 + 2).
TEST(StrokeRecords, ABreakWithPenAndTypeBeforeEachStroke) {
  const std::vector<Polyline> strokes{{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}};
  EXPECT_EQ(StoredPoints(strokes), 7u);
  const annotate::Appended a = annotate::StrokeRecords(strokes, 999990, 3, 2);
  const std::vector<Single> x{999993, 1, 3, 999993, 5, 7, 9};
  const std::vector<Single> y{999992, 2, 4, 999992, 6, 8, 10};
  EXPECT_EQ(a.x, x);
  EXPECT_EQ(a.y, y);
}

}  // namespace
}  // namespace ds::fonts
