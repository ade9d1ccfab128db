/*
 * Turns TOML settings text into a Config. LoadConfig reads the file and hands its text to
 * ParseConfig, which starts from the defaults in Config and lets each key that is present
 * overwrite its field. Keys wraps one table and remembers the names it was asked for, so
 * RejectUnknown has to run after the last lookup. A bad value leaves through Bad as a ConfigError,
 * so the caller gets a complete Config or an exception.
 */
#include "bender/bender.h"

#include <toml++/toml.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "common/toml_text.h"
#include "shared/block_file.h"

namespace ds::bender {
namespace {

// ---- configuration file ----------------------------------------------------------------

[[noreturn]] void Bad(std::string_view key, std::string_view what) {
  // Callers count on this not returning: they dereference their optional or pointer right after
  // the check.
  throw ConfigError("BENDER configuration: " + std::string(key) + ": " + std::string(what));
}

// Holds the table by reference, so the table must outlive it; root and the nested tables live
// until ParseConfig returns.
class Keys {
 public:
  Keys(const toml::table& t, std::string prefix) : t_(t), prefix_(std::move(prefix)) {}

  // The prefix is for messages only. In the tablet table the key is looked up as scale and
  // reported as tablet.scale.
  std::string Name(std::string_view key) const { return prefix_ + std::string(key); }

  void Int(std::string_view key, int& out, int lo, int hi) {
    const toml::node* n = Take(key);
    if (!n) return;
    // No conversion is made here: 9.0 is refused, not rounded to 9.
    auto v = n->value_exact<std::int64_t>();
    if (!v) Bad(Name(key), "wants a whole number");
    // Tested while the value is still 64 bits wide, so the cast below cannot wrap: 4294967305 is
    // refused instead of becoming 9. Both lo and hi are allowed.
    if (*v < lo || *v > hi) {
      Bad(Name(key),
          std::to_string(*v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    out = static_cast<int>(*v);
  }
  void Float(std::string_view key, float& out) {
    const toml::node* n = Take(key);
    if (!n) return;
    auto v = n->value<double>();  // integers are taken as well
    if (!v || !(n->is_integer() || n->is_floating_point())) Bad(Name(key), "wants a number");
    out = static_cast<float>(*v);
  }
  void Text(std::string_view key, std::string& out) {
    const toml::node* n = Take(key);
    if (!n) return;
    auto v = n->value_exact<std::string>();
    if (!v) Bad(Name(key), "wants a text");
    out = *v;
  }
  void Bool(std::string_view key, bool& out) {
    const toml::node* n = Take(key);
    if (!n) return;
    auto v = n->value_exact<bool>();
    if (!v) Bad(Name(key), "wants true or false");
    out = *v;
  }
  const toml::node* Take(std::string_view key) {
    // The name is noted even when the key is absent, which does no harm since RejectUnknown walks
    // the table's own keys. A null result tells the caller to keep the default.
    used_.emplace(key);
    return t_.get(key);
  }
  // Every key must have been asked for: a typo is an error, not a silent default.
  void RejectUnknown() const {
    for (const auto& [k, v] : t_) {
      if (!used_.contains(k.str())) Bad(Name(k.str()), "unknown key");
    }
  }

 private:
  const toml::table& t_;
  std::string prefix_;
  std::set<std::string, std::less<>> used_;
};

}  // namespace

std::filesystem::path DefaultConfigPath() {
  // DS_CONFIG names the file itself, while the two variables below name directories. A variable
  // set to an empty text counts as unset.
  if (const char* p = std::getenv("DS_CONFIG"); p && *p) return p;
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::filesystem::path(h) / ".config";
  } else {
    // An empty path stands for no file; LoadConfig answers it with the defaults.
    return {};
  }
  return base / "draftstation" / "bender.toml";
}

Config ParseConfig(std::string_view text, std::string_view source) {
  const toml::table root =
      ds::tools::ParseSettingsText<ConfigError>(text, "BENDER configuration", source);
  Config c;
  Keys k(root, "");
  k.Int("screen_mode", c.screen_mode, 2, 10);
  // The range above still lets 3 to 7 through, so the value is tested again against the modes
  // allowed.
  if (c.screen_mode != 2 && c.screen_mode != 8 && c.screen_mode != 9 && c.screen_mode != 10)
    Bad("screen_mode", std::to_string(c.screen_mode) + " is none of 2, 8, 9, 10");
  if (const toml::node* d = k.Take("display")) {
    auto s = d->value_exact<std::string>();
    // A value that is not a text gives an empty optional, which equals none of these words and so
    // ends in Bad as well.
    if (s == "colour" || s == "color") {
      c.display = 0;
    } else if (s == "mono") {
      c.display = 1;
    } else if (s == "fixed") {
      c.display = 2;
    } else {
      Bad("display", "wants \"colour\", \"mono\" or \"fixed\"");
    }
  }
  if (const toml::node* n = k.Take("max_points")) {
    auto v = n->value_exact<std::int64_t>();
    if (!v) Bad("max_points", "wants a whole number");
    if (*v < 1 || *v > kMaxMaxPts) {
      Bad("max_points", std::to_string(*v) + " is outside 1.." + std::to_string(kMaxMaxPts) +
                            " (the point list needs MAXPTS + 7 as a 16-bit index)");
    }
    c.max_points = static_cast<int>(*v);
  }
  k.Int("plot_buffer_lines", c.plot_buffer_lines, 1, 32000);
  if (const toml::node* n = k.Take("plotter")) {
    auto s = n->value_exact<std::string>();
    if (s == "hpgl") {
      c.plotter = Plotter::kHpgl;
    } else if (s == "dmpl") {
      c.plotter = Plotter::kDmpl;
    } else {
      Bad("plotter", "wants \"hpgl\" or \"dmpl\"");
    }
  }
  k.Text("plotter_device", c.plotter_device);
  k.Float("frame_width", c.frame_width);
  k.Float("frame_height", c.frame_height);
  // Written as a negated test so that nan, which TOML can express, is refused along with zero and
  // negative sizes.
  if (!(c.frame_width > 0 && c.frame_height > 0)) Bad("frame_width", "the frame must not be empty");
  k.Text("data_drive", c.data_drive);
  if (const toml::node* n = k.Take("drive_table")) {
    const toml::array* a = n->as_array();
    if (!a || a->size() > c.drive_table.size()) Bad("drive_table", "wants up to 11 texts");
    // A shorter list is allowed: two texts fill entries 0 and 1, and the other nine stay empty.
    for (std::size_t i = 0; i < a->size(); ++i) {
      auto s = (*a)[i].value_exact<std::string>();
      if (!s) Bad("drive_table", "element " + std::to_string(i) + " is not a text");
      c.drive_table[i] = *s;
    }
  }
  k.Int("picture_option", c.picture_option, 0, 1);
  k.Bool("audio", c.audio);
  k.Int("pointing_mode", c.pointing_mode, 0, 2);
  // The range starts at 0, so -1, the choice by display, is had only by leaving the key out.
  k.Int("palette_foreground", c.palette_foreground, 0, 63);
  k.Int("palette_highlight", c.palette_highlight, 0, 63);
  k.Int("palette_background", c.palette_background, 0, 63);
  k.Int("break_x", c.break_x, -32768, 32767);
  k.Int("break_y", c.break_y, -32768, 32767);
  k.Float("symbol_x_factor", c.symbol_x_factor);
  k.Float("symbol_y_factor", c.symbol_y_factor);
  k.Float("symbol_rotation", c.symbol_rotation);
  if (const toml::node* n = k.Take("tablet")) {
    const toml::table* t = n->as_table();
    if (!t) Bad("tablet", "wants a table");
    Keys tk(*t, "tablet.");
    tk.Text("device", c.tablet_device);
    tk.Text("request", c.tablet_request);
    // Format and scale are kept as texts, so scale = 0.001 without quotes is refused.
    tk.Text("format", c.tablet_format);
    tk.Text("init", c.tablet_init);
    tk.Text("scale", c.tablet_scale);
    tk.RejectUnknown();
  }
  if (const toml::node* n = k.Take("plot_texts")) {
    const toml::table* t = n->as_table();
    if (!t) Bad("plot_texts", "wants a table of position = text");
    for (const auto& [key, v] : *t) {
      std::string name = "plot_texts." + std::string(key.str());
      int pos = 0;
      std::istringstream in{std::string(key.str())};
      // The number must use up the whole key: 12 passes, but 12a leaves the stream short of its
      // end and is refused.
      if (!(in >> pos) || !in.eof() || pos < 1 || pos > kPlotTexts)
        Bad(name, "the position must be 1..48");
      auto s = v.value_exact<std::string>();
      if (!s) Bad(name, "wants a text");
      // FillConfiguration writes these after the plotter profile and the tablet texts, so an entry
      // here wins over both.
      c.plot_texts[pos] = *s;
    }
  }
  k.RejectUnknown();
  return c;
}

Config LoadConfig(const std::filesystem::path& path) {
  // A caller that insists on the file must check for it first, as blocktool does for --config.
  if (path.empty() || !std::filesystem::exists(path)) return Config{};
  std::ifstream in(path);
  if (!in) throw ConfigError("BENDER configuration: cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return ParseConfig(text.str(), path.string());
}

}  // namespace ds::bender
