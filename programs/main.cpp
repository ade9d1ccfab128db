// The runner: sets up the machine and the shared block and runs the programs one after
// another as they hand over (docs/handover.md).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "bender/bender.h"
#include "built_ins.h"
#include "common/program_info.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "shared/block_file.h"
#include "shared/block_json.h"
#include "shared/program_chain.h"
#include "shared/program_registry.h"

namespace {

// Used for the start name, the argument and the text shown on the screen, which makes program
// names case-insensitive.
std::string Upper(std::string s) {
  // std::toupper is defined only for unsigned char values and EOF, so the lambda takes its byte as
  // unsigned char; a plain char above 127 could arrive as a negative number.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A second start on a data folder that a session holds: told on the screen and on
// standard error, and refused once a key is pressed (or the machine is switched off).
int RefuseSecondStart(ds::platform::Machine& m, const std::string& name, long holder) {
  // Any nonzero holder leads here, but only a positive one is shown as a process number; otherwise
  // the message simply leaves it out.
  const std::string pid = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
  std::cerr << name << ": the data folder " << m.session().folder().string()
            << " is in use by another session" << pid << "; this start is refused\n";
  ds::platform::Screen& s = m.screen();
  s.SetMode(0);
  s.Cls();
  s.Color(14);
  s.Locate(9, 22);
  s.Print("THE DATA FOLDER IS IN USE");
  s.Color(15);
  s.Locate(11, 22);
  s.Print("BY ANOTHER SESSION" + Upper(pid));
  s.Locate(16, 27);
  s.Print("PRESS RETURN TO EXIT");
  // A PowerOff thrown during the wait ends it just as a key does, so both ways out reach the dump
  // below and return 3.
  try {
    while (m.keyboard().Inkey().empty()) m.Idle();
  } catch (const ds::platform::PowerOff&) {
  }
  if (m.backend().headless()) m.Dump("final");
  return 3;
}

constexpr std::string_view kUsage =
    "Usage: draftstation [MAIN | TRACER | FAIRE | BENDER]\n"
    "       MAIN | TRACER | FAIRE | BENDER\n"
    "\n"
    "The drafting and digitising workstation. Started under one of its program names (or\n"
    "with it as the argument) it runs that program: MAIN the editor, TRACER digitising,\n"
    "FAIRE smoothing, BENDER the configuration and first start of the editor (the default).\n"
    "The programs take no other arguments; the settings come from the environment\n"
    "(DS_MACHINE, DS_DATA, DS_CONFIG, DS_BLOCK, ...) and the files\n"
    "~/.config/draftstation/platform.toml and bender.toml.\n"
    "\n"
    "  -h, --help     print this and end\n"
    "      --version  print the version and end\n"
    "\n"
    "See the manual page draftstation(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // The directory is dropped, so a link named TRACER works from any folder. An argc of 0 gives an
  // empty name.
  const std::string started_as = std::filesystem::path(argc > 0 ? argv[0] : "").filename().string();
  std::string name = Upper(started_as);
  // The start name wins over the argument. Started as draftstation with the argument "tracer", the
  // first name is DRAFTSTATION, which is none of the four, so TRACER is taken; without an argument
  // it is BENDER. The argument is not checked here and goes to RunChain as it is.
  if (name != "MAIN" && name != "TRACER" && name != "FAIRE" && name != "BENDER")
    name = argc > 1 ? Upper(argv[1]) : "BENDER";
  // Answered before the machine is created and the folder locked, so help and version also work
  // while a session is running.
  if (auto code = ds::tools::AnswerStandardFlags(argc, argv, started_as, kUsage)) return *code;

  std::unique_ptr<ds::platform::Machine> machine;
  try {
    machine = ds::platform::Machine::Create(ds::platform::Settings::Load());
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    return 1;
  }

  // One session on a data folder at a time.
  if (const long holder = machine->session().Lock(); holder != 0)
    return RefuseSecondStart(*machine, name, holder);

  const char* block_env = std::getenv("DS_BLOCK");
  // An empty DS_BLOCK counts as unset; the empty path then stands for "no block file" both here
  // and at the write-back.
  const std::filesystem::path block_file = block_env && *block_env ? block_env : "";
  ds::SharedBlock block;
  try {
    // A block file error ends with code 2, while a failure in the configuration or anything else
    // ends with 1.
    block = block_file.empty()
                ? ds::bender::NewBlock(ds::bender::LoadConfig(ds::bender::DefaultConfigPath()))
                : ds::ReadBlockFile(block_file);
  } catch (const ds::BlockFileError& e) {
    std::cerr << name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    return 1;
  }

  // The block is captured by reference, so each dump writes its state at that moment and not the
  // one at registration.
  machine->SetDumpHook([&block](const std::filesystem::path& dir, std::string_view snap) {
    const std::string text = ds::DumpBlockJson(block).dump(1) + "\n";
    ds::ReplaceFile(dir / (std::string(snap) + ".json"),
                    {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  });

  int code = 0;
  try {
    ds::ChainEnd end = ds::RunChain(*machine, block, ds::BuiltInPrograms(), name);
    code = end.exit_code;
    // A switched-off machine gets no final dump.
    if (!end.power_off && machine->backend().headless()) machine->Dump("final");
  } catch (const ds::RunError& e) {
    std::cerr << name << ": error " << e.number() << ": " << e.what() << "\n";
    code = 1;
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    code = 1;
  }

  // The write-back also follows a run that ended in an error, so the block's last state is kept. A
  // failed write turns code 0 into 2 but leaves an earlier failure code as it was.
  if (!block_file.empty()) {
    try {
      ds::WriteBlockFile(block_file, block);
    } catch (const std::exception& e) {
      std::cerr << name << ": the shared block could not be written back: " << e.what() << "\n";
      if (code == 0) code = 2;
    }
  }
  return code;
}
