/*
 * Turns one drawing or plot file into another form, with the route picked from the two file names'
 * extensions. Convert checks the pair of formats first, then reads IN into a Figure (or, for a
 * plot file bound for G-code, into strokes) and builds the output as bytes in memory. The bytes
 * replace OUT in one last step, so a failure before it leaves OUT as it was. A layered output goes
 * another way: WriteLayered writes its own files and Convert returns early. ProfileOf fills in
 * resolution, frame and capacity where the options give none, and doubts about the input go
 * through Warn, which either collects them or ends the conversion.
 */
#include "convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "bender/bender.h"
#include "dxf_io.h"
#include "gcode.h"
#include "layer/layer.h"
#include "output/layer_dir.h"
#include "platform/host_files.h"
#include "plot_preview.h"
#include "plot_reorder.h"
#include "point_data.h"
#include "render.h"
#include "shared/block_file.h"

namespace ds::convert {

namespace fs = std::filesystem;

namespace {

constexpr double kDefaultSpeedCmS = 38.1;  // 15 inches a second, a usual pen plotter's

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for a negative char, which bytes above
  // 127 are where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The file in folder whose name is name without regard to case (name itself if none).
fs::path HostFileNamed(const fs::path& folder, const std::string& name) {
  // With ec, a folder that cannot be opened yields no entries instead of an exception, and the
  // search falls through to the plain joined path.
  std::error_code ec;
  // A directory file given as a bare name has an empty parent path, which cannot be listed, so "."
  // stands in for it.
  for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec))
    if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path();
  return folder / name;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The plotter profile and capacity the conversion works with: a given block's, else the
// ones BENDER makes for the language.
struct Profile {
  std::string lang;  // "HPGL" or "DMPL"
  // Plotter units in an inch, read from the block's text; 0 when that text does not start with a
  // number.
  double units_per_in = 0;
  int maxpts = 0;
  // Set only when both sides of the block's frame are above 0, so a holder of this value can scale
  // by it.
  std::optional<Point> frame_in;
};

// sniffed counts only when there is neither a block file nor a --lang. A --lang wins over the
// block file's language, but resolution, frame and capacity still come from that block.
Profile ProfileOf(const ConvertOptions& o, const std::string& sniffed) {
  SharedBlock b;
  if (!o.block.empty()) {
    try {
      b = ReadBlockFile(o.block);
    } catch (const std::exception& e) {
      throw ConvertError(o.block.string() + ": not a shared block file: " + e.what());
    }
  } else {
    bender::Config c;
    const std::string lang = o.lang.empty() ? sniffed : Lower(o.lang);
    // Any language other than dmpl gets an HPGL block here. That does not hide a wrong --lang:
    // p.lang below keeps the name as given, and the code that interprets a plot refuses it.
    c.plotter = lang == "dmpl" ? bender::Plotter::kDmpl : bender::Plotter::kHpgl;
    b = bender::NewBlock(c);
  }
  Profile p;
  p.lang = Upper(o.lang.empty() ? b.PlotText(plottxt::kPlotLang) : o.lang);
  p.units_per_in = std::atof(b.PlotText(plottxt::kPlotRes).c_str());
  p.maxpts = static_cast<int>(b.MAXPTS);
  if (b.FRAMEW > 0 && b.FRAMEH > 0) p.frame_in = Point{b.FRAMEW, b.FRAMEH};
  return p;
}

// PNG is the answer for whatever is not SVG or PDF, so callers must pass a picture format; Convert
// tests for that before it calls Picture.
PictureFormat PictureOf(Format f) {
  if (f == Format::kSvg) return PictureFormat::kSvg;
  if (f == Format::kPdf) return PictureFormat::kPdf;
  return PictureFormat::kPng;
}

std::vector<std::uint8_t> Picture(const Figure& figure, Format f, const ConvertOptions& o) {
  RenderOptions r;
  r.format = PictureOf(f);
  r.width_px = o.width_px;
  r.height_px = o.height_px;
  if (r.height_px <= 0) {
    // The paper's shape when there is one, else the page's.
    const double aspect = figure.paper_in ? figure.paper_in->y / figure.paper_in->x
                                          : figure.page.height() / figure.page.width();
    // The ratio is applied to the pixel steps between the edges, one fewer than the pixels. A
    // width of 528 on 10 by 7.5 inch paper gives 527 * 0.75 = 395.25, rounded to 395, plus 1 is
    // 396 pixels. The height never falls below 2.
    r.height_px = std::max(2, static_cast<int>(std::lround((o.width_px - 1) * aspect)) + 1);
  }
  r.white = o.white;
  r.show_travel = o.travel;
  return RenderPicture(figure, r);
}

// Under strict the first warning ends the conversion. That leaves OUT untouched because the calls
// to Warn all come before anything is written.
void Warn(ConvertReport& report, bool strict, const std::string& text) {
  if (strict) throw ConvertError(text + " (--strict)");
  report.warnings.push_back(text);
}

// The drawing of LAYER.DIR and the layer files beside it (all of them, shown or hidden),
// each read by MAIN's reader and its polylines named by the layer. The page holds every
// layer's limits.
Figure ReadLayered(const fs::path& dir_file, int maxpts) {
  const std::string text = ReadAll(dir_file);
  const std::vector<LayerRecord> records = ParseLayerDirectory(text);
  if (records.empty()) throw ConvertError(dir_file.string() + ": no layer in the directory");
  Figure figure;
  bool first = true;
  for (const LayerRecord& r : records) {
    // The layer files are looked for only in the directory file's own folder, so a record that
    // names a drive is refused rather than read from the wrong place.
    if (!r.drive.empty())
      throw ConvertError(dir_file.string() + ": layer " + r.name + " is on drive \"" + r.drive +
                         "\", not beside the directory");
    const fs::path file = HostFileNamed(dir_file.parent_path(), LayerFileName(r.name));
    const Figure layer = FigureOfPoints(ReadPointData(file, maxpts));
    // lines and layers grow together, one name per polyline, so that the same index serves both;
    // WriteDxf relies on this to find a polyline's layer.
    for (const Polyline& line : layer.lines) {
      figure.lines.push_back(line);
      figure.layers.push_back(r.name);
    }
    const Rect& p = layer.page;
    // The first layer's limits are taken as they are, so that an empty Figure's initial page does
    // not enter the union. After that x limits of 0 to 10 and -2 to 8 join to -2 to 10. The paper
    // is the first layer's alone.
    if (first) {
      figure.page = p;
      figure.paper_in = layer.paper_in;
    } else {
      figure.page.x0 = std::min(figure.page.x0, p.x0),
      figure.page.x1 = std::max(figure.page.x1, p.x1);
      figure.page.y0 = std::min(figure.page.y0, p.y0),
      figure.page.y1 = std::max(figure.page.y1, p.y1);
    }
    first = false;
  }
  if (figure.lines.empty()) throw ConvertError(dir_file.string() + ": the layers have no points");
  return figure;
}

// A layer's file name: the 8.3 name MAIN's drive takes, from the layer's name, made unique.
std::string LayerStem(const std::string& layer, std::set<std::string>& taken) {
  // "Front elevation" becomes "FRONT_EL": upper case, other characters than letters, digits, _ and
  // - turned into _, cut at 8.
  std::string stem;
  for (char c : layer) {
    const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool keep = std::isalnum(static_cast<unsigned char>(u)) || u == '_' || u == '-';
    if (stem.size() < 8) stem.push_back(keep ? u : '_');
  }
  if (stem.empty()) stem = "LAYER";
  std::string name = stem;
  for (int n = 2; taken.count(name) > 0; ++n) {
    // The number takes the place of the last characters when the stem is full: a second "FRONT_EL"
    // becomes "FRONT_E2", while a second "WALL" becomes "WALL2". The count goes on until the name
    // is free.
    const std::string tail = std::to_string(n);
    name = stem.substr(0, 8 - tail.size()) + tail;
  }
  taken.insert(name);
  return name;
}

// The DXF's layers as a layered drawing: one point data file per layer beside OUT's
// LAYER.DIR, each with the whole drawing's limits, the first layer current. Every file is
// made before any is written, and LAYER.DIR last.
void WriteLayered(const fs::path& dir_file, const Figure& figure,
                  const std::vector<std::string>& layers, int maxpts, ConvertReport& report) {
  // FormatOf accepts any name ending in .dir, so the full name is checked here, without regard to
  // case.
  if (Upper(dir_file.filename().string()) != "LAYER.DIR")
    throw ConvertError(dir_file.string() + ": a layered drawing's directory is named LAYER.DIR");
  if (layers.size() > kMaxLayers)
    throw ConvertError(std::to_string(layers.size()) + " layers: a layered drawing holds at most " +
                       std::to_string(kMaxLayers));
  const fs::path folder = dir_file.parent_path().empty() ? fs::path(".") : dir_file.parent_path();
  std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> files;
  std::vector<LayerRecord> records;
  std::set<std::string> taken;
  for (const std::string& layer : layers) {
    // Each part gets the polylines of one layer but the page of the whole drawing. With their own
    // limits the layers would no longer lie in register when they are put together again.
    Figure part;
    part.page = figure.page;
    part.paper_in = figure.paper_in;
    for (std::size_t i = 0; i < figure.lines.size(); ++i)
      if (i < figure.layers.size() && figure.layers[i] == layer)
        part.lines.push_back(figure.lines[i]);
    const std::string stem = LayerStem(layer, taken);
    const PointList list = PointsOfFigure(part);
    try {
      // The error is raised again with the layer's name in front, as the capacity is applied to
      // one layer's points at a time. No file has been written at this point.
      files.emplace_back(folder / (stem + ".DAT"), PointDataBytes(list, maxpts));
    } catch (const ConvertError& e) {
      throw ConvertError("layer " + layer + ": " + e.what());
    }
    report.points += static_cast<int>(list.x.size());
    // The test for an empty list runs before the push, so only the first record gets 1.0f and is
    // the current layer. The record carries the stem and not the DXF's layer name, because
    // ReadLayered finds the file through the recorded name.
    records.push_back({1, records.empty() ? 1.0f : 0.0f, "", stem});
  }
  const std::string dir = FormatLayerDirectory(records);
  files.emplace_back(dir_file, std::vector<std::uint8_t>(dir.begin(), dir.end()));
  std::error_code ec;
  // A failure is not reported here; what ReplaceHostFile throws below is.
  fs::create_directories(folder, ec);
  // The files are replaced one by one in the order they were added. A failure partway leaves the
  // earlier layer files in place, with LAYER.DIR still the old one.
  for (const auto& [path, bytes] : files) {
    try {
      platform::ReplaceHostFile(path, bytes);
    } catch (const platform::HostFileError& e) {
      throw ConvertError(path.string() + ": cannot write it: " + e.what());
    }
  }
  report.layers = static_cast<int>(layers.size());
}

// The plotter's language by the profile; HPGL and DMPL are the ones the interpreter reads.
vplot::Language LanguageOf(const Profile& prof) {
  // The comparison can be exact because ProfileOf has put the name in upper case.
  if (prof.lang == "DMPL") return vplot::Language::kDmpl;
  if (prof.lang == "HPGL") return vplot::Language::kHpgl;
  throw ConvertError("the plotter language \"" + prof.lang + "\" is neither HPGL nor DMPL");
}

// A plot file's strokes, or a point data file's drawing as MAIN's plot scales it (the
// limits onto the frame), as G-code for the machine of the device profile.
std::string Gcode(const ConvertOptions& o, Format from, ConvertReport& report) {
  if (o.profile.empty())
    throw ConvertError("G-code is made for a machine: give --profile FILE, its device profile");
  if (from != Format::kPlot && from != Format::kPointData)
    throw ConvertError("G-code is made from a plot file or a point data file (.DAT)");
  gcode::Profile machine;
  std::vector<gcode::Stroke> job;
  double upi = 0;
  try {
    machine = gcode::LoadProfile(o.profile.string());
    if (from == Format::kPlot) {
      const std::string stream = ReadAll(o.in);
      const bool dmpl_guess = GuessLanguage(stream) == vplot::Language::kDmpl;
      const Profile prof = ProfileOf(o, dmpl_guess ? "dmpl" : "hpgl");
      upi = o.units_per_in > 0 ? o.units_per_in : prof.units_per_in;
      if (!(upi > 0)) throw ConvertError("the plotter resolution must be above 0");
      const Point frame = prof.frame_in.value_or(Point{10, 7.5});
      vplot::Setup setup;
      // The frame's far corner in plotter units: 10 by 7.5 inches at 1016 units an inch is 10160
      // by 7620.
      setup.units_per_in = upi;
      setup.p2_x = frame.x * upi;
      setup.p2_y = frame.y * upi;
      vplot::Interpreter interp(LanguageOf(prof), setup);
      interp.Feed(stream);
      interp.Finish();
      for (const std::string& op : interp.unknown())
        Warn(report, o.strict, "unknown instruction " + op + " skipped");
      job = gcode::Polylines(interp.strokes());
    } else {
      const Profile prof = ProfileOf(o, "hpgl");
      // Reading allows the largest capacity unless the user sets one; the profile's own maxpts
      // limits only files that are written.
      const PointList list = ReadPointData(o.in, o.maxpts > 0 ? o.maxpts : kMaxMaxPts);
      const Figure figure = FigureOfPoints(list);
      upi = o.units_per_in > 0 ? o.units_per_in : prof.units_per_in;
      // Point data carries no plotter units, so a missing resolution can be replaced instead of
      // refused. The strokes below are scaled with this value and the same value goes to
      // gcode::Lines, which keeps the two in agreement.
      if (!(upi > 0)) upi = 1016;
      // The drawing's own paper comes first, then the profile's frame, then 10 by 7.5 inches.
      const Point frame = figure.paper_in.value_or(prof.frame_in.value_or(Point{10, 7.5}));
      const Rect& page = figure.page;
      // Both sides are divisors in the scaling below. Written as "not above 0", the test also
      // catches a NaN.
      if (!(page.width() > 0) || !(page.height() > 0))
        throw ConvertError(o.in.string() + ": its limits span no area");
      for (const Polyline& line : figure.lines) {
        // Pens 9 to 16 are plotted with pens 1 to 8, as MAIN does.
        gcode::Stroke s{line.pen > 8 ? line.pen - 8 : line.pen, {}};
        // Each axis is stretched on its own to fill the frame. With limits of 0 to 200, a frame 10
        // inches wide and 1016 units an inch, x = 50 becomes 0.25 * 10 * 1016 = 2540.
        for (const Point& p : line.points)
          s.points.push_back({(p.x - page.x0) / page.width() * frame.x * upi,
                              (p.y - page.y0) / page.height() * frame.y * upi});
        if (s.points.size() == 1) s.points.push_back(s.points.front());  // a dot
        job.push_back(std::move(s));
      }
    }
    if (job.empty()) throw ConvertError(o.in.string() + ": nothing is drawn");
    if (o.optimize) {
      // The job starts with the pen over the plot's 0,0, as the bridge's first job does.
      const int before = static_cast<int>(job.size());
      // Optimize changes job itself, which is why the number of strokes was taken first: the
      // report compares the counts before and after.
      const plot_order::Travel t = plot_order::Optimize(job, {0, 0});
      report.stats += ReorderText(before, static_cast<int>(job.size()), t, upi);
    }
    return gcode::Text(gcode::Lines(job, machine, upi));
  } catch (const gcode::GcodeError& e) {
    // Errors from the G-code side leave as ConvertError, the one type Convert promises its
    // callers.
    throw ConvertError(e.what());
  }
}

}  // namespace

std::optional<Format> FormatOf(const fs::path& file) {
  // Only the extension decides, not the contents. A name without one, which by the library's rule
  // includes a bare ".dat", ends at nullopt.
  const std::string ext = Lower(file.extension().string());
  if (ext == ".dat") return Format::kPointData;
  if (ext == ".dir") return Format::kLayers;
  if (ext == ".dxf") return Format::kDxf;
  if (ext == ".svg") return Format::kSvg;
  if (ext == ".pdf") return Format::kPdf;
  if (ext == ".png") return Format::kPng;
  if (ext == ".gcode" || ext == ".nc" || ext == ".ngc") return Format::kGcode;
  for (const char* plot : {".plt", ".hpgl", ".hpg", ".hgl", ".gl", ".dmpl", ".dmp", ".prn"})
    if (ext == plot) return Format::kPlot;
  return std::nullopt;
}

ConvertReport Convert(const ConvertOptions& o) {
  const auto from = FormatOf(o.in);
  const auto to = FormatOf(o.out);
  if (!from)
    throw ConvertError(o.in.string() +
                       ": unknown input format (.DAT, LAYER.DIR, .DXF or a plot file)");
  if (!to)
    throw ConvertError(o.out.string() +
                       ": unknown output format (.SVG, .PDF, .PNG, .DXF, .DAT, LAYER.DIR, .GCODE)");
  std::error_code ec;
  // equivalent compares the files themselves, so another spelling of the path or a link to IN is
  // caught too. An OUT that does not exist yet cannot be IN, hence the exists test in front.
  if (fs::exists(o.out, ec) && fs::equivalent(o.in, o.out, ec))
    throw ConvertError("IN and OUT are the same file");
  if (!fs::is_regular_file(o.in, ec)) throw ConvertError(o.in.string() + ": no such file");
  const bool picture = *to == Format::kSvg || *to == Format::kPdf || *to == Format::kPng;
  // Both ends must fit: a plot to SVG passes, while a DXF to SVG or a .DAT to DXF is refused
  // before anything is read.
  if (o.optimize && ((!picture && *to != Format::kGcode) ||
                     (*from != Format::kPlot && *from != Format::kPointData)))
    throw ConvertError(
        "--optimize reorders a plot file or a point data file into a picture (.SVG, .PDF, .PNG) "
        "or G-code");

  ConvertReport report;
  std::vector<std::uint8_t> bytes;
  if (*to == Format::kGcode) {
    // This branch comes before the split by input format because Gcode checks and reads both kinds
    // of input itself.
    const std::string text = Gcode(o, *from, report);
    bytes.assign(text.begin(), text.end());
  } else if (*from == Format::kPlot) {
    if (!picture) throw ConvertError("a plot stream converts to .SVG, .PDF or .PNG");
    const std::string stream = ReadAll(o.in);
    // The guess is only a fallback; ProfileOf ignores it when a block file or --lang names the
    // language.
    const bool dmpl_guess = GuessLanguage(stream) == vplot::Language::kDmpl;
    const Profile prof = ProfileOf(o, dmpl_guess ? "dmpl" : "hpgl");
    PreviewOptions po;
    if (prof.lang == "DMPL") {
      po.lang = vplot::Language::kDmpl;
    } else if (prof.lang == "HPGL") {
      po.lang = vplot::Language::kHpgl;
    } else {
      throw ConvertError("the plotter language \"" + prof.lang + "\" is neither HPGL nor DMPL");
    }
    po.units_per_in = o.units_per_in > 0 ? o.units_per_in : prof.units_per_in;
    po.down_cm_s = o.down_cm_s > 0 ? o.down_cm_s : kDefaultSpeedCmS;
    po.up_cm_s = o.up_cm_s > 0 ? o.up_cm_s : kDefaultSpeedCmS;
    po.extent_x = o.extent_x;
    po.extent_y = o.extent_y;
    // Inches become plotter units here, at the resolution just settled, so units_per_in must be
    // set first. Without a frame the preview's own defaults stay.
    if (prof.frame_in) {
      po.frame_x = prof.frame_in->x * po.units_per_in;
      po.frame_y = prof.frame_in->y * po.units_per_in;
    }
    po.travel = o.travel;
    Preview p;
    try {
      p = PreviewStream(stream, po);
    } catch (const ConvertError& e) {
      // PreviewStream sees only the text of the stream, so the file's name is added here.
      throw ConvertError(o.in.string() + ": " + e.what());
    }
    for (const std::string& w : PlotWarnings(p)) Warn(report, o.strict, w);
    report.stats = StatsText(p.stats);
    if (o.optimize) {
      // The pen starts where the stream's first move begins.
      const Point start = p.figure.lines.empty() ? Point{} : p.figure.lines.front().points.front();
      Reordered r = ReorderFigure(p.figure, start, o.travel);
      // The report must be made before the figure is moved out of r on the next line.
      report.stats += ReorderText(r, po.units_per_in);
      p.figure = std::move(r.figure);
    }
    bytes = Picture(p.figure, *to, o);
  } else {
    Figure figure;
    if (*from == Format::kPointData) {
      if (*to == Format::kPointData) throw ConvertError("IN and OUT are both point data files");
      if (*to == Format::kLayers) throw ConvertError("a layered drawing is made from a DXF");
      figure = FigureOfPoints(ReadPointData(o.in, o.maxpts > 0 ? o.maxpts : kMaxMaxPts));
      if (figure.lines.empty()) throw ConvertError(o.in.string() + ": the drawing has no points");
      if (o.optimize) {
        // A plot of the drawing starts at the limits' lower left corner.
        Reordered r = ReorderFigure(figure, Point{figure.page.x0, figure.page.y0}, o.travel);
        // The 0 stands for no resolution: these coordinates are the drawing's own, not plotter
        // units.
        report.stats = ReorderText(r, 0);
        figure = std::move(r.figure);
      }
    } else if (*from == Format::kLayers) {
      if (*to == Format::kLayers) throw ConvertError("IN and OUT are both layered drawings");
      figure = ReadLayered(o.in, o.maxpts > 0 ? o.maxpts : kMaxMaxPts);
    } else {
      // The language makes no difference to this import; only the resolution, the frame and maxpts
      // are used.
      const Profile prof = ProfileOf(o, "hpgl");
      DxfOptions d;
      d.pens = ParsePenTable(o.pens);
      // The user's frame wins over the profile's; with neither, DxfOptions keeps its default
      // width.
      const std::optional<Point> frame = o.frame_in ? o.frame_in : prof.frame_in;
      if (frame) d.frame_width_in = static_cast<float>(frame->x);
      if (prof.units_per_in > 0) d.plotupi = static_cast<float>(prof.units_per_in);
      d.text = o.text;
      d.paperspace = o.paperspace;
      DxfImport imp = ReadDxf(o.in, d);
      // Text by kind, with the way to draw it; the other kinds together.
      std::string kinds;
      int others = 0;
      for (const auto& [kind, n] : imp.unknown_kinds) {
        if (kind == "TEXT" || kind == "MTEXT" || kind == "ATTRIB") {
          Warn(report, o.strict, std::to_string(n) + " " + kind + " skipped: give --text");
          continue;
        }
        // If unknown_kinds held HATCH 2 and REGION 4, the single warning would read "6 entities of
        // other kinds skipped: HATCH 2 REGION 4".
        kinds += " " + kind + " " + std::to_string(n);
        others += n;
      }
      if (others > 0)
        Warn(report, o.strict,
             std::to_string(others) + " entities of other kinds skipped:" + kinds);
      for (const auto& [kind, n] : imp.unusable)
        Warn(report, o.strict,
             std::to_string(n) + " " + kind + " skipped" +
                 (kind == "entities in paperspace" ? ": give --paperspace" : ""));
      figure = std::move(imp.figure);
      // Only a frame the user gave becomes the drawing's paper; the profile's frame has served the
      // import's scale and stops there. This has to precede WriteLayered, which copies paper_in
      // into every layer.
      figure.paper_in = o.frame_in;
      if (*to == Format::kLayers) {
        // The return is needed: bytes is still empty here, and the common write at the end would
        // replace the new LAYER.DIR with an empty file.
        WriteLayered(o.out, figure, imp.layers, o.maxpts > 0 ? o.maxpts : prof.maxpts, report);
        return report;
      }
      if (*to == Format::kPointData) {
        // A written file has to suit the block's capacity, so the fallback is the profile's maxpts
        // and not the maximum used for reading.
        const int maxpts = o.maxpts > 0 ? o.maxpts : prof.maxpts;
        const PointList list = PointsOfFigure(figure);
        bytes = PointDataBytes(list, maxpts);
        report.points = static_cast<int>(list.x.size());
      }
    }
    // A .DAT made from a DXF already has its bytes and passes through this chain untouched. The
    // last branch is left with a plot file as OUT, since a layered OUT has returned or thrown by
    // now.
    if (*to == Format::kDxf) {
      bytes = DxfBytes(figure);
    } else if (picture) {
      bytes = Picture(figure, *to, o);
    } else if (*to == Format::kPointData && *from == Format::kLayers) {
      // The layers are flattened into one list, so their points together count against a single
      // file's capacity.
      const PointList list = PointsOfFigure(figure);
      bytes = PointDataBytes(list, o.maxpts > 0 ? o.maxpts : ProfileOf(o, "hpgl").maxpts);
      report.points = static_cast<int>(list.x.size());
    } else if (*to != Format::kPointData) {
      throw ConvertError("a plot stream is made by MAIN's plot, not by this tool");
    }
  }
  try {
    platform::ReplaceHostFile(o.out, bytes);
  } catch (const platform::HostFileError& e) {
    throw ConvertError(o.out.string() + ": cannot write it: " + e.what());
  }
  return report;
}

}  // namespace ds::convert
