// The headless machine's key script: what a person at the keyboard and mouse does, one
// item at a time, taken only while the program waits for the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace ds::platform {

struct ScriptItem {
  enum class Kind { kKey, kBurst, kMouse, kMotion, kWait, kSnap };
  Kind kind = Kind::kKey;
  std::vector<Key> keys;  // kKey: one key; kBurst: the keys typed ahead together
  int x = 0, y = 0;       // kMouse: pixel position; kMotion: counts
  int buttons = 0;        // kMouse: bit 0 left, bit 1 right
  int ticks = 0;          // kWait
  std::string name;       // kSnap
  int line = 0;           // where the item stands in the script, for messages
  bool operator==(const ScriptItem&) const = default;
};

// A key by its script name: one character, or Enter, Esc, Tab, Backspace, Space, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10 (names in any case).
std::optional<Key> KeyByName(std::string_view name);

// The items of a script text, "type" and "key ... xN" already split into single keys.
// A malformed line throws std::runtime_error naming its line number.
std::vector<ScriptItem> ParseKeyScript(std::string_view text);
// The same from a file; an unreadable file throws std::runtime_error too.
std::vector<ScriptItem> LoadKeyScript(const std::filesystem::path& file);

}  // namespace ds::platform
