// libFuzzer entry for the headless key-script parser: every input is refused with a
// runtime_error that names a line of the script, or gives items that keep the script's
// promises; CR LF line ends read as LF ones.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/headless/key_script.h"

namespace {

using ds::platform::ScriptItem;

[[noreturn]] void Fail() { std::abort(); }

int Lines(std::string_view text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

void CheckItems(const std::vector<ScriptItem>& items, int lines) {
  int last = 1;
  for (const ScriptItem& it : items) {
    if (it.line < last || it.line > lines) Fail();
    last = it.line;
    switch (it.kind) {
      case ScriptItem::Kind::kKey:
        if (it.keys.size() != 1) Fail();
        break;
      case ScriptItem::Kind::kBurst:
        if (it.keys.empty()) Fail();
        break;
      case ScriptItem::Kind::kMouse:
        if (it.x < 0 || it.x > 639 || it.y < 0 || it.y > 349 || it.buttons < 0 || it.buttons > 3)
          Fail();
        break;
      case ScriptItem::Kind::kMotion:
        if (it.x < -32768 || it.x > 32767 || it.y < -32768 || it.y > 32767) Fail();
        break;
      case ScriptItem::Kind::kWait:
        if (it.ticks < 0) Fail();
        break;
      case ScriptItem::Kind::kSnap:
        // The name becomes file names in the dump folder.
        if (it.name.empty() || it.name.find_first_of("/.\\ ") != std::string::npos) Fail();
        break;
    }
  }
}

// The parse as a result or the refusal's text ("" when it parsed).
std::string Parse(std::string_view text, std::vector<ScriptItem>& items) {
  try {
    items = ds::platform::ParseKeyScript(text);
    return {};
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptItem> items;
  const std::string refused = Parse(text, items);
  if (!refused.empty()) {
    // "key script line N: ..." with N a line of the script.
    const std::string head = "key script line ";
    if (refused.rfind(head, 0) != 0) Fail();
    const int line = std::atoi(refused.c_str() + head.size());
    if (line < 1 || line > Lines(text)) Fail();
  } else {
    CheckItems(items, Lines(text));
  }
  if (text.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::vector<ScriptItem> again;
    const std::string refused_again = Parse(crlf, again);
    if (refused_again != refused || again != items) Fail();
  }
  return 0;
}
