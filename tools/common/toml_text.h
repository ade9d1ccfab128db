// The TOML of a settings file (BENDER's, a plotter's device profile): a syntax error becomes
// the caller's own error, naming the file and the line, so a user finds the typing slip.
#pragma once

#include <toml++/toml.h>

#include <sstream>
#include <string_view>

namespace ds::tools {

template <class Error>
toml::table ParseSettingsText(std::string_view text, std::string_view what,
                              std::string_view source) {
  try {
    return toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    std::ostringstream s;
    s << what << " " << source << ": " << e.description() << " at line " << e.source().begin.line;
    throw Error(s.str());
  }
}

}  // namespace ds::tools
