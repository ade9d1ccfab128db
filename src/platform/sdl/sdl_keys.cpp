/*
 * Turns SDL key-down and text-input events into the key codes a PC keyboard gives. One keystroke
 * can raise both events, so the two translators split the work and must stay complementary: a key
 * that TranslateKeyDown answers has to be dropped by TranslateText, or it would arrive twice.
 * Letters are therefore taken from the key-down and filtered out of the text, while digits and
 * punctuation go the other way. Neither keeps state; the caller passes in Num Lock.
 */
#include "platform/sdl/sdl_keys.h"

#include <cctype>
#include <string>

namespace ds::platform {

namespace {

// Here n counts from 0 for F1, so F3 gives 61 plain and 86 with Shift. With several modifiers
// held, Alt wins over Ctrl and Ctrl over Shift.
std::uint8_t FKeyScan(int n, Uint16 mod) {
  if (mod & KMOD_ALT) return static_cast<std::uint8_t>(104 + n);
  if (mod & KMOD_CTRL) return static_cast<std::uint8_t>(94 + n);
  if (mod & KMOD_SHIFT) return static_cast<std::uint8_t>(84 + n);
  return static_cast<std::uint8_t>(59 + n);
}

// Scan codes of the letter keys on the PC keyboard, for Alt+letter.
std::uint8_t LetterScan(char lower) {
  static const std::string rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Codes run on without gaps along each row, so the first key's code plus the position is enough:
  // 's' is 30 + 1 = 31.
  static const int first[3] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(lower);
    if (at != std::string::npos) return static_cast<std::uint8_t>(first[r] + static_cast<int>(at));
  }
  return 0;
}

std::optional<Scan> Navigation(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_HOME: return Scan::kHome;
    case SDLK_UP: return Scan::kUp;
    case SDLK_PAGEUP: return Scan::kPgUp;
    case SDLK_LEFT: return Scan::kLeft;
    case SDLK_RIGHT: return Scan::kRight;
    case SDLK_END: return Scan::kEnd;
    case SDLK_DOWN: return Scan::kDown;
    case SDLK_PAGEDOWN: return Scan::kPgDn;
    case SDLK_INSERT: return Scan::kIns;
    case SDLK_DELETE: return Scan::kDel;
    default: return std::nullopt;
  }
}

std::optional<Scan> Keypad(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_7: return Scan::kHome;
    case SDLK_KP_8: return Scan::kUp;
    case SDLK_KP_9: return Scan::kPgUp;
    case SDLK_KP_4: return Scan::kLeft;
    case SDLK_KP_6: return Scan::kRight;
    case SDLK_KP_1: return Scan::kEnd;
    case SDLK_KP_2: return Scan::kDown;
    case SDLK_KP_3: return Scan::kPgDn;
    case SDLK_KP_0: return Scan::kIns;
    case SDLK_KP_PERIOD: return Scan::kDel;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<KeyPress> TranslateKeyDown(SDL_Keycode sym, Uint16 mod, bool num_lock) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    return KeyPress{Key{0, FKeyScan(static_cast<int>(sym - SDLK_F1), mod)}};
  }
  if (auto s = Navigation(sym)) return KeyPress{Key::Extended(*s)};
  if (auto s = Keypad(sym)) {
    if (num_lock) return std::nullopt;  // the digit comes as text
    return KeyPress{Key::Extended(*s)};
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyPress{Key::Char(ctrl ? '\n' : '\r')};
    case SDLK_ESCAPE: return KeyPress{Key::Char('\x1b')};
    case SDLK_TAB: return shift ? KeyPress{Key{0, 15}} : KeyPress{Key::Char('\t')};
    case SDLK_BACKSPACE: return KeyPress{Key::Char(ctrl ? '\x7f' : '\b')};
    default: break;
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const char lower = static_cast<char>('a' + (sym - SDLK_a));
    // Alt is tested before Ctrl, so Ctrl+Alt+letter counts as Alt+letter.
    if (alt) return KeyPress{Key{0, LetterScan(lower)}};
    // Ctrl+A to Ctrl+Z become 1 to 26: 'c' gives 3.
    if (ctrl) return KeyPress{Key{static_cast<std::uint8_t>(lower - 'a' + 1), 0}};
    // Only Shift sets the case here; the flag goes along so that the receiver can tell a shifted
    // letter from a plain one.
    return KeyPress{Key::Char(shift ? static_cast<char>(lower - 32) : lower), shift};
  }
  return std::nullopt;
}

std::vector<Key> TranslateText(std::string_view utf8) {
  std::vector<Key> keys;
  for (char c : utf8) {
    // Unsigned, because std::isalpha is undefined for negative values. Bytes of multi-byte UTF-8
    // characters are all 128 or more, so an accented letter yields no keys at all.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126 || std::isalpha(u)) continue;
    keys.push_back(Key::Char(c));
  }
  return keys;
}

}  // namespace ds::platform
