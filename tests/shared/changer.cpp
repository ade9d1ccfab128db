// CHANGER: an outside program for the hand-over tests. It follows docs/handover.md: reads
// the block named by DS_BLOCK, changes a few fields, writes it back atomically and names
// the next program in DS_NEXT. CMD chooses a misbehaviour: "FAIL" exits 3 without
// writing, "GARBAGE" leaves a broken block, "NEXT:NAME" asks for NAME, "AGAIN" counts its
// runs in X(2) and asks for itself again (until its fortieth run, which fails).
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "shared/block_file.h"

int main() {
  const char* block_file = std::getenv("DS_BLOCK");
  const char* next_file = std::getenv("DS_NEXT");
  if (!block_file || !next_file) {
    std::cerr << "CHANGER: DS_BLOCK and DS_NEXT must be set\n";
    return 4;
  }
  ds::SharedBlock b;
  try {
    b = ds::ReadBlockFile(block_file);
  } catch (const std::exception& e) {
    std::cerr << "CHANGER: " << e.what() << "\n";
    return 5;
  }
  if (b.CMD == "FAIL") return 3;
  if (b.CMD == "GARBAGE") {
    std::ofstream(block_file, std::ios::binary | std::ios::trunc) << "DSBK";
    return 0;
  }
  if (b.CMD == "AGAIN") {
    // Far past any bound it gives up by itself, so that a chain without one ends too.
    if (b.X.at(2) >= 40) return 3;
    b.X.at(2) += 1;
    ds::WriteBlockFile(block_file, b);
    std::ofstream(next_file) << "CHANGER\n";
    return 0;
  }
  std::string next = "MAIN";
  if (b.CMD.rfind("NEXT:", 0) == 0) next = b.CMD.substr(5);
  b.XMIN = 42.5f;
  b.CMD = "CHANGED";
  b.X.at(1) = 3.25f;
  b.SY.at(2) = -7;
  b.PlotText(47) = "outside";
  b.RESUMESEL = 6;
  ds::WriteBlockFile(block_file, b);
  std::ofstream(next_file) << next << "\n";
  return 0;
}
