// The PC's file names on the host's folders: the 8.3 rule, the wildcards and the
// upper-case match of a DOS name to the host entry that carries it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ds::platform {

std::string DosUpper(std::string_view s);
// The 8.3 rule: one to eight name characters, optionally a point and up to three more;
// with pattern set, '*' and '?' count as name characters.
bool Valid83(std::string_view name, bool pattern = false);
// DOS wildcards on the name and the extension apart: '*' takes the rest of its part, '?'
// one character or none.
bool MatchDos(std::string_view pattern, std::string_view name);
// The host name of the entry of folder whose upper-case name is dos ("" when none); with
// want_folder, only a folder.
std::string FindEntry(const std::filesystem::path& folder, std::string_view dos, bool want_folder);

}  // namespace ds::platform
