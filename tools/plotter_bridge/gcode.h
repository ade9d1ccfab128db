// A plot as G-code for a GRBL pen plotter: the machine's device profile (TOML), the job
// as pen-down polylines in plotter units, and the lines that draw it in millimetres.
// plotter_bridge streams these lines; dsconvert writes them to a file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plot_order.h"
#include "plotter_model.h"

namespace gcode {

// A profile that cannot be read, or a plot the machine cannot draw: the message is for the
// user as it stands.
struct GcodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Corner { kLowerLeft, kLowerRight, kUpperLeft, kUpperRight };

struct Profile {
  double bed_width = 300, bed_height = 210;  // mm
  Corner origin = Corner::kLowerLeft;        // the bed corner at the machine's 0,0
  int x_direction = 1, y_direction = 1;      // -1: machine coordinates fall away from it
  double offset_x = 0, offset_y = 0;         // mm: the plot's 0,0 from the bed's lower left corner
  std::string pen_up = "M5", pen_down = "M3 S30";
  double dwell = 0.15;         // seconds after each pen command
  bool pause_for_pen = false;  // M0 at a pen change, for the user to put the next pen in
  double draw_speed = 3000;    // mm/min with the pen down
  double travel_speed = 6000;  // mm/min with the pen up
  std::string port;            // the controller's serial device
  int baud = 115200;
  int rx_buffer = 128;  // the controller's receive buffer, bytes
};

// Reads a profile; every key is optional, an unknown key or a wrong value is an error.
Profile ParseProfile(std::string_view text, std::string_view source);
Profile LoadProfile(const std::string& path);

// A point and one pen-down polyline in plotter units: the stroke order's own types, so a
// job can be reordered (--optimize) on its way to G-code.
using Point = plot_order::Point;
using Stroke = plot_order::Stroke;

// The interpreter's strokes as polylines, in stream order: a stroke that starts where the
// one before it ended, with the same pen, goes on the same polyline. Strokes with no pen
// held (pen 0) draw nothing and are left out.
std::vector<Stroke> Polylines(const std::vector<vplot::Stroke>& strokes);

// A G-code line and what it draws.
struct Line {
  std::string text;
  double down_mm = 0;  // pen-down length of this move
};

// The lines of a job: millimetres, absolute, the pen lifted first and last. Throws
// GcodeError when a point lies off the bed.
std::vector<Line> Lines(const std::vector<Stroke>& job, const Profile& profile,
                        double units_per_inch);
// The pen lifted, with its dwell: what ends a job early.
std::vector<Line> PenUpLines(const Profile& profile);
std::vector<Line> PenDownLines(const Profile& profile);
// The lines as a file's text, one a line.
std::string Text(const std::vector<Line>& lines);

// Where a plot point (plotter units) goes on the machine, in mm.
Point MachinePoint(Point plot, const Profile& profile, double units_per_inch);

}  // namespace gcode
