// Palette-indexed PNG files of a Frame: what the headless dumps and the golden tests use,
// so that a comparison is by attribute, exactly.
#pragma once

#include <filesystem>
#include <optional>

#include "screen.h"

namespace ds::platform {

// Writes the frame as an 8-bit palette PNG (palette = frame.colours). Throws
// std::runtime_error on an I/O failure.
void WritePng(const std::filesystem::path& path, const Frame& frame);
// Reads a palette PNG written by WritePng; nullopt when the file is missing or not one.
std::optional<Frame> ReadPng(const std::filesystem::path& path);

}  // namespace ds::platform
