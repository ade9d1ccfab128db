// The shared block as a file: how it travels to an outside program and back, and how
// the tools keep it. The layout is in docs/shared-block.md; an outside program declares
// the same record from that table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/shared_block.h"

namespace ds {

inline constexpr std::uint8_t kBlockMagic[4] = {'D', 'S', 'B', 'K'};
inline constexpr std::uint16_t kBlockVersion = 1;
// The largest upper bound of a dynamic array: indices are 16-bit integers.
inline constexpr std::int32_t kMaxUpperBound = 32767;
// MAXPTS + 7 must still be an index.
inline constexpr int kMaxMaxPts = 32759;

// A block file that is truncated, foreign or inconsistent; the message names the field.
class BlockFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Encodes the block. Only what cannot be encoded at all (a text over 65535 bytes) throws;
// consistency is the reader's business, so tests can make bad files.
std::vector<std::uint8_t> SerializeBlock(const SharedBlock& b);
// Decodes and checks everything (CheckBlock included); throws BlockFileError.
SharedBlock DeserializeBlock(std::span<const std::uint8_t> bytes);
// The consistency rules every block passed between programs keeps: MAXPTS, M, the sizes
// of the point list and of the picture buffers, DISPSET. Throws BlockFileError.
void CheckBlock(const SharedBlock& b);

// Reads and checks a block file (BlockFileError, also for a file that cannot be read).
SharedBlock ReadBlockFile(const std::filesystem::path& path);
// Checks the block, then replaces path atomically (a temporary file in the same folder,
// renamed over it), so a reader never sees half a block.
void WriteBlockFile(const std::filesystem::path& path, const SharedBlock& b);
// The same atomic replace for any bytes (the JSON dump uses it too).
void ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace ds
