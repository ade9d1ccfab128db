// TRACER through the real programs: MAIN's I/O D starts it, the virtual tablet stands on a
// pseudo-terminal behind COM1, and the key script plays the user. Each pass of the tablet
// loop takes one script item, so "wait 1" lines let the tablet's records go by.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/bounded_run.h"
#include "support/headless_run.h"
#include "support/temp_folder.h"
#include "support/virtual_device.h"

namespace ds::test {

// The virtual tablet as a child process; its slave path is its first output line. Ended
// (and waited for) by Stop or the destructor.
class VirtualTablet {
 public:
  VirtualTablet(const std::string& script, std::vector<std::string> args) {
    namespace fs = std::filesystem;
    dir_ = MakeTempFolder("ds_tablet");
    std::ofstream(dir_ / "tablet.script") << script;
    args.insert(args.begin(), std::string(DS_BIN_DIR) + "/virtual_tablet");
    args.insert(args.end(), {"--script", (dir_ / "tablet.script").string(), "--log",
                             (dir_ / "log.json").string()});
    device_ = std::make_unique<VirtualDevice>(std::move(args));
    slave = device_->slave;
  }
  ~VirtualTablet() {
    Stop();
    RemoveTempFolder(dir_);
  }
  VirtualTablet(const VirtualTablet&) = delete;
  VirtualTablet& operator=(const VirtualTablet&) = delete;
  // Ends it and reads what it received.
  nlohmann::json Stop() {
    if (device_) device_->Stop();
    std::ifstream in(dir_ / "log.json");
    if (!in) return {};
    return nlohmann::json::parse(in, nullptr, false);
  }
  std::string slave;

 private:
  std::unique_ptr<VirtualDevice> device_;
  std::filesystem::path dir_;
};

inline std::string Waits(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "wait 1\n";
  return s;
}

// The plotter and port texts with the tablet on COM1 in the given format.
inline nlohmann::json PlotTexts(int format, const std::string& scale, int timeout_ms) {
  std::vector<std::string> p = {
      "PU", "PD", "0",  "1",     "HPGL", "1016", "PU",  "PD", "SP",   "LT", "",  "PU",
      "PA", ";",  "PU", "IN;IP", "SP0",  "10.5", "7.5", "",   "7475", "1",  "P", ",",
      "",   "",   "",   "",      "",     "",     "",    "",   "",     "",   "",  "",
      "",   "",   "",   "",      "",     "",     "",    "",   "",     "",   "",  ""};
  p[32] = "COM1:9600,N,8,1,CS0,DS0,TO" + std::to_string(timeout_ms);  // DIGDEV
  p[35] = "?";                                                        // DIGREQ
  p[45] = std::to_string(format);                                     // DIGFMT
  p[46] = "INIT";                                                     // DIGINIT
  p[47] = scale;                                                      // DIGSCALE
  return p;
}

// MAIN resumed at its I/O menu on a 10 by 8 inch frame. A tablet that answers gets a long
// read time-out, so a loaded machine never makes a late record a missing one.
inline nlohmann::json Block(int format, const std::string& scale, nlohmann::json more = {},
                            int timeout_ms = 5000) {
  nlohmann::json b = ResumedBlock(2, {{"FRAMEH", 8}, {"YMAX", 8}, {"YCUR", 4}});
  b["PLOTTXT"] = PlotTexts(format, scale, timeout_ms);
  if (!more.is_null()) b.update(more);
  return b;
}

inline RunResult RunWith(const nlohmann::json& block, const std::string& keys,
                         const VirtualTablet& t) {
  RunOptions o;
  o.program = "MAIN";
  o.block = block;
  o.keys = keys;
  o.env["DS_COM1"] = t.slave;
  return HeadlessRun(o);
}

// I/O D confirmed, then the digitizer at the device menu and the instruction screen.
inline const std::string kToTablet = "type D\ntype Y\nkey Enter\nsnap menu\ntype D\nkey Enter\n";
// The two corners typed as (0, 0) and (100, 60) after their readings came.
inline const std::string kCalibrate = Waits(12) +
                                      "snap lower\ntype 0\nkey Enter\ntype 0\nkey Enter\n" +
                                      Waits(12) + "type 100\nkey Enter\ntype 60\nkey Enter\n";
inline const std::string kCorners = "1 1 0 x5\n1 1 1 hold\n9 7 0 x5\n9 7 1 hold\n";
inline const std::string kQuit = "snap loop\ntype Q\ntype Y\nwait 1\n";
// I/O D confirmed, the digitizer, and the drawing kept: the tablet loop with no calibration.
inline const std::string kToKeptDrawing = "type D\ntype Y\nkey Enter\ntype D\ntype N\nkey Enter\n";

// Two points on limits that span the 10 by 8 inch paper as a calibration on (1, 1) and (9, 7)
// inches typed as (0, 0) and (100, 60) leaves them: tablet (tx, ty) inches are user
// (12.5 (tx - 1), 10 (ty - 1)).
inline const nlohmann::json kTwoPoints = {{"M", 2},        {"X", {0, 10, 90}}, {"Y", {0, 20, 50}},
                                          {"XMIN", -12.5}, {"XMAX", 112.5},    {"YMIN", -10},
                                          {"YMAX", 70},    {"ZXMIN", -12.5},   {"ZXMAX", 112.5},
                                          {"ZYMIN", -10},  {"ZYMAX", 70}};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The plotter on the printer port (LPT1.PRN in the data folder); more is merged into the
// block.
inline RunResult RunPlotter(const std::string& keys, const nlohmann::json& more,
                            const std::string& startdraw) {
  nlohmann::json b = Block(2, "0.001", more);
  b["PLOTTXT"][12] = startdraw;  // STARTDRAW
  RunOptions o;
  o.program = "MAIN";
  o.block = b;
  o.keys = keys;
  return HeadlessRun(o);
}

// The virtual plotter's report on what a run sent to the printer port (counts, strokes and
// the instructions it did not know); null when it could not be made.
inline nlohmann::json PlotterReport(const RunResult& r) {
  const std::filesystem::path report = r.dir / "plotter.json";
  const BoundedResult vp =
      RunBounded(std::string(DS_BIN_DIR) + "/virtual_plotter --input '" +
                     (r.data / "LPT1.PRN").string() + "' --report '" + report.string() + "'",
                 30);
  if (vp.exit_code != 0) return {};
  const nlohmann::json rep = nlohmann::json::parse(Slurp(report), nullptr, false);
  return rep.is_object() ? rep : nlohmann::json();
}

}  // namespace ds::test
