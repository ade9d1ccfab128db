/*
 * Turns key script text into a flat list of ScriptItems in script order. LoadKeyScript reads the
 * whole file and hands its text to ParseKeyScript, which cuts it into lines and has ParseLine
 * append the items of each. Errors gain their place on the way out: ParseLine and its helpers
 * throw a LineError with the bare complaint, ParseKeyScript adds the line number, and
 * LoadKeyScript puts the file name in front. The first bad line ends the parse, so a caller gets
 * the full list or an exception.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ds::platform {

namespace {

constexpr int kMaxRepeat = 100000;

struct Named {
  std::string_view name;
  Key key;
};

// Names stand in capitals because KeyByName looks up the upper-cased word; an entry with a small
// letter would never match.
const Named kNamedKeys[] = {
    {"ENTER", Key::Char('\r')},
    {"ESC", Key::Char('\x1b')},
    {"TAB", Key::Char('\t')},
    {"BACKSPACE", Key::Char('\b')},
    {"SPACE", Key::Char(' ')},
    {"UP", Key::Extended(Scan::kUp)},
    {"DOWN", Key::Extended(Scan::kDown)},
    {"LEFT", Key::Extended(Scan::kLeft)},
    {"RIGHT", Key::Extended(Scan::kRight)},
    {"HOME", Key::Extended(Scan::kHome)},
    {"END", Key::Extended(Scan::kEnd)},
    {"PGUP", Key::Extended(Scan::kPgUp)},
    {"PGDN", Key::Extended(Scan::kPgDn)},
    {"INS", Key::Extended(Scan::kIns)},
    {"DEL", Key::Extended(Scan::kDel)},
};

// A type of its own lets ParseKeyScript add the line number to script errors alone; other
// exceptions, such as a failed allocation, pass through unchanged.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The words are views into s, so the text must outlive them. None is empty, which is why callers
// may take front() of a word unchecked.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// from_chars stops at the first character that is no digit, so the word counts only if ptr reaches
// its end: 12a fails, as do +5, a number too large for int and the empty word left by a bare x.
int Integer(std::string_view word, int lo, int hi, const char* what) {
  int v = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, v);
  if (ec != std::errc() || ptr != end || v < lo || v > hi) {
    throw LineError(std::string(what) + " must be a whole number from " + std::to_string(lo) +
                    " to " + std::to_string(hi) + ", not '" + std::string(word) + "'");
  }
  return v;
}

Key NamedKey(std::string_view word) {
  std::optional<Key> key = KeyByName(word);
  if (!key) throw LineError("unknown key name '" + std::string(word) + "'");
  return *key;
}

// Words after the expected ones may only be a comment.
void NoMore(const std::vector<std::string_view>& words, std::size_t expected) {
  if (words.size() > expected && words[expected].front() != '#') {
    throw LineError("unexpected '" + std::string(words[expected]) + "'");
  }
}

// A line yields no item, one, or many: type and key append single-key items and return early,
// while the other commands fill one item that the last line appends.
void ParseLine(std::string_view line, int number, std::vector<ScriptItem>& items) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || words[0].front() == '#') return;
  const std::string command(words[0]);
  ScriptItem item;
  item.line = number;
  if (command == "type") {
    // The text runs to the end of the line after one blank: blanks and "#" are typed too.
    const std::size_t start = line.find("type") + 5;
    // For "type ab" start is 5 and the text is ab. A bare "type" has size 4, and the size test
    // must come first because substr throws out_of_range past the end.
    if (start > line.size() || line.substr(start).empty()) throw LineError("type needs a text");
    for (char c : line.substr(start)) {
      item.keys = {Key::Char(c)};
      items.push_back(item);
    }
    return;
  }
  if (command == "key") {
    if (words.size() < 2) throw LineError("key needs a key name");
    item.keys = {NamedKey(words[1])};
    int repeat = 1;
    std::size_t used = 2;
    // Only a small x marks a count: "key Up x3" gives three items, while X3 is left to NoMore and
    // refused.
    if (words.size() > 2 && words[2].front() == 'x') {
      repeat = Integer(words[2].substr(1), 1, kMaxRepeat, "the repeat count");
      used = 3;
    }
    NoMore(words, used);
    for (int i = 0; i < repeat; ++i) items.push_back(item);
    return;
  }
  if (command == "burst") {
    // Every word is a key here, "#" included: a burst line carries no comment.
    if (words.size() < 2) throw LineError("burst needs at least one key name");
    for (std::size_t i = 1; i < words.size(); ++i) item.keys.push_back(NamedKey(words[i]));
    item.kind = ScriptItem::Kind::kBurst;
  } else if (command == "mouse") {
    if (words.size() < 4) throw LineError("mouse needs X Y BUTTONS");
    item.kind = ScriptItem::Kind::kMouse;
    item.x = Integer(words[1], 0, 639, "X");
    item.y = Integer(words[2], 0, 349, "Y");
    item.buttons = Integer(words[3], 0, 3, "BUTTONS");
    NoMore(words, 4);
  } else if (command == "motion") {
    if (words.size() < 3) throw LineError("motion needs DX DY");
    item.kind = ScriptItem::Kind::kMotion;
    item.x = Integer(words[1], -32768, 32767, "DX");
    item.y = Integer(words[2], -32768, 32767, "DY");
    NoMore(words, 3);
  } else if (command == "wait") {
    if (words.size() < 2) throw LineError("wait needs TICKS");
    item.kind = ScriptItem::Kind::kWait;
    item.ticks = Integer(words[1], 0, 1000000, "TICKS");
    NoMore(words, 2);
  } else if (command == "snap") {
    if (words.size() < 2) throw LineError("snap needs a NAME");
    const std::string_view name = words[1];
    // The name becomes file names in the dump folder: nothing that leaves it.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain)
      throw LineError("snap name '" + std::string(name) +
                      "' may hold only letters, digits, _ and -");
    item.kind = ScriptItem::Kind::kSnap;
    item.name = std::string(name);
    NoMore(words, 2);
  } else {
    throw LineError("unknown item '" + command + "' (type, key, burst, mouse, motion, wait, snap)");
  }
  items.push_back(std::move(item));
}

}  // namespace

// One character is tested first, so f and F stay letters with their case kept; only longer names
// are matched without regard to case.
std::optional<Key> KeyByName(std::string_view name) {
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (c < 32 || c > 126) return std::nullopt;
    return Key::Char(name[0]);
  }
  const std::string upper = Upper(name);
  for (const Named& n : kNamedKeys) {
    if (n.name == upper) return n.key;
  }
  // Ctrl with a letter: the control character, as the keyboard gives it (Ctrl+Z is 26).
  if (upper.size() == 6 && upper.starts_with("CTRL+") && upper[5] >= 'A' && upper[5] <= 'Z') {
    return Key::Char(static_cast<char>(upper[5] - 'A' + 1));
  }
  if (upper.size() >= 2 && upper[0] == 'F') {
    int n = 0;
    auto [ptr, ec] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), n);
    if (ec == std::errc() && ptr == upper.data() + upper.size() && n >= 1 && n <= 10 &&
        upper[1] != '0') {
      // F10 gives 59 + 10 - 1 = 68, which relies on the scan codes of F1 to F10 being consecutive.
      // F01 was refused above for its leading zero, which from_chars alone would accept.
      return Key::Extended(static_cast<Scan>(static_cast<int>(Scan::kF1) + n - 1));
    }
  }
  return std::nullopt;
}

std::vector<ScriptItem> ParseKeyScript(std::string_view text) {
  std::vector<ScriptItem> items;
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Words does not split at a carriage return, so one left from a CRLF ending would stick to the
    // last word, and type would send it as Enter.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    try {
      ParseLine(line, number, items);
    } catch (const LineError& e) {
      throw std::runtime_error("key script line " + std::to_string(number) + ": " + e.what());
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  return items;
}

std::vector<ScriptItem> LoadKeyScript(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("key script " + file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // The items own their keys and names, so they outlive this temporary string.
    return ParseKeyScript(text.str());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace ds::platform
