/*
 * Lists matching files in rows of five and asks, below such a listing, for the name to save under.
 * When nothing matches, the error leaves before the question is put.
 */
#include "output/file_dialogue.h"

#include "platform/errors.h"

namespace ds {

namespace {

constexpr std::size_t kColumn = 16;
constexpr int kPerRow = 5;

}  // namespace

void ListDirectory(platform::Machine& m, std::string_view pattern) {
  const std::vector<std::string> names = m.files().List(pattern);
  if (names.empty()) throw RunError(ErrorCode::kFileNotFound, "no file matches the listing");
  platform::Screen& s = m.screen();
  int in_row = 0;
  for (const std::string& name : names) {
    std::string cell = name;
    // Without the test, a name longer than 16 would wrap the unsigned subtraction.
    if (cell.size() < kColumn) cell.append(kColumn - cell.size(), ' ');
    s.Print(cell, ++in_row == kPerRow);
    if (in_row == kPerRow) in_row = 0;
  }
  // Seven names leave two in an open row; ten leave none.
  if (in_row != 0) s.Print("", true);
}

std::string AskNameToSave(platform::Machine& m, const std::string& drive, std::string_view what) {
  platform::Screen& s = m.screen();
  s.Cls();
  s.Locate(1, 3);
  s.Print("FILES ALREADY ON DISK IN DRIVE " + drive, true);
  s.Print("", true);
  ListDirectory(m, drive + "*.*");
  s.Print("", true);
  s.Print(" TYPE FILENAME OF " + std::string(what));
  return InputLine(m, " YOU WANT SAVED? ");
}

}  // namespace ds
