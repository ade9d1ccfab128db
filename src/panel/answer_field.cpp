// The answer field, the single-key answer and the point-range prompt with its remembered
// range.
#include <algorithm>
#include <optional>
#include <string>

#include "panel/panel.h"
#include "platform/runtime.h"

namespace ds {

namespace {

const std::string kEnter = "\r";
const std::string kBackspace = "\b";
// An extended key arrives as two characters, a NUL and a code. Building the string from a
// character list keeps both; a plain literal would end at the NUL.
const std::string kLeftArrow = std::string{'\0', 'K'};

// Waits for a key: the window sleeps between polls.
std::string NextKey(platform::Machine& m) {
  for (;;) {
    std::string key = m.keyboard().Inkey();
    if (!key.empty()) return key;
    m.Idle();
  }
}

}  // namespace

int SectionOfMenu(Single menu) {
  if (menu >= 1 && menu <= 4 && menu == static_cast<int>(menu)) return static_cast<int>(menu);
  if (menu == 6 || menu == 7) return static_cast<int>(menu) - 1;
  return 1;
}

// The result refers to ANSTEXT itself, so the next question overwrites it: copy the text to keep
// it longer.
const std::string& Panel::AskAt(int row, int col) {
  PROW = static_cast<Single>(row);
  PCOL = static_cast<Single>(col);
  AskAnswer();
  return ANSTEXT;
}

const std::string& Panel::Ask(int row, int col, std::string_view prompt, int answer_col) {
  PrintAt(row, col, prompt);
  return AskAt(row, answer_col);
}

// ANS holds only the first character, so YES confirms as well as Y; a small y in ANS does not.
bool Panel::Sure(int row) {
  PrintAt(row, 68, MARK + " SURE?      ");
  Tone(700, 4 * b.SNDLEN);
  Tone(900, 6 * b.SNDLEN);
  AskAt(row, 75);
  return ANS == "Y";
}

void Panel::AskAnswer() { AnswerLoop(false, false); }

bool Panel::AskOrEscape(int row, int col, bool text_line) {
  PROW = static_cast<Single>(row);
  PCOL = static_cast<Single>(col);
  return AnswerLoop(true, text_line);
}

// Collects keys in text while ANSLEN keeps its length. PCOL is the column before the first
// character, so character n stands at PCOL + n. False only when Escape left the field; ANSKEY then
// holds Escape, otherwise the key that ended the answer.
bool Panel::AnswerLoop(bool escape_leaves, bool text_line) {
  std::string text;
  ANSLEN = 0;
  const int row = static_cast<int>(PROW);
  const int col = static_cast<int>(PCOL);
  // A character at row 25, column 80 would scroll the screen; there the field stops one
  // column earlier.
  const int limit = row >= 25 ? 80 : 81;
  for (;;) {
    const std::string key = NextKey(m);
    if (key == " " && !text_line) continue;
    if (escape_leaves && key == "\x1b") {
      ANSVAL = 0;
      ANSTEXT = ANS = "";
      ANSKEY = key;
      return false;
    }
    // The slash ends a number like Enter does, and ANSKEY tells the two apart: AskRange recalls
    // the old range by it. In a text line it is an ordinary character.
    if ((key == "/" && !text_line) || key == kEnter) {
      const std::optional<Single> value = rt::ValInRange(text);
      if (!value && !text_line) {
        // A number beyond the single range: refused here for every prompt, asked again.
        AlertTune();
        PrintAt(row, col + 1, std::string(text.size(), ' '));
        text.clear();
        ANSLEN = 0;
        continue;
      }
      // Only a text line can get here without a value: it keeps its text and has the value 0.
      ANSVAL = value.value_or(0);
      ANSTEXT = text;
      ANS = text.substr(0, 1);
      ANSKEY = key;
      return true;
    }
    // ANSLEN still counts the removed character here, so it gives the column to blank; it must go
    // down only afterwards.
    if (!text.empty() && (key == kBackspace || key == kLeftArrow)) {
      text.pop_back();
      PrintAt(row, col + static_cast<int>(ANSLEN), " ");
      ANSLEN -= 1;
      continue;
    }
    // Everything else, an erase key on an empty field included, types its last character.
    const char c = key.back();
    ANSLEN += 1;
    const int at = col + static_cast<int>(ANSLEN);
    // With PCOL 75 the field takes five characters, columns 76 to 80, but only four on row 25.
    if (at >= limit) {
      Beep();
      ANSLEN -= 1;
      continue;
    }
    text += c;
    PrintAt(row, at, std::string(1, c));
  }
}

// Unlike the answer field this prints at PCOL itself, and ANS takes the whole key, both characters
// of an extended one.
void Panel::AskKey() {
  std::string key;
  do {
    key = NextKey(m);
  } while (key == " ");
  ANS = key;
  PrintAt(static_cast<int>(PROW), static_cast<int>(PCOL), key);
}

// ABORT tells the caller the outcome: 1 for an empty list or a bad range, else 0. ISTART and IEND
// are set even when the range is refused, so look at ABORT first.
void Panel::AskRange() {
  PAUSELEN = 1000;
  ABORT = 0;
  const int row = static_cast<int>(PROW);
  PrintAt(row, 68, MARK);
  if (b.M == 0) {
    ABORT = 1;
    AlertTune();
    return;
  }
  Tone(340, 2 * b.SNDLEN);
  PrintAt(row, 70, "START=    ");
  PCOL = 75;
  AskAnswer();
  if (ANSKEY == "/") {
    ShowRange();
    // A remembered range that runs backwards is turned round: 9 and 4 become 4 to 9, in the
    // remembered pair too.
    if (b.LASTEND > b.LASTSTART) {
      b.ISTART = b.LASTSTART;
      b.IEND = b.LASTEND;
    } else {
      b.ISTART = b.LASTEND;
      b.IEND = b.LASTSTART;
      b.LASTSTART = b.ISTART;
      b.LASTEND = b.IEND;
    }
  } else {
    b.ISTART = ANSVAL;
    PrintAt(row, 70, "END =      ");
    AskAnswer();
    b.IEND = ANSVAL;
    PrintAt(row, 70, b.BLANK);
  }
  ABORT = 0;
  // With M = 50, 7 to 7 passes and 10 to 60 is refused. A refused range typed in is not
  // remembered.
  if (b.ISTART < 1 || b.IEND < 1 || b.IEND > b.M || b.ISTART > b.IEND) {
    PrintAt(row, 70, "BAD INDEX  ");
    ABORT = 1;
    b.NEXTMENU = static_cast<Single>(SectionOfMenu(b.MENU));
    AlertTune();
    Pause(1000);
    return;
  }
  b.LASTSTART = b.ISTART;
  b.LASTEND = b.IEND;
}

void Panel::ShowRange() {
  std::string text = rt::PrintNumber(b.LASTSTART) + "/" + rt::PrintNumber(b.LASTEND);
  // Column 80 of row 25 is never written (the screen would scroll): long ranges lose their
  // trailing blank and move left into the free columns before the panel.
  constexpr int kLastCol = 79;
  // A text of 14 characters would end in column 80: it loses its blank and stays at 67. One of 16
  // is cut to 15 and starts at 65.
  if (67 + static_cast<int>(text.size()) - 1 > kLastCol) text.pop_back();
  const int col = std::min(67, kLastCol - static_cast<int>(text.size()) + 1);
  PrintAt(25, col, text);
  Tone(300, b.SNDLEN);
  Pause(1000);
  PrintAt(25, 68, b.BLANK);
}

// Edits the step, starting with a key the caller has already read. Returns the typed text; STEP
// changes only when its value is above 0.
std::string Panel::StepEntry(const std::string& first) {
  platform::Keyboard& kb = m.keyboard();
  std::string text;
  PrintAt(2, 73, rt::Spaces(8));
  std::string key = first;
  for (;;) {
    // The key that ends the entry here is dropped, but what was typed still counts. Six characters
    // fit; after the sixth, the next key ends the entry, a backspace too.
    if (key.size() > 1 || text.size() > 5) {
      Tone(70, 0);
      break;
    }
    const char c = key.empty() ? '\0' : key[0];
    if (c == '.' || (c >= '0' && c <= '9')) {
      text += c;
      PrintAt(2, 73, text);
    } else if (c == '\b') {
      if (!text.empty()) text.pop_back();
      PrintAt(2, 73, rt::Spaces(8));
      PrintAt(2, 73, text);
    }
    key = kb.Inkey();
    // STEP blinks while no key waits, so the keyboard is read once per blink.
    while (key.empty()) {
      Tone(80, b.SNDLEN);
      PrintAt(2, 68, "    ");
      Pause(120);
      PrintAt(2, 68, "STEP");
      Pause(120);
      m.Idle();
      key = kb.Inkey();
    }
    // Enter is looked for only among keys read here; as the first key it types nothing and the
    // entry goes on.
    if (key == kEnter) {
      Tone(210, b.SNDLEN);
      Tone(50, 0);
      break;
    }
  }
  const Single v = rt::Val(text);
  if (v > 0) {
    b.STEP = v;
  } else {
    PrintAt(2, 73, rt::Spaces(8));
    PrintAt(2, 73, rt::NumberText(b.STEP));
  }
  return text;
}

}  // namespace ds
