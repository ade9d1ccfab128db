// Whole host files for records that are not the programs' DOS files (the shared block on
// its way to an outside program, tool output). Replacement is atomic and durable: the
// bytes go to a temporary file in the same folder, are synced, and are renamed over the
// old file, so a reader never sees half a record and a crash leaves the old one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace ds::platform {

struct HostFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& path);
void ReplaceHostFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace ds::platform
