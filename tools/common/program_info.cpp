/*
 * Gives programs the same answer to --version, either through a CLI11 parser set up by
 * AddStandardFlags or through the plain argument scan of AnswerStandardFlags; both take the text
 * from VersionLine.
 */
#include "common/program_info.h"

#include <iostream>

namespace ds::tools {

std::string_view Version() { return DS_VERSION; }

std::string VersionLine(std::string_view name) {
  return std::string(name) + " (draftstation) " + std::string(Version());
}

void AddStandardFlags(CLI::App& app, std::string_view name) {
  app.set_version_flag("--version", VersionLine(name), "print the version and end");
  app.footer("See the manual page " + std::string(name) + "(1).");
}

std::optional<int> AnswerStandardFlags(int argc, const char* const* argv, std::string_view name,
                                       std::string_view usage) {
  // Starts after the program name and stops at the first match: --help --version prints the usage
  // only.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::cout << VersionLine(name) << "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace ds::tools
