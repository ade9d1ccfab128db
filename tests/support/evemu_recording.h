// Recordings of a pen in evemu's text format, as evemu-record writes them: the device's
// description (name, ids, the bit masks of its event codes, its absolute axes), then one
// line an event. The tests write them here and read them back through libevemu.
#pragma once

#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace ds::test {

struct EvemuAxis {
  unsigned code;
  int minimum, maximum, resolution;
};

class EvemuRecording {
 public:
  // A device with these absolute axes and key codes (SYN, KEY and ABS events).
  EvemuRecording(const std::string& name, std::initializer_list<EvemuAxis> axes,
                 std::initializer_list<unsigned> keys) {
    text_ = "# EVEMU 1.3\n# Input device name: \"" + name + "\"\nN: " + name +
            "\nI: 0003 056a 0027 0110\nP: 00 00 00 00 00 00 00 00\n";
    text_ += Mask(0, {EV_SYN, EV_KEY, EV_ABS});
    text_ += Mask(EV_KEY, keys);
    std::vector<unsigned> codes;
    for (const EvemuAxis& a : axes) codes.push_back(a.code);
    text_ += Mask(EV_ABS, codes);
    char line[96];
    for (const EvemuAxis& a : axes) {
      std::snprintf(line, sizeof line, "A: %02x %d %d 0 0 %d\n", a.code, a.minimum, a.maximum,
                    a.resolution);
      text_ += line;
    }
  }

  // One event, a millisecond after the last.
  EvemuRecording& Event(unsigned type, unsigned code, int value) {
    char line[96];
    std::snprintf(line, sizeof line, "E: %lu.%06lu %04x %04x %d\n", ms_ / 1000, (ms_ % 1000) * 1000,
                  type, code, value);
    ++ms_;
    text_ += line;
    return *this;
  }
  EvemuRecording& Key(unsigned code, bool down) { return Event(EV_KEY, code, down ? 1 : 0); }
  EvemuRecording& At(int x, int y) { return Event(EV_ABS, ABS_X, x).Event(EV_ABS, ABS_Y, y); }
  // The end of a frame.
  EvemuRecording& Sync() { return Event(EV_SYN, SYN_REPORT, 0); }

  const std::string& text() const { return text_; }

 private:
  // The mask lines of one event type, eight bytes a line, as many lines as its highest code
  // needs.
  static std::string Mask(unsigned type, const std::vector<unsigned>& codes) {
    unsigned top = 0;
    for (const unsigned c : codes) top = std::max(top, c);
    std::vector<unsigned char> bytes((top / 64 + 1) * 8, 0);
    for (const unsigned c : codes) bytes[c / 8] |= static_cast<unsigned char>(1U << (c % 8));
    std::string out;
    char part[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % 8 == 0) {
        std::snprintf(part, sizeof part, "B: %02x", type);
        out += part;
      }
      std::snprintf(part, sizeof part, " %02x", bytes[i]);
      out += part;
      if (i % 8 == 7) out += "\n";
    }
    return out;
  }

  std::string text_;
  unsigned long ms_ = 0;
};

}  // namespace ds::test
