#include "panel/file_dialogue.h"

#include "platform/errors.h"

namespace ds {

namespace {

bool Lettered(std::string_view drive) { return drive.size() >= 2 && drive[1] == ':'; }

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr std::size_t kMaxInput = 255;
constexpr std::size_t kColumn = 16;
constexpr int kPerRow = 5;

}  // namespace

std::string InputLine(platform::Machine& m, std::string_view prompt) {
  platform::Screen& s = m.screen();
  s.Print(prompt);
  std::string text;
  for (;;) {
    const std::string key = m.keyboard().Inkey();
    if (key.empty()) {
      m.Idle();
      continue;
    }
    if (key.size() != 1) continue;  // extended keys do not edit a typed line
    const char c = key[0];
    if (c == kEnter) break;
    if (c == kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      // Back over the character: the echo moved the cursor one column on.
      const int col = s.cursor_col() > 1 ? s.cursor_col() - 1 : 1;
      const int row = s.cursor_row();
      s.Locate(row, col);
      s.Print(" ");
      s.Locate(row, col);
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || text.size() >= kMaxInput) continue;
    text += c;
    s.Print(std::string(1, c));
  }
  s.Print("", true);
  return text;
}

void ListDirectory(platform::Machine& m, std::string_view pattern) {
  const std::vector<std::string> names = m.files().List(pattern);
  if (names.empty()) throw RunError(ErrorCode::kFileNotFound, "no file matches the listing");
  platform::Screen& s = m.screen();
  int in_row = 0;
  for (const std::string& name : names) {
    std::string cell = name;
    if (cell.size() < kColumn) cell.append(kColumn - cell.size(), ' ');
    s.Print(cell, ++in_row == kPerRow);
    if (in_row == kPerRow) in_row = 0;
  }
  if (in_row != 0) s.Print("", true);
}

std::string DriveLetter(std::string_view drive) {
  return Lettered(drive) ? std::string(drive.substr(0, 1)) : "C";
}

std::string AskNameToSave(platform::Machine& m, const std::string& drive, std::string_view what) {
  platform::Screen& s = m.screen();
  s.Cls();
  s.Locate(1, 3);
  s.Print("FILES ALREADY ON DISK IN DRIVE " + (Lettered(drive) ? drive : "C:"), true);
  s.Print("", true);
  ListDirectory(m, drive + "*.*");
  s.Print("", true);
  s.Print(" TYPE FILENAME OF " + std::string(what));
  return InputLine(m, " YOU WANT SAVED? ");
}

}  // namespace ds
