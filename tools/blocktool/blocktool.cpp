// blocktool: makes, shows and changes shared block files from the shell and from tests.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bender/bender.h"
#include "common/program_info.h"
#include "shared/block_file.h"
#include "shared/block_json.h"

namespace {

// LoadConfig takes a missing file as the defaults, so a path given with --config is checked here
// first. The block is complete before WriteBlockFile is entered, so a configuration error leaves
// an existing block file as it was.
int New(const std::string& file, const std::string& config) {
  std::filesystem::path path =
      config.empty() ? ds::bender::DefaultConfigPath() : std::filesystem::path(config);
  if (!config.empty() && !std::filesystem::exists(path))
    throw ds::bender::ConfigError("no configuration file " + config);
  ds::WriteBlockFile(file, ds::bender::NewBlock(ds::bender::LoadConfig(path)));
  return 0;
}

int Dump(const std::string& file) {
  std::cout << ds::DumpBlockJson(ds::ReadBlockFile(file)).dump(1) << "\n";
  return 0;
}

// The merge is done in memory and written back last, so bad JSON on stdin throws before the file
// is touched.
int Set(const std::string& file) {
  ds::SharedBlock b = ds::ReadBlockFile(file);
  nlohmann::ordered_json changes;
  try {
    changes = nlohmann::ordered_json::parse(std::cin);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(std::string("the changes on stdin are not JSON: ") + e.what());
  }
  ds::MergeBlockJson(b, changes);
  ds::WriteBlockFile(file, b);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes, shows and changes draftstation shared block files."};
  ds::tools::AddStandardFlags(app, "blocktool");
  app.require_subcommand(1);
  // One variable serves all three subcommands, since just one of them can be given.
  std::string file, config;
  auto* cmd_new = app.add_subcommand("new", "write a block as BENDER makes it (RESUMESEL 9)");
  cmd_new->add_option("FILE", file, "block file to write")->required();
  cmd_new->add_option("--config", config,
                      "BENDER configuration file (default: DS_CONFIG or "
                      "~/.config/draftstation/bender.toml)");
  auto* cmd_dump = app.add_subcommand("dump", "print the block as JSON");
  cmd_dump->add_option("FILE", file, "block file")->required()->check(CLI::ExistingFile);
  auto* cmd_set = app.add_subcommand("set", "merge a JSON object from stdin into the block");
  cmd_set->add_option("FILE", file, "block file")->required()->check(CLI::ExistingFile);
  // Returns from main by itself after --help, --version or a usage error, so a subcommand has been
  // parsed once control gets past it.
  CLI11_PARSE(app, argc, argv);
  try {
    if (cmd_new->parsed()) return New(file, config);
    if (cmd_dump->parsed()) return Dump(file);
    // With exactly one subcommand required, set is the one left here.
    return Set(file);
  } catch (const std::exception& e) {
    std::cerr << "blocktool: " << e.what() << "\n";
    return 1;
  }
}
