// libFuzzer entry for the plot interpreter (HPGL and DMPL) and the preview built on it: any
// bytes give the same moves whether fed whole or in two pieces, and a preview that stands,
// whose strokes reordered for less travel are as many pen-down segments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plot_preview.h"
#include "plot_reorder.h"
#include "plotter_model.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Pen-down segments, a dot counted as one.
std::size_t Segments(const ds::convert::Figure& f) {
  std::size_t n = 0;
  for (const ds::convert::Polyline& line : f.lines)
    if (!line.travel && !line.points.empty()) n += std::max<std::size_t>(line.points.size() - 1, 1);
  return n;
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void Interpret(std::string_view bytes, vplot::Language lang) {
  vplot::Interpreter whole(lang);
  whole.Feed(bytes);
  whole.Finish();
  vplot::Interpreter split(lang);
  const std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % bytes.size();
  split.Feed(bytes.substr(0, cut));
  split.Feed(bytes.substr(cut));
  split.Finish();
  Check(whole.moves().size() == split.moves().size());
  for (std::size_t i = 0; i < whole.moves().size(); ++i) {
    const vplot::Move& a = whole.moves()[i];
    const vplot::Move& b = split.moves()[i];
    Check(a.pen == b.pen && a.down == b.down && Same(a.x1, b.x1) && Same(a.y1, b.y1) &&
          Same(a.x2, b.x2) && Same(a.y2, b.y2));
  }
  Check(whole.strokes().size() == split.strokes().size());
  Check(whole.pen_changes() == split.pen_changes());
  Check(whole.unknown() == split.unknown());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Interpret(bytes, vplot::Language::kHpgl);
  Interpret(bytes, vplot::Language::kDmpl);
  ds::convert::PreviewOptions o;
  o.lang = ds::convert::GuessLanguage(bytes);
  try {
    const ds::convert::Preview p = ds::convert::PreviewStream(bytes, o);
    (void)ds::convert::StatsText(p.stats);
    const ds::convert::Point start =
        p.figure.lines.empty() ? ds::convert::Point{} : p.figure.lines.front().points.front();
    Check(Segments(ds::convert::ReorderFigure(p.figure, start, true).figure) == Segments(p.figure));
  } catch (const ds::convert::ConvertError&) {
    // A refusal is an answer.
  }
  return 0;
}
