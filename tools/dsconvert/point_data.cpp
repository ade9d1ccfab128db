/*
 * Moves point lists between data files, memory and figures. For files, ReadPointData and
 * PointDataBytes each make a Staging folder, put a Workbench on it as drive C:, and let its
 * DataStore do the parsing or writing, copying values to or from the shared block. FigureOfPoints
 * and PointsOfFigure convert without any machine, reading and writing the break and pen records
 * held among the coordinates. RunError from the store is turned into ConvertError here.
 */
#include "point_data.h"

#include <stdlib.h>

#include <fstream>
#include <string>

#include "output/data_store.h"
#include "panel/panel.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/machine.h"
#include "shared/block_file.h"
#include "shared/shared_block.h"

namespace ds::convert {

namespace fs = std::filesystem;

namespace {

// A marker put in FRAMEW and FRAMEH before reading; if both still hold it afterwards, the file
// gave no frame.
constexpr float kNoFrame = -1;

// A folder of our own for the private machine's drive C:, removed with its contents.
class Staging {
 public:
  // The try covers the member initialiser, so a failure to create the folder itself is also
  // reported as a ConvertError.
  Staging() try : folder_("dsconvert") {
  } catch (const RunError& e) {
    throw ConvertError(std::string("cannot make a staging folder: ") + e.what());
  }
  const fs::path& dir() const { return folder_.path(); }

 private:
  platform::ScratchFolder folder_;
};

// The machine, block and panel the reader and writer work on.
struct Workbench {
  explicit Workbench(const fs::path& drive, int maxpts) {
    platform::Settings st;
    st.backend = platform::Settings::Backend::kHeadless;
    st.drives['C'] = drive;
    machine = std::make_unique<platform::Machine>(st);
    b.BRK = kBrk;
    b.PI = 3.14159f;
    b.SCRW = 526;
    b.SCRH = 348;
    b.DRIVE = "C:";
    // MAXPTS has to be set before DimensionPointList is called on the block.
    b.MAXPTS = static_cast<Single>(maxpts);
    b.DimensionPointList();
    panel = std::make_unique<Panel>(*machine, b);
    store = std::make_unique<DataStore>(*machine, b, *panel);
  }
  std::unique_ptr<platform::Machine> machine;
  SharedBlock b;
  std::unique_ptr<Panel> panel;
  std::unique_ptr<DataStore> store;
};

std::string Describe(const RunError& e) {
  switch (e.code()) {
    case ErrorCode::kInputPastEnd: return "it ends before its end and limits lines";
    default: return std::string("error ") + std::to_string(e.number()) + " (" + e.what() + ")";
  }
}

// Point lines before the end line, counted the way the lines stand in the file.
long CountPointLines(const std::string& text) {
  long n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    // The search stops at a newline, so on a blank line first equals eol, or is npos at the end of
    // the text; both fail the test below.
    const std::size_t first = text.find_first_not_of(" \t\r", pos);
    if (first < eol) {
      if (text.compare(first, 3, "END") == 0 || text.compare(first, 3, "end") == 0) return n;
      ++n;
    }
    pos = eol + 1;
  }
  return n;
}

}  // namespace

PointList ReadPointData(const fs::path& file, int maxpts) {
  std::string text = ReadAll(file);
  if (text.find_first_not_of(" \t\r\n\x1a") == std::string::npos)
    throw ConvertError(file.string() + ": the file is empty");
  if (text.find("END") == std::string::npos && text.find("end") == std::string::npos)
    throw ConvertError(file.string() + ": no END line: not a point data file, or cut short");
  const long points = CountPointLines(text);
  if (points > maxpts)
    throw ConvertError(file.string() + ": " + std::to_string(points) +
                       " points do not fit MAXPTS " + std::to_string(maxpts));
  Staging staging;
  {
    // The enclosing braces close the stream, which puts the whole text in the file before the
    // reader opens it.
    std::ofstream out(staging.dir() / "IN.DAT", std::ios::binary);
    out << text;
    if (!out) throw ConvertError("cannot stage " + file.string());
  }
  // The reader keeps a margin of a few entries above the points.
  Workbench w(staging.dir(), std::min(static_cast<int>(points) + 4, kMaxMaxPts));
  w.b.FRAMEW = w.b.FRAMEH = kNoFrame;
  try {
    w.store->ReadDataFile("C:IN.DAT", ReadOptions{.append = false, .quiet = true, .layer = false});
  } catch (const RunError& e) {
    throw ConvertError(file.string() + ": not a readable point data file: " + Describe(e));
  }
  PointList list;
  const int m = static_cast<int>(w.b.M);
  // Entry 0 of the block's arrays is not part of the list: with M at 3, X[1] to X[3] become x[0]
  // to x[2].
  list.x.assign(w.b.X.begin() + 1, w.b.X.begin() + 1 + m);
  list.y.assign(w.b.Y.begin() + 1, w.b.Y.begin() + 1 + m);
  list.xmin = w.b.XMIN, list.xmax = w.b.XMAX, list.ymin = w.b.YMIN, list.ymax = w.b.YMAX;
  if (w.b.FRAMEW != kNoFrame || w.b.FRAMEH != kNoFrame)
    list.frame_in = Point{w.b.FRAMEW, w.b.FRAMEH};
  return list;
}

std::vector<std::uint8_t> PointDataBytes(const PointList& list, int maxpts) {
  const int m = static_cast<int>(list.x.size());
  if (m > maxpts)
    throw ConvertError(std::to_string(m) + " points do not fit MAXPTS " + std::to_string(maxpts) +
                       " (give a larger --maxpts, at most 32759, if MAIN is set up for it)");
  if (m == 0) throw ConvertError("there is nothing to write: no points");
  Staging staging;
  // Sized to the list itself; maxpts serves only as the limit checked above.
  Workbench w(staging.dir(), m);
  for (int i = 0; i < m; ++i) {
    w.b.X[static_cast<std::size_t>(i) + 1] = list.x[static_cast<std::size_t>(i)];
    w.b.Y[static_cast<std::size_t>(i) + 1] = list.y[static_cast<std::size_t>(i)];
  }
  w.b.M = static_cast<Single>(m);
  w.b.XMIN = list.xmin, w.b.XMAX = list.xmax, w.b.YMIN = list.ymin, w.b.YMAX = list.ymax;
  if (list.frame_in) {
    w.b.FRAMEW = static_cast<Single>(list.frame_in->x);
    w.b.FRAMEH = static_cast<Single>(list.frame_in->y);
  }
  try {
    w.store->WritePointFile(1, "C:OUT.DAT", 1, m, list.frame_in.has_value());
    // Read inside the try, while the staging folder still exists; it is removed on return.
    return platform::ReadHostFile(staging.dir() / "OUT.DAT");
  } catch (const RunError& e) {
    throw ConvertError("cannot write the point data: " + Describe(e));
  } catch (const platform::HostFileError& e) {
    throw ConvertError(std::string("cannot write the point data: ") + e.what());
  }
}

Figure FigureOfPoints(const PointList& list) {
  Figure f;
  f.page = {list.xmin, list.ymin, list.xmax, list.ymax};
  if (list.frame_in && list.frame_in->x > 0 && list.frame_in->y > 0) f.paper_in = list.frame_in;
  int pen = 1;
  Polyline current;
  // Stores the line so far, unless it is empty, and starts another with the current pen. Breaks in
  // a row therefore leave no empty polylines.
  auto finish = [&] {
    if (!current.points.empty()) f.lines.push_back(std::move(current));
    current = Polyline{};
    current.pen = pen;
  };
  current.pen = pen;
  for (std::size_t i = 0; i < list.x.size(); ++i) {
    const float x = list.x[i];
    if (x >= kBrk) {
      // Pens 1..16 as the record gives them; a plain break keeps the pen.
      if (x > kBrk && x < kBrk + 17) pen = static_cast<int>(x - kBrk);
      finish();
      continue;
    }
    current.points.push_back({x, list.y[i]});
  }
  // The last line need not be followed by a break.
  finish();
  return f;
}

PointList PointsOfFigure(const Figure& f) {
  PointList list;
  list.xmin = static_cast<float>(f.page.x0), list.xmax = static_cast<float>(f.page.x1);
  list.ymin = static_cast<float>(f.page.y0), list.ymax = static_cast<float>(f.page.y1);
  list.frame_in = f.paper_in;
  // Starts at 0 so that a first line with any other pen gets a pen record in front of it.
  int pen = 0;
  for (const Polyline& line : f.lines) {
    if (line.travel || line.points.empty()) continue;
    const bool record = line.pen != pen;
    if (record || !list.x.empty()) {
      // A pen record also serves as the break. Lines with pens 1, 1 and 2 are preceded by kBrk +
      // 1, kBrk and kBrk + 2 in turn.
      list.x.push_back(record ? kBrk + static_cast<float>(line.pen) : kBrk);
      list.y.push_back(kBrk);
    }
    pen = line.pen;
    for (const Point& p : line.points) {
      list.x.push_back(static_cast<float>(p.x));
      list.y.push_back(static_cast<float>(p.y));
    }
  }
  return list;
}

}  // namespace ds::convert
