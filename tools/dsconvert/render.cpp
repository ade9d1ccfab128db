/*
 * Turns a figure into the bytes of a PNG, SVG or PDF picture. RenderPicture checks the page, sets
 * up a Mapping from drawing to surface coordinates for the chosen format, paints the background
 * and has DrawFigure stroke the lines through cairo, whose output Collect gathers in memory. An
 * SVG of a figure with layers goes to LayeredSvg instead, which writes the text itself. Both
 * drawing routes must be changed together to keep their pictures alike. Failures are thrown as
 * ConvertError.
 */
#include "render.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ds::convert {

namespace {

constexpr Rgb kTravelColour = {128, 128, 128};
constexpr double kPointsPerInch = 72;
// Without paper a PDF page is made this long on its longer side.
constexpr double kPdfSideIn = 10;

// Bits 4, 2 and 1 switch on red, green and blue at 0xAA, and bit 8 lifts all three by 0x55.
// Attribute 12 gives FF, 55, 55; the largest sum is 0xFF, so nothing overflows.
Rgb Ega(int attribute) {
  const std::uint8_t lo = (attribute & 8) ? 0x55 : 0;
  return {static_cast<std::uint8_t>(((attribute & 4) ? 0xAA : 0) + lo),
          static_cast<std::uint8_t>(((attribute & 2) ? 0xAA : 0) + lo),
          static_cast<std::uint8_t>(((attribute & 1) ? 0xAA : 0) + lo)};
}

// cairo calls this repeatedly with pieces of the output. The closure is the result vector, which
// must outlive all writing to the surface.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw ConvertError(std::string(what) + ": " + cairo_status_to_string(status));
}

// Drawing coordinates onto the surface's: a page rectangle stretched onto the surface,
// y turned the screen's way round.
struct Mapping {
  Rect page;
  double sx = 1, sy = 1, ox = 0, oy = 0, height = 0;
  double X(double x) const { return ox + (x - page.x0) * sx; }
  double Y(double y) const { return height - oy - (y - page.y0) * sy; }
};

void SetColour(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
}

// With pixels set, lines are drawn without smoothing and sizes are in whole pixels; otherwise
// dots, dashes and travel are sized from line_width.
void DrawFigure(cairo_t* cr, const Figure& f, const Mapping& map, double line_width, bool pixels,
                const RenderOptions& o) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (pixels) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (const Polyline& line : f.lines) {
    if (line.points.empty() || (line.travel && !o.show_travel)) continue;
    SetColour(cr, line.travel ? kTravelColour : PenColour(line.pen));
    // A single point has no length to stroke, so it is filled as a dot. In pixels, a point at 10.5
    // covers pixels 9 to 11 each way.
    if (line.points.size() == 1) {
      const double x = map.X(line.points[0].x), y = map.Y(line.points[0].y);
      if (pixels) {
        cairo_rectangle(cr, std::floor(x) - 1, std::floor(y) - 1, 3, 3);
      } else {
        cairo_arc(cr, x, y, line_width * 1.5, 0, 6.283185307179586);
      }
      cairo_fill(cr);
      continue;
    }
    if (line.travel) {
      const double dash = pixels ? 3 : line_width * 4;
      // A single dash value makes the gaps as long as the dashes.
      cairo_set_dash(cr, &dash, 1, 0);
      cairo_set_line_width(cr, pixels ? 1 : line_width / 2);
    } else {
      // Dashes stay set on the context, so a drawn line after a travel line has to clear them.
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, line_width);
    }
    cairo_move_to(cr, map.X(line.points[0].x), map.Y(line.points[0].y));
    for (std::size_t i = 1; i < line.points.size(); ++i)
      cairo_line_to(cr, map.X(line.points[i].x), map.Y(line.points[i].y));
    cairo_stroke(cr);
  }
}

// The shortest text that reads back as the same double.
std::string Number(double v) {
  char buf[32];
  // to_chars ignores the locale, so the decimal sign is a point, as SVG needs.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string Hex(const Rgb& c) {
  static const char* digits = "0123456789abcdef";
  std::string s = "#";
  // High half of each byte first: 255, 85, 85 becomes "#ff5555".
  for (std::uint8_t v : c) s += digits[v >> 4], s += digits[v & 15];
  return s;
}

// Escapes what would break a double-quoted attribute; other bytes pass unchanged.
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A layer's name as an XML id: letters, digits, '_', '-' and '.' kept, others '_', a
// leading '_' when it would not begin with a letter, and a number to make it unique.
std::string XmlId(const std::string& name, std::set<std::string>& taken) {
  std::string id;
  for (char c : name) {
    const bool keep =
        std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    // Works byte by byte, so a letter outside ASCII becomes one '_' for each of its UTF-8 bytes.
    id += keep && static_cast<unsigned char>(c) < 128 ? c : '_';
  }
  if (id.empty() || !std::isalpha(static_cast<unsigned char>(id[0]))) id.insert(0, "_");
  std::string unique = id;
  // "Wall 1" and "Wall/1" both reduce to "Wall_1"; the second becomes "Wall_1-2". The label in the
  // file still shows the real name.
  for (int n = 2; taken.count(unique) > 0; ++n) unique = id + "-" + std::to_string(n);
  taken.insert(unique);
  return unique;
}

// cairo's SVG surface cannot name a group, so a drawing with layers is written here: the
// same page, lines and dots as DrawFigure draws, each layer's figures in a group whose id
// and Inkscape label are the layer's name, the layers in the order they first appear.
std::vector<std::uint8_t> LayeredSvg(const Figure& f, const Mapping& map, double w, double h,
                                     bool inches, double line_width, const RenderOptions& o) {
  // The unit stands on width and height only. The viewBox uses the same numbers, so with paper one
  // user unit is an inch.
  const std::string unit = inches ? "in" : "";
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" width=\"" +
      Number(w) + unit + "\" height=\"" + Number(h) + unit + "\" viewBox=\"0 0 " + Number(w) + " " +
      Number(h) + "\">\n";
  svg += "<rect width=\"" + Number(w) + "\" height=\"" + Number(h) + "\" fill=\"" +
         (o.white ? "#ffffff" : "#000000") + "\"/>\n";
  // The map sorts its keys, so the order of first appearance is kept separately.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const Polyline*>> by_layer;
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    // Lines are matched to layer names by index; those past the end of f.layers share the empty
    // name.
    const std::string& layer = i < f.layers.size() ? f.layers[i] : std::string();
    if (by_layer.count(layer) == 0) order.push_back(layer);
    by_layer[layer].push_back(&f.lines[i]);
  }
  std::set<std::string> ids;
  for (const std::string& layer : order) {
    svg += "<g id=\"" + XmlId(layer, ids) + "\" inkscape:groupmode=\"layer\" inkscape:label=\"" +
           XmlText(layer) +
           "\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const Polyline* line : by_layer[layer]) {
      if (line->points.empty() || (line->travel && !o.show_travel)) continue;
      const std::string colour = Hex(line->travel ? kTravelColour : PenColour(line->pen));
      if (line->points.size() == 1) {
        // The fill given here overrides the group's fill of none.
        svg += "<circle cx=\"" + Number(map.X(line->points[0].x)) + "\" cy=\"" +
               Number(map.Y(line->points[0].y)) + "\" r=\"" + Number(line_width * 1.5) +
               "\" fill=\"" + colour + "\"/>\n";
        continue;
      }
      svg += "<path d=\"";
      for (std::size_t i = 0; i < line->points.size(); ++i)
        svg += (i == 0 ? "M" : " L") + Number(map.X(line->points[i].x)) + " " +
               Number(map.Y(line->points[i].y));
      svg += "\" stroke=\"" + colour + "\" stroke-width=\"" +
             Number(line->travel ? line_width / 2 : line_width) + "\"";
      if (line->travel) svg += " stroke-dasharray=\"" + Number(line_width * 4) + "\"";
      svg += "/>\n";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return {svg.begin(), svg.end()};
}

void Paint(cairo_t* cr, const RenderOptions& o) {
  if (o.white) {
    cairo_set_source_rgb(cr, 1, 1, 1);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_paint(cr);
}

}  // namespace

Rgb PenColour(int pen) {
  int attribute = pen & 15;
  // Multiples of 16 would come out black, so they take 15, white. Pen 17 wraps round to 1.
  if (attribute == 0) attribute = 15;
  return Ega(attribute);
}

std::vector<std::uint8_t> RenderPicture(const Figure& f, const RenderOptions& o) {
  // The negated tests refuse NaN as well; both sizes are divisors below.
  if (!(f.page.width() > 0) || !(f.page.height() > 0))
    throw ConvertError("the page (the limits) has no width or no height");
  std::vector<std::uint8_t> bytes;
  Mapping map;
  map.page = f.page;
  if (o.format == PictureFormat::kPng) {
    // At least 2, because the scale uses the size less one and would be 0 for a single pixel.
    if (o.width_px < 2 || o.height_px < 2 || o.width_px > 20000 || o.height_px > 20000)
      throw ConvertError("the picture size must lie between 2 and 20000 pixels a side");
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, o.width_px, o.height_px));
    Check(cairo_surface_status(s.get()), "picture");
    Context cr(cairo_create(s.get()));
    // Pixel centres: the page's edges land on the middle of the outer pixels.
    map.sx = (o.width_px - 1) / f.page.width();
    map.sy = (o.height_px - 1) / f.page.height();
    map.ox = 0.5;
    map.oy = -0.5;
    map.height = o.height_px - 1;
    Paint(cr.get(), o);
    DrawFigure(cr.get(), f, map, 1, true, o);
    Check(cairo_status(cr.get()), "drawing");
    cr.reset();
    Check(cairo_surface_write_to_png_stream(s.get(), Collect, &bytes), "PNG");
    return bytes;
  }
  // Vector pages: the paper when there is one, else the page in drawing units (SVG) or
  // a page of kPdfSideIn on its longer side (PDF, which has no user units).
  double w = f.page.width(), h = f.page.height();
  // Both sides must be positive, or the paper is ignored.
  const bool paper = f.paper_in.has_value() && f.paper_in->x > 0 && f.paper_in->y > 0;
  if (paper) {
    w = f.paper_in->x;
    h = f.paper_in->y;
  }
  Surface s;
  if (o.format == PictureFormat::kSvg && !f.layers.empty()) {
    map.sx = w / f.page.width();
    map.sy = h / f.page.height();
    map.height = h;
    return LayeredSvg(f, map, w, h, paper, std::max(w, h) / 1000, o);
  }
  if (o.format == PictureFormat::kSvg) {
    s.reset(cairo_svg_surface_create_for_stream(Collect, &bytes, w, h));
    Check(cairo_surface_status(s.get()), "SVG");
    cairo_svg_surface_set_document_unit(s.get(), paper ? CAIRO_SVG_UNIT_IN : CAIRO_SVG_UNIT_USER);
  } else {
    // Points per unit of w and h. Paper of 11 by 8.5 inches becomes 792 by 612 points; a bare page
    // of 400 by 300 is scaled by 1.8 to 720 by 540.
    const double k = paper ? kPointsPerInch : kPdfSideIn * kPointsPerInch / std::max(w, h);
    w *= k;
    h *= k;
    s.reset(cairo_pdf_surface_create_for_stream(Collect, &bytes, w, h));
    Check(cairo_surface_status(s.get()), "PDF");
  }
  // Worked out after w and h have been scaled for PDF, so one mapping serves both formats.
  map.sx = w / f.page.width();
  map.sy = h / f.page.height();
  map.height = h;
  Context cr(cairo_create(s.get()));
  Paint(cr.get(), o);
  // Lines are a thousandth of the longer side wide, as in the layered SVG.
  DrawFigure(cr.get(), f, map, std::max(w, h) / 1000, false, o);
  Check(cairo_status(cr.get()), "drawing");
  cr.reset();
  // The end of the document is written only on finishing, so this has to come before bytes is
  // returned, and the status is checked again for errors in that last output.
  cairo_surface_finish(s.get());
  Check(cairo_surface_status(s.get()), o.format == PictureFormat::kSvg ? "SVG" : "PDF");
  return bytes;
}

}  // namespace ds::convert
