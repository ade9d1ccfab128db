// RECORDER: an outside program for the hand-over tests, installed under the names the
// editor starts (ARROWS, HUSK, ...). It appends one JSON line to the file DS_RECORD with
// the name it was started under, the fields the editor prepared and which scratch files
// lie in the data folder, and hands back without changing the block.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "shared/block_file.h"

int main(int, char** argv) {
  const char* block_file = std::getenv("DS_BLOCK");
  const char* record = std::getenv("DS_RECORD");
  const char* data = std::getenv("DS_DATA");
  if (!block_file || !record || !data) {
    std::cerr << "RECORDER: DS_BLOCK, DS_RECORD and DS_DATA must be set\n";
    return 4;
  }
  ds::SharedBlock b;
  try {
    b = ds::ReadBlockFile(block_file);
  } catch (const std::exception& e) {
    std::cerr << "RECORDER: " << e.what() << "\n";
    return 5;
  }
  const std::filesystem::path dir(data);
  const nlohmann::json line = {
      {"name", std::filesystem::path(argv[0]).filename().string()},
      {"RESUMESEL", b.RESUMESEL},
      {"NEXTMENU", b.NEXTMENU},
      {"CMD", b.CMD},
      {"M", b.M},
      {"SAVEFILE", b.SAVEFILE},
      {"scratch_dat", std::filesystem::exists(dir / "SCRATCH.DAT")},
      {"scratch_pic", std::filesystem::exists(dir / "SCRATCH.PIC")},
  };
  std::ofstream(record, std::ios::app) << line.dump() << "\n";
  return 0;
}
