// Headless runs of MAIN on a prepared point list, read back as a user would look: the
// list, the block fields and the pixels of the last snap "s". The block resumes a menu on
// limits 0..10 x 0..7.5 over the 526 x 348 drawing area: 52.6 and 46.4 pixels a unit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/png.h"
#include "shared/shared_block.h"
#include "support/headless_run.h"

namespace ds::test {

struct Pt {
  double x, y;
};

// A block resuming at resumesel with the list as its X and Y arrays (index 0 the sentinel
// break) and `more` merged over it.
inline nlohmann::json ListBlock(double resumesel, const std::vector<Pt>& entries,
                                nlohmann::json more = nlohmann::json::object()) {
  nlohmann::json x = nlohmann::json::array({kBrk}), y = nlohmann::json::array({kBrk});
  for (const Pt& p : entries) {
    x.push_back(p.x);
    y.push_back(p.y);
  }
  nlohmann::json j = {{"M", entries.size()}, {"X", x}, {"Y", y}};
  j.update(more);
  return ResumedBlock(resumesel, j);
}

// The pixel of a user point on this area, rounded as the editor rounds (half to even).
inline int Px(double x) { return static_cast<int>(std::nearbyint(static_cast<float>(x) * 52.6f)); }
inline int Py(double y) {
  return static_cast<int>(std::nearbyint(348 - static_cast<float>(y) * 46.4f));
}

class DrawingRun : public ::testing::Test {
 protected:
  // Runs the keys on the block; the run must reach the snap "s".
  void Run(const nlohmann::json& block, const std::string& keys) {
    r = RunMain(block, keys);
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    b = r.Block("s");
    frame = platform::ReadPng(r.out / "s.png");
    ASSERT_TRUE(frame.has_value());
  }
  int M() const { return b["M"].get<int>(); }
  Pt Entry(int k) const { return {b["X"][k].get<double>(), b["Y"][k].get<double>()}; }
  bool PlainBreak(int k) const { return Entry(k).x == kBrk && Entry(k).y == kBrk; }
  void ExpectPoint(int k, Pt want) const {
    EXPECT_FLOAT_EQ(static_cast<float>(Entry(k).x), static_cast<float>(want.x)) << "entry " << k;
    EXPECT_FLOAT_EQ(static_cast<float>(Entry(k).y), static_cast<float>(want.y)) << "entry " << k;
  }
  // The list is exactly these entries, 1 to M.
  void ExpectList(const std::vector<Pt>& want) const {
    ASSERT_EQ(M(), static_cast<int>(want.size()));
    for (std::size_t k = 0; k < want.size(); ++k) ExpectPoint(static_cast<int>(k) + 1, want[k]);
  }
  // How often the error tune sounded up to the snap.
  long ErrorTunes(const std::string& snap) const {
    const std::vector<std::string> tones = r.Tones(snap);
    return std::count_if(tones.begin(), tones.end(), [](const std::string& t) {
      return t.find("L6MSO0A+P10L2C+") != std::string::npos;
    });
  }
  int Pixel(int x, int y) const {
    return frame->pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
  }
  // The colour lit at or right beside a pixel (pixel rounding of the primitives), else 0.
  int Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (const int c = Pixel(x + dx, y + dy); c != 0) return c;
    return 0;
  }
  int Near(Pt p) const { return Near(Px(p.x), Py(p.y)); }
  // The colour of the midpoint of the segment between two user points.
  int Midway(Pt p, Pt q) const { return Near(Px((p.x + q.x) / 2), Py((p.y + q.y) / 2)); }

  RunResult r;
  nlohmann::json b;
  std::optional<platform::Frame> frame;
};

}  // namespace ds::test
