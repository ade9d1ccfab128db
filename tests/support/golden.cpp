/*
 * Checks a frame against its reference PNG and collects every difference found as text in one
 * stream; an empty stream is the pass. The size is compared first, because the pixel loop uses one
 * index for both pictures. Pixels are compared by attribute and the palette afterwards, so a
 * changed colour is reported apart from a changed drawing.
 */
#include "support/golden.h"

#include <array>
#include <sstream>

#include "platform/png.h"

namespace ds::test {

namespace {

// menu.png becomes menu-ACTUAL.png in the same folder.
std::filesystem::path ActualPath(const std::filesystem::path& reference) {
  auto actual = reference;
  actual.replace_filename(reference.stem().string() + "-ACTUAL.png");
  return actual;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const platform::Frame& frame,
                                         const std::filesystem::path& reference) {
  const auto expected = platform::ReadPng(reference);
  if (!expected) {
    std::filesystem::create_directories(reference.parent_path());
    platform::WritePng(reference, frame);
    return ::testing::AssertionFailure()
           << "no reference picture; wrote " << reference << " - check it and commit it";
  }
  std::ostringstream why;
  if (expected->width != frame.width || expected->height != frame.height) {
    why << "size " << frame.width << "x" << frame.height << ", reference " << expected->width << "x"
        << expected->height;
  } else {
    // Marks the attributes the frame really draws with, so a palette entry that no pixel shows may
    // differ without failing the check.
    std::array<bool, 16> used{};
    long differing = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      if (frame.pixels[i] < used.size()) used[frame.pixels[i]] = true;
      if (frame.pixels[i] != expected->pixels[i]) {
        // Only the first differing pixel is described; the rest are just counted. In a 640 wide
        // frame index 1285 is reported as (5, 2).
        if (differing == 0) {
          why << "first difference at (" << i % frame.width << ", " << i / frame.width
              << "): attribute " << int{frame.pixels[i]} << ", reference "
              << int{expected->pixels[i]} << "; ";
        }
        ++differing;
      }
    }
    if (differing > 0) why << differing << " pixels differ; ";
    for (std::size_t a = 0; a < used.size(); ++a) {
      if (used[a] && !(frame.colours[a] == expected->colours[a])) {
        why << "attribute " << a << " shows another colour; ";
      }
    }
  }
  if (why.str().empty()) {
    // A pass clears the picture left by an earlier failure. The error code keeps a failed removal
    // from throwing.
    std::error_code ignored;
    std::filesystem::remove(ActualPath(reference), ignored);
    return ::testing::AssertionSuccess();
  }
  platform::WritePng(ActualPath(reference), frame);
  return ::testing::AssertionFailure()
         << reference << ": " << why.str() << "wrote " << ActualPath(reference);
}

}  // namespace ds::test
