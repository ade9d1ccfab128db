// --help and --version, the same on every program and tool of the system.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ds::tools {

// The release, as the build names it.
std::string_view Version();

// "NAME (draftstation) VERSION", the first line of every --version.
std::string VersionLine(std::string_view name);

// Gives a tool's parser --version and a footer that names its manual page; CLI11 gives
// --help itself.
void AddStandardFlags(CLI::App& app, std::string_view name);

// For a program without a parser: the answer to --help (usage) or --version among the
// arguments, and the exit code to end with; nullopt when neither is asked for.
std::optional<int> AnswerStandardFlags(int argc, const char* const* argv, std::string_view name,
                                       std::string_view usage);

}  // namespace ds::tools
