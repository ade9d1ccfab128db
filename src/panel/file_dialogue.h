// The keyboard line input and the directory listing the file dialogues of MAIN share.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace ds {

// INPUT with a prompt at the text cursor: the prompt (its "? " included by the caller), then
// the typed text echoed until Enter; Backspace takes back the last character. The line end
// is printed after Enter. Returns the text as typed.
std::string InputLine(platform::Machine& m, std::string_view prompt);

// FILES pattern: the matching names, five to a row in columns of 16, from the text cursor.
// No match is "file not found" (error 53), as the runtime reports it.
void ListDirectory(platform::Machine& m, std::string_view pattern);

// The letter of the drive a DRIVE text names: its first character when it has a letter and
// colon, else C, since a DRIVE without one is the data folder.
std::string DriveLetter(std::string_view drive);

// The start of a save dialogue: a cleared screen listing the files on drive (its letter and
// colon), then " TYPE FILENAME OF " what and " YOU WANT SAVED? ". Returns the name as typed.
std::string AskNameToSave(platform::Machine& m, const std::string& drive, std::string_view what);

}  // namespace ds
