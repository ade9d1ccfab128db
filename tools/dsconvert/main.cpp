// dsconvert: point data files, DXF and plot streams to and from the formats of today's
// tools (docs/convert.md).
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "common/program_info.h"
#include "convert.h"

// Turns the command line into one ConvertOptions, hands it to Convert and prints the report that
// comes back. Options are bound straight to the fields of that struct, except the paper frame,
// which arrives as text and is parsed here after CLI11 has finished. Statistics and counts go to
// standard output, warnings and errors to standard error, so the two can be redirected apart. A
// failed conversion returns 1.
int main(int argc, char** argv) {
  CLI::App app{
      "Converts draftstation drawings: a point data file (.DAT) to SVG, PDF, PNG or DXF; a plot\n"
      "file or captured plotter stream (HPGL, DMPL) to an SVG, PDF or PNG preview with its\n"
      "statistics; a plot file or a point data file to G-code for a GRBL pen plotter\n"
      "(--profile); a DXF to a point data file or a layered drawing (OUT/LAYER.DIR and a point\n"
      "data file per layer); a LAYER.DIR to any of them. Formats come from the extensions."};
  ds::tools::AddStandardFlags(app, "dsconvert");
  ds::convert::ConvertOptions o;
  std::string frame;
  app.add_option("IN", o.in, "the file to convert")->required();
  app.add_option("OUT", o.out, "the file to make (replaced only when it is complete)")->required();
  app.add_option("--maxpts", o.maxpts,
                 "point capacity MAXPTS a .DAT must fit (default: BENDER's 16000)")
      ->check(CLI::Range(1, 32759));
  app.add_option("--pens", o.pens,
                 "DXF layers to pens, LAYER=PEN,... (default: pens 1, 2, ... by layer)");
  app.add_option("--frame", frame, "paper frame W,H in inches for a DXF import (the frame line)");
  // The check ignores case but does not rewrite the value, so o.lang keeps the user's spelling:
  // HPGL passes and stays in capitals.
  app.add_option("--lang", o.lang, "plot stream language (default: the block's, else guessed)")
      ->check(CLI::IsMember({"hpgl", "dmpl"}, CLI::ignore_case));
  app.add_option("--block", o.block, "shared block file whose plotter profile and MAXPTS to use")
      ->check(CLI::ExistingFile);
  app.add_option("--resolution", o.units_per_in, "plotter units per inch (default: the profile's)")
      ->check(CLI::PositiveNumber);
  app.add_option("--down-speed", o.down_cm_s, "pen-down speed, cm/s (default 38.1)")
      ->check(CLI::PositiveNumber);
  app.add_option("--up-speed", o.up_cm_s, "pen-up speed, cm/s (default 38.1)")
      ->check(CLI::PositiveNumber);
  app.add_option("--extent-x", o.extent_x,
                 "plotter units across the preview (default: as far as the pen went)")
      ->check(CLI::PositiveNumber);
  app.add_option("--extent-y", o.extent_y, "plotter units up the preview")
      ->check(CLI::PositiveNumber);
  // The leading ! makes this a negated flag: giving --no-travel stores false in o.travel, and
  // leaving it out keeps the struct's own default.
  app.add_flag("!--no-travel", o.travel, "leave the pen-up travel out of a preview");
  app.add_flag("--optimize", o.optimize,
               "reorder a plot's or point data file's strokes for less pen-up travel, report "
               "the travel before and after and picture the new order");
  app.add_option("--width", o.width_px, "PNG width in pixels (default 528)")
      ->check(CLI::Range(2, 20000));
  app.add_option("--height", o.height_px, "PNG height in pixels (default: the page's shape)")
      ->check(CLI::Range(2, 20000));
  app.add_flag("--white", o.white, "white paper instead of the screen's black");
  app.add_flag("--strict", o.strict, "refuse a file with unknown entities or instructions");
  app.add_flag("--text", o.text, "draw DXF TEXT, MTEXT and ATTRIB in the stroke font");
  app.add_flag("--paperspace", o.paperspace,
               "draw a DXF's paperspace layout (title block, notes) with its modelspace");
  app.add_option("--profile", o.profile, "a GRBL plotter's device profile (TOML), for .gcode")
      ->check(CLI::ExistingFile);
  // Returns from main by itself on a parse error or a failed check, and after --help, so nothing
  // below runs on rejected options.
  CLI11_PARSE(app, argc, argv);
  try {
    if (!frame.empty()) {
      double w = 0, h = 0;
      char comma = 0, extra = 0;
      // The fourth conversion exists to catch trailing text: 11,8.5 fills three fields and passes,
      // 11,8.5in fills four and is refused, and 11x8.5 fills three but fails the comma test.
      // Writing !(w > 0) rather than w <= 0 also turns away NaN.
      if (std::sscanf(frame.c_str(), "%lf %c %lf %c", &w, &comma, &h, &extra) != 3 ||
          comma != ',' || !(w > 0) || !(h > 0))
        throw ds::convert::ConvertError("--frame: give the width and height in inches, W,H");
      o.frame_in = ds::convert::Point{w, h};
    }
    const ds::convert::ConvertReport r = ds::convert::Convert(o);
    // Warnings come out only once Convert has returned; if it throws, just the error is printed.
    for (const std::string& w : r.warnings) std::cerr << "dsconvert: warning: " << w << "\n";
    std::cout << r.stats;
    // A count of zero is left unprinted.
    if (r.points > 0) std::cout << "points written: " << r.points << "\n";
    if (r.layers > 0) std::cout << "layers written: " << r.layers << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dsconvert: " << e.what() << "\n";
    return 1;
  }
}
