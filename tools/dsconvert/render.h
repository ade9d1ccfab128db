// One drawing code for SVG, PDF and PNG: the figure's polylines in their pen colours on a
// page, built in memory so that the caller writes the file whole or not at all.
#pragma once

#include <cstdint>
#include <vector>

#include "figure.h"

namespace ds::convert {

enum class PictureFormat { kSvg, kPdf, kPng };

struct RenderOptions {
  PictureFormat format = PictureFormat::kPng;
  // PNG size in pixels. The page's x0..x1 lands on the centres of columns 0..width - 1
  // and y0..y1 on rows height - 1..0, as the virtual plotter draws its picture.
  int width_px = 528, height_px = 350;
  bool white = false;       // white paper instead of the screen's black
  bool show_travel = true;  // the figure's travel lines
};

std::vector<std::uint8_t> RenderPicture(const Figure& figure, const RenderOptions& options);

}  // namespace ds::convert
