// Host key presses as the PC's keyboard would deliver them.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace ds::platform {

struct KeyPress {
  Key key;
  bool shifted = false;
  bool operator==(const KeyPress&) const = default;
};

// A key-down event: letters, control keys, Ctrl/Alt combinations and the extended keys
// (F1-F10 with Shift, Ctrl and Alt; the keypad as arrows while Num Lock is off). Printable
// characters other than letters come from text input instead, so that the host's keyboard
// layout decides them; nullopt for those and for keys the PC has no code for.
std::optional<KeyPress> TranslateKeyDown(SDL_Keycode sym, Uint16 mod, bool num_lock);
// A text-input event: its printable ASCII characters other than letters.
std::vector<Key> TranslateText(std::string_view utf8);

}  // namespace ds::platform
