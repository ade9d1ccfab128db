/*
 * Decides which host names count as DOS names and how they compare. Valid83 checks the shape of
 * one path part, MatchDos tests a name against a wildcard pattern, and FindEntry searches a folder
 * for the host spelling of a DOS name. MatchDos and FindEntry compare exactly and leave their DOS
 * argument as given, so callers pass upper-case text.
 */
#include "platform/dos_names.h"

#include <cctype>
#include <cstring>
#include <system_error>
#include <utility>

namespace ds::platform {

std::string DosUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

bool NameChar(char c, bool pattern) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  if (pattern && (c == '*' || c == '?')) return true;
  // strchr also finds the string's own terminator, so a NUL character has to be ruled out
  // separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

bool Valid83(std::string_view name, bool pattern) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (char c : base) {
    if (!NameChar(c, pattern)) return false;
  }
  for (char c : ext) {
    if (!NameChar(c, pattern)) return false;
  }
  return true;
}

namespace {

// One part (name or extension).
bool MatchPart(std::string_view pat, std::string_view text) {
  std::size_t i = 0;
  for (char p : pat) {
    // Whatever follows '*' in this part is ignored: "A*B" matches "AX".
    if (p == '*') return true;
    if (p == '?') {
      if (i < text.size()) ++i;
      continue;
    }
    if (i >= text.size() || p != text[i]) return false;
    ++i;
  }
  return i == text.size();
}

}  // namespace

bool MatchDos(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s) {
    const std::size_t dot = s.find('.');
    return std::pair(s.substr(0, dot), dot == std::string_view::npos ? "" : s.substr(dot + 1));
  };
  const auto [pb, pe] = split(pattern);
  const auto [nb, ne] = split(name);
  return MatchPart(pb, nb) && MatchPart(pe, ne);
}

std::string FindEntry(const std::filesystem::path& folder, std::string_view dos, bool want_folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string host = entry.path().filename().string();
    // Host names differing only in case all match; the first one the iterator delivers wins.
    if (DosUpper(host) == dos && (!want_folder || entry.is_directory(ec))) return host;
  }
  return {};
}

}  // namespace ds::platform
