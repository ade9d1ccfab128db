/*
 * Builds one Settings value from environment variables, a TOML file and built-in defaults, in that
 * order of precedence. File values are first turned into text, so the same parsers check both
 * sources, and a rejected value throws std::runtime_error naming the variable or file key it came
 * from. The order inside Load matters: the data folder becomes drive C, drive overrides come next,
 * and the printer's default path is derived from the resulting C.
 */
#include "platform/settings.h"

#include <toml++/toml.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// Being noreturn, it lets the parsers end on a call to it without a return value.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
  throw std::runtime_error("platform settings: " + where + ": " + what);
}

bool ParseBool(const std::string& where, const std::string& text) {
  std::string t;
  // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
  for (char c : text) t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return false;
  Bad(where, "expected 0 or 1, got \"" + text + "\"");
}

int ParseScale(const std::string& where, const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Requiring every character to be used rejects "2x", where stoi stops after the 2. A text stoi
  // refuses leaves value at 0, which the range check catches too.
  if (used != text.size() || text.empty() || value < 1 || value > 16) {
    Bad(where, "expected a whole number 1 to 16, got \"" + text + "\"");
  }
  return value;
}

double ParsePause(const std::string& where, const std::string& text) {
  std::size_t used = 0;
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Written as !(value >= 0) so that "nan", which stod accepts, fails as well; "inf" falls to the
  // upper limit.
  if (used != text.size() || text.empty() || !(value >= 0) || value > 1000) {
    Bad(where, "expected milliseconds 0 to 1000, got \"" + text + "\"");
  }
  return value;
}

Settings::Backend ParseBackend(const std::string& where, const std::string& text) {
  if (text == "window") return Settings::Backend::kWindow;
  if (text == "headless") return Settings::Backend::kHeadless;
  Bad(where, "expected window or headless, got \"" + text + "\"");
}

// Empty parts are dropped, so "/a::/b:" gives /a and /b, and an empty text gives an empty list.
std::vector<fs::path> SplitPath(const std::string& text) {
  std::vector<fs::path> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t colon = text.find(':', start);
    const std::string part =
        text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!part.empty()) out.emplace_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

// The /proc link leads to the running binary itself, whatever the working directory or the way it
// was started. If it cannot be read, the current folder stands in.
fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

// The TOML file's values as texts, so both sources pass through one set of checks.
class TomlSource {
 public:
  // The first non-empty variable decides the path, and later ones are not tried even if that file
  // is missing. A missing file is an error only when DS_PLATFORM_FILE named it; otherwise the
  // table stays empty and each lookup yields nullopt.
  TomlSource(const Settings::Environment& env) {
    fs::path file;
    bool named = false;
    if (auto p = env("DS_PLATFORM_FILE"); p && !p->empty()) {
      file = *p;
      named = true;
    } else if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty()) {
      file = fs::path(*x) / "draftstation" / "platform.toml";
    } else if (auto h = env("HOME"); h && !h->empty()) {
      file = fs::path(*h) / ".config" / "draftstation" / "platform.toml";
    }
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) {
      if (named) Bad(file.string(), "the file named by DS_PLATFORM_FILE does not exist");
      return;
    }
    name_ = file.string();
    try {
      table_ = toml::parse_file(name_);
    } catch (const toml::parse_error& e) {
      Bad(name_,
          std::string(e.description()) + " at line " + std::to_string(e.source().begin.line));
    }
  }

  // Indexing a missing key, or a key inside a missing table, gives an empty node view rather than
  // an error, and Value turns that into nullopt.
  std::optional<std::string> Text(std::string_view key) const {
    return Value(table_[key], std::string(key));
  }
  std::optional<std::string> Text(std::string_view table, std::string_view key) const {
    return Value(table_[table][key], std::string(table) + "." + std::string(key));
  }
  const toml::table& table() const { return table_; }
  std::string Where(std::string_view key) const { return name_ + ": " + std::string(key); }

 private:
  // The exact getters do not convert between types, so each TOML type has its own branch. A float
  // is written with six decimals: 0.5 becomes "0.500000", which ParsePause reads back, while a
  // scale of 2.0 becomes "2.000000" and ParseScale rejects it.
  std::optional<std::string> Value(toml::node_view<const toml::node> node,
                                   const std::string& key) const {
    if (!node) return std::nullopt;
    if (auto s = node.value_exact<std::string>()) return *s;
    if (auto b = node.value_exact<bool>()) return *b ? "1" : "0";
    if (auto i = node.value_exact<std::int64_t>()) return std::to_string(*i);
    if (auto d = node.value_exact<double>()) return std::to_string(*d);
    if (auto a = node.as_array()) {
      std::string joined;
      for (const auto& item : *a) {
        auto s = item.value_exact<std::string>();
        if (!s) Bad(Where(key), "expected an array of texts");
        // Joined with colons, the form SplitPath takes apart: ["/a", "/b"] becomes "/a:/b".
        joined += (joined.empty() ? "" : ":") + *s;
      }
      return joined;
    }
    Bad(Where(key), "unexpected value type");
  }

  std::string name_;
  toml::table table_;
};

}  // namespace

Settings Settings::Load() {
  return Load([](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  });
}

// Taking the environment as a function lets a caller supply variables without touching the
// process's own.
Settings Settings::Load(const Environment& env) {
  const TomlSource toml(env);
  static const char* const kKeys[] = {"machine",    "keys",     "out",   "data",         "drives",
                                      "lpt1",       "com",      "bin",   "program_path", "scale",
                                      "fullscreen", "pause_ms", "sound", "share"};
  // A misspelt top-level key stops the load here instead of being silently ignored.
  for (const auto& [key, value] : toml.table()) {
    bool known = false;
    for (const char* k : kKeys) known = known || key.str() == k;
    if (!known) Bad(toml.Where(key.str()), "unknown setting");
    (void)value;
  }
  Settings s;
  // The environment wins; the file fills in what it leaves unset.
  auto pick = [&](const char* var, std::string_view key, auto&& apply) {
    // A variable that is set but empty still counts as set and hides the file's value; the
    // setting's own check then decides whether empty is allowed.
    if (auto v = env(var)) {
      apply(std::string(var), *v);
    } else if (auto t = toml.Text(key)) {
      apply(toml.Where(key), *t);
    }
  };
  pick("DS_MACHINE", "machine",
       [&](const std::string& w, const std::string& v) { s.backend = ParseBackend(w, v); });
  pick("DS_KEYS", "keys", [&](const std::string&, const std::string& v) { s.keys = v; });
  pick("DS_OUT", "out", [&](const std::string&, const std::string& v) { s.out = v; });
  fs::path data;
  pick("DS_DATA", "data", [&](const std::string& w, const std::string& v) {
    if (v.empty()) Bad(w, "empty folder");
    data = v;
  });
  if (data.empty()) {
    if (auto x = env("XDG_DATA_HOME"); x && !x->empty()) {
      data = fs::path(*x) / "draftstation";
    } else if (auto h = env("HOME"); h && !h->empty()) {
      data = fs::path(*h) / ".local" / "share" / "draftstation";
    } else {
      data = fs::path("draftstation-data");
    }
  }
  // Set before the drive loop, so DS_DRIVE_C or a C entry under drives replaces the data folder.
  s.drives['C'] = data;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("DS_DRIVE_") + letter;
    std::optional<std::string> v = env(var);
    std::string where = var;
    if (!v) {
      v = toml.Text("drives", std::string(1, letter));
      // The file may use either case, and the capital wins when both are present.
      if (!v) v = toml.Text("drives", std::string(1, static_cast<char>(letter - 'A' + 'a')));
      where = toml.Where("drives." + std::string(1, letter));
    }
    if (!v) continue;
    if (v->empty()) Bad(where, "empty folder");
    s.drives[letter] = *v;
  }
  // The loop above asks only for single letters, so a key such as "CD" would go unnoticed without
  // this pass.
  if (const auto* drives = toml.table()["drives"].as_table()) {
    for (const auto& [key, value] : *drives) {
      const std::string k(key.str());
      if (k.size() != 1 || !std::isalpha(static_cast<unsigned char>(k[0]))) {
        Bad(toml.Where("drives." + k), "a drive is one letter A to Z");
      }
      (void)value;
    }
  }
  pick("DS_LPT1", "lpt1", [&](const std::string& w, const std::string& v) {
    if (v.empty() || v == "|") Bad(w, "empty printer port");
    s.lpt1 = v;
  });
  for (int n = 1; n <= 4; ++n) {
    // Ports count from 1 but the tty devices from 0: COM1 defaults to /dev/ttyS0.
    s.com[n] = "/dev/ttyS" + std::to_string(n - 1);
    const std::string var = "DS_COM" + std::to_string(n);
    std::optional<std::string> v = env(var);
    if (!v) v = toml.Text("com", "COM" + std::to_string(n));
    if (!v) v = toml.Text("com", std::to_string(n));
    if (!v) continue;
    if (v->empty() || (*v)[0] != '/') Bad(var, "expected a device path, got \"" + *v + "\"");
    s.com[n] = *v;
  }
  pick("DS_PROGRAM_PATH", "program_path",
       [&](const std::string&, const std::string& v) { s.program_path = SplitPath(v); });
  pick("DS_BIN", "bin", [&](const std::string&, const std::string& v) { s.bin = v; });
  // Also reached when the setting was given as an empty text.
  if (s.bin.empty()) s.bin = ExecutableFolder();
  pick("DS_SHARE", "share", [&](const std::string& w, const std::string& v) {
    if (v.empty()) Bad(w, "empty folder");
    s.share = v;
  });
  if (s.share.empty()) s.share = ShareFolderFor(ExecutableFolder());
  // The starter symbols on a drive of their own, so MISC S reaches them as "S:" in the
  // drive table wherever the system is installed.
  if (std::error_code ec; !s.drives.count('S') && fs::is_directory(s.share / "symbols", ec)) {
    s.drives['S'] = s.share / "symbols";
  }
  pick("DS_SCALE", "scale",
       [&](const std::string& w, const std::string& v) { s.window_scale = ParseScale(w, v); });
  pick("DS_FULLSCREEN", "fullscreen",
       [&](const std::string& w, const std::string& v) { s.fullscreen = ParseBool(w, v); });
  pick("DS_PAUSE_MS", "pause_ms",
       [&](const std::string& w, const std::string& v) { s.pause_unit_ms = ParsePause(w, v); });
  pick("DS_SOUND", "sound",
       [&](const std::string& w, const std::string& v) { s.sound = ParseBool(w, v); });
  // Left until the drives are final, so the printer file follows an overridden C.
  if (s.lpt1.empty()) s.lpt1 = (s.drives['C'] / "LPT1.PRN").string();
  return s;
}

// With the program in /usr/bin this is /usr/share/draftstation if that folder exists, otherwise
// /usr, the parent of the program's folder.
fs::path Settings::ShareFolderFor(const fs::path& exe_folder) {
  const fs::path installed = exe_folder.parent_path() / "share" / "draftstation";
  std::error_code ec;
  return fs::is_directory(installed, ec) ? installed : exe_folder.parent_path();
}

// Creates the folder on demand and ignores a failure, so the returned path may not exist. The
// fallback serves a Settings without a C drive, which Load always sets.
fs::path Settings::DataFolder() const {
  const auto it = drives.find('C');
  fs::path folder = it == drives.end() ? fs::path("draftstation-data") : it->second;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace ds::platform
