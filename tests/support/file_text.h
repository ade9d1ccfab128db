// Small text helpers the tests that drive the programs through /bin/sh share.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ds::test {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One word for /bin/sh, whatever it holds.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace ds::test
