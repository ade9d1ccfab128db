// The cursor loop: the cross-hair cursor moved by keys or the mouse, the keys that change
// settings, the point under the cursor and the nearest point.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "editor/editor.h"
#include "panel/video_cursor.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kEnter = '\r';
constexpr char kBackspace = '\b';
constexpr char kTab = '\t';
constexpr int kInsert = 82;
// Consecutive edge hits after which the position is taken as it is: a window that not even
// the fallback point lies in would otherwise click for ever.
constexpr int kEdgeTriesMax = 3;

// A screen coordinate as the 16-bit fields hold it; far off positions stay at the range end
// instead of overflowing.
Integer ToPixel(Single v) {
  const Single lim = 32767.0f;
  if (std::isnan(v)) return 0;  // limits of no extent: no position to speak of
  return rt::CInt(std::clamp(v, -lim - 1.0f, lim));
}

Single Sign(Single v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

std::span<const std::int16_t> Image(std::span<const Integer> words) {
  return {words.data(), words.size()};
}

struct Loop {
  Editor& e;
  SharedBlock& b;
  Panel& p;
  platform::Machine& m;

  // A button press has set CMD in this run of the loop.
  bool button_taken = false;

  explicit Loop(Editor& editor) : e(editor), b(editor.b), p(editor.panel), m(editor.m) {}

  bool Inside(Single sx, Single sy) const {
    return b.CLIPL < sx && sx < b.CLIPR && b.CLIPT < sy && sy < b.CLIPB;
  }
  Single CentreX() const { return (b.XMIN + b.XMAX) * 0.5f; }
  Single CentreY() const { return (b.YMIN + b.YMAX) * 0.5f; }
  bool Mono() const { return !b.DISPSET.empty() && b.DISPSET[0] == 1; }
  bool ColourDisplay() const { return b.DISPSET.empty() || b.DISPSET[0] == 0; }
  std::size_t At(int i) const { return static_cast<std::size_t>(i); }

  void KeyPreparation() {
    e.drawing.plot.SCREENONLY = 1;
    e.drawing.plot.BUFFULL = 0;
    m.keyboard().SetCapsLock(true);
  }

  // The colour part of the screen set-up: palette, colours and the blinking attribute's
  // entry come back; the picture stays (a mode switch would clear the drawing).
  void RestoreColours() {
    platform::Screen& s = m.screen();
    if (s.mode() == 0) return;
    s.ResetPalette();
    const Single kind = b.DISPSET.empty() ? 0 : b.DISPSET[0];
    if (kind < 2) {
      p.SafePalette(1, b.PALFG);
      p.SafePalette(0, b.PALBG);
      const int fg = static_cast<int>(b.FGCOL);
      if (s.mode() == 2 || (fg > 0 && fg < s.attributes())) s.Color(fg);
      if (p.BLINKATTR > 0) p.SafePalette(static_cast<int>(p.BLINKATTR), p.BLINKATTR);
    }
    if (kind == 0) p.SafePalette(8, b.PALHI);
  }

  void Call(int function, int bx, int cx, int dx) {
    e.cursor.MFUNC = static_cast<Integer>(function);
    e.cursor.MB = static_cast<Integer>(bx);
    e.cursor.MX = static_cast<Integer>(cx);
    e.cursor.MY = static_cast<Integer>(dx);
    e.MouseCall();
  }

  void DefineMouseCursor() {
    int m1 = 9, m2 = 7, m3 = 5;
    e.mouse_link.MouseCall(m1, m2, m3, std::span<Integer>(b.MOUSEMASK));
  }

  void MouseSetup() {
    e.cursor.mouse_ready = true;
    std::array<Integer, 16> cursor{};
    for (int row : {2, 3, 7, 8}) cursor[At(row)] = 0x0100;
    cursor[5] = 0x3838;
    for (std::size_t r = 0; r < cursor.size(); ++r) {
      b.MOUSEMASK[r] = static_cast<Integer>(~cursor[r]);
      b.MOUSEMASK[r + 16] = cursor[r];
    }
    Call(15, 0, 8, 8);
    DefineMouseCursor();
    Call(4, 0, b.SCRCX, b.SCRCY);
    Call(7, 0, 6, b.SCRW - 6);
    Call(8, 0, 4, b.SCRH - 3);
  }

  void ShowMouse() {
    if (e.cursor.MOUSEON != 1) return;
    e.cursor.MOUSEHID = 0;
    DefineMouseCursor();
    Call(4, 0, b.IX, b.IY);
    Call(1, 0, 0, 0);
  }

  void HideMouse() {
    if (e.cursor.MOUSEON != 1) return;
    e.cursor.MOUSEHID = b.PTRMODE == 2 ? 1 : 0;
    Call(2, 0, 0, 0);
  }

  void MouseUnits() {
    if (b.FRAMEW > 0) e.cursor.MUNITX = (b.XMAX - b.XMIN) / (b.FRAMEW * 100);
    if (b.FRAMEH > 0) e.cursor.MUNITY = (b.YMAX - b.YMIN) / (b.FRAMEH * 100);
  }

  // The driver counts every move since mode 1 last polled it; moves made in the other
  // modes must not steer the first step of this one.
  void DropMotion() { Call(11, 0, 0, 0); }

  Single MouseSteps(int counts, Single unit) const {
    if (b.STEP <= 0) return 0;
    const Single v = std::fabs(static_cast<Single>(counts)) * unit / b.STEP;
    Single steps = rt::Int(v);
    if (v > 0.1f && v < 1) steps += 1;
    return steps * Sign(static_cast<Single>(counts)) * b.STEP;
  }

  // Modes 1 and 2: the buttons, and in mode 1 the motion since the last poll as a move.
  void PollMouse() {
    if (e.cursor.MOUSEON != 1 || e.cursor.MOUSEHID == 1 || (b.PTRMODE != 1 && b.PTRMODE != 2))
      return;
    Call(3, 0, 0, 0);
    if (e.cursor.MB != 0) {
      button_taken = true;
      if (b.MENU != 1 && b.MENU != 5) b.NEXTMENU = 1;
      b.CMD = e.cursor.MB == 1 ? "L" : (e.cursor.MB == 2 ? "P" : "R");
      e.cursor.KEYPENDING = b.MENU;
    }
    if (b.PTRMODE == 1) {
      Call(11, 0, 0, 0);
      b.MOVEX = MouseSteps(e.cursor.MX, e.cursor.MUNITX);
      b.MOVEY = MouseSteps(e.cursor.MY, e.cursor.MUNITY);
    }
  }

  void SetSearchWindow() {
    if (p.CINCHLTD == 1) {
      e.cursor.SEARCHLO = b.IU > 500 ? static_cast<Single>(b.IU - 500) : 0;
      e.cursor.SEARCHHI = b.M - b.IU > 500 ? b.M - b.IU - 500 : 0;
    } else {
      e.cursor.SEARCHLO = e.cursor.SEARCHHI = 0;
    }
  }

  void Status(std::string_view text) {
    p.PrintAt(20, 67, text);
    p.Pause(500);
    p.PrintAt(20, 67, rt::Spaces(13));
  }

  // A switch key: two rising tones (at the length in effect before it), then the state.
  void Switch(Single& flag, Single low_hz, Single high_hz, std::string_view on,
              std::string_view off) {
    p.Tone(low_hz, b.SNDLEN);
    p.Tone(high_hz, b.SNDLEN);
    flag = 1 - flag;
    Status(flag == 1 ? on : off);
  }

  void Paging();
  void HelpHandOver();
  // A key of the section's cursor (of the arc stepping mode for ArcKey); true when it ends
  // the loop.
  bool OwnKey(const std::string& key);
  bool ArcKey(const std::string& key);
  void Extended(const std::string& key);
  void AwaitButtonUp();
  // The readout at rows 12 and 13: whatever moves the cursor to a point shows it, so the
  // panel never lists a point under coordinates from before.
  void ShowPosition();
  // The steps of Run. What a read key asks the loop to do:
  enum class Input {
    kIdle,      // nothing came: the machine waits
    kIgnored,   // a key this pointer mode takes no notice of
    kKey,       // a one-character key: a command, a setting or the step size
    kExtended,  // an arrow or cursor key: a move, or Insert's snap to the grid
    kMoved,     // the mouse moved the cursor: it is placed again
  };
  void Enter();  // scale, arc factors, readout labels, mouse and function keys
  // Applies MOVEX, MOVEY. True when the cursor is to be placed at (sx, sy); false when a
  // move off the window was taken back and the loop goes round again.
  bool MoveCursor(int& edge_tries, Single& sx, Single& sy);
  // IX, IY from (sx, sy); the point list looked up when the cursor lands on a drawn pixel.
  void PlaceCursor(Single sx, Single sy);
  // The next key, or the key a lookup left pending. False when a menu switch ends the loop.
  bool ReadKey(std::string& key);
  Input Classify(const std::string& key);
  void FollowPointer();  // pointer mode 2: the cursor to the mouse's position
  void End();
  void Run();
};

void Loop::ShowPosition() {
  p.PrintAt(12, 69, rt::FormatUsing("#######.####", b.XCUR));
  p.PrintAt(13, 69, rt::FormatUsing("#######.####", b.YCUR));
}

void Loop::Paging() {
  if (e.cursor.PAGEROW > 13 || e.cursor.PAGEIDX > 0) {
    if (e.cursor.PAGEROW >= 1 && e.cursor.PAGEROW <= 25 && e.cursor.PAGECOL >= 1)
      p.PrintAt(e.cursor.PAGEROW, e.cursor.PAGECOL, " ");
  }
  if (e.cursor.PAGEIDX == 0 || e.cursor.PAGEROW == 18) {
    e.cursor.PAGECOL = e.cursor.PAGEIDX > 0 ? 74 : 68;
    e.cursor.PAGEROW = 13;
  }
  e.cursor.PAGEROW += 1;
  const int last = std::min(static_cast<int>(b.M), static_cast<int>(b.SX.size()) - 1);
  bool found = false;
  for (int i = e.cursor.PAGEIDX + 1; i <= last; ++i) {
    if (b.SX[At(i)] != b.IX || b.SY[At(i)] != b.IY) continue;
    p.Tone(200, 2 * b.SNDLEN);
    e.cursor.PAGEIDX = static_cast<Integer>(i);
    p.PrintAt(e.cursor.PAGEROW, e.cursor.PAGECOL, p.MARK + rt::Spaces(5));
    p.PrintAt(e.cursor.PAGEROW, e.cursor.PAGECOL + 1, rt::NumberText(static_cast<Single>(i)));
    b.IU = static_cast<Integer>(i);
    b.XCUR = b.X[At(i)];
    b.YCUR = b.Y[At(i)];
    ShowPosition();
    found = true;
    break;
  }
  // A press that finds nothing starts the round again with the next one, so paging never
  // sticks after the last coincident point below M.
  if (e.cursor.PAGEIDX >= b.M || !found) e.cursor.PAGEIDX = 0;
}

void Loop::HelpHandOver() {
  const bool cut = b.MAXPTS <= 2000;
  if (cut) {
    b.SX.resize(2);
    b.SY.resize(2);
    b.CMD = "HELP";
  }
  e.PROG = "HELP";
  e.StartProgram();
  // The start failed and the editor goes on: the screen arrays get their size back.
  if (cut) {
    const auto n = static_cast<std::size_t>(b.MAXPTS) + 8;
    b.SX.resize(n, b.SXBRK);
    b.SY.resize(n, b.SYBRK);
  }
}

bool Loop::ArcKey(const std::string& key) {
  const char c = key[0];
  if (c == 'Q' || c == '*' || c == kEnter) return true;
  if (c == '-') {
    e.cursor.DIR = -e.cursor.DIR;
    p.Tone(100, b.SNDLEN);
  } else if ((c >= '1' && c <= '9') || c == '.') {
    e.StepEntry(key);
  }
  return false;
}

bool Loop::OwnKey(const std::string& key) {
  platform::Screen& s = m.screen();
  const char c = key[0];
  if (FindCommand(Editor::SectionOfMenu(b.MENU), c) != nullptr) return true;
  switch (c) {
    case '$':
      s.Cls();
      b.NEXTMENU = 0;
      return true;
    case '(':
      if (b.SCRMODE > 2) {
        b.FGCOL += 1;
        if (b.FGCOL >= e.cursor.NFGCOLS) b.FGCOL = 1;
        if (b.FGCOL < s.attributes()) s.Color(static_cast<int>(b.FGCOL));
      }
      b.NEXTMENU = static_cast<Single>(static_cast<int>(Editor::SectionOfMenu(b.MENU)));
      return true;
    case kEscape:
      e.NearestPoint();
      b.CMD = "";
      b.NEXTMENU = 0;
      e.PointLookup();
      ShowPosition();
      break;
    case '=':
      b.PALFG = std::fmod(b.PALFG + 1, e.cursor.NCOLS);
      s.Out(0x3D9, static_cast<std::uint8_t>(b.PALFG));
      if (b.SCRMODE > 2) p.SafePalette(1, b.PALFG);
      break;
    case '+': e.cursor.CROSSHAIR = 1 - e.cursor.CROSSHAIR; break;
    case '_':
      if (ColourDisplay()) {
        b.PALHI = std::fmod(b.PALHI + 1, e.cursor.NCOLS);
        p.SafePalette(8, b.PALHI);
      }
      break;
    case '-': Switch(b.SNDLEN, 300, 500, "   AUDIO ON ", "   AUDIO OFF"); break;
    case ')':
      if (b.SCRMODE > 2) {
        b.PALBG = std::fmod(b.PALBG + 1, e.cursor.NCOLS);
        p.SafePalette(0, b.PALBG);
      }
      break;
    case '#':
      if (!b.LAYERNAME.empty()) {
        Switch(b.LAYERSON, 350, 530, "  LAYERS ON ", "  LAYERS OFF");
      }
      break;
    case '/':
      if (b.IU > 0 && At(b.IU) < b.SX.size() && b.SX[At(b.IU)] == b.IX && b.SY[At(b.IU)] == b.IY) {
        b.LASTSTART = b.LASTEND;
        b.LASTEND = b.IU;
        p.ShowRange();
      }
      break;
    case '@':
      if (e.cursor.MOUSEON == 1) {
        b.PTRMODE = std::fmod(b.PTRMODE + 1, 3.0f);
        if (b.PTRMODE == 0) HideMouse();
        if (b.PTRMODE == 1) {
          MouseUnits();
          DropMotion();
        }
        if (b.PTRMODE == 2) ShowMouse();
      }
      break;
    case '&':
      if (b.SCRMODE > 2) {
        RestoreColours();
        p.BLINKATTR = std::fmod(p.BLINKATTR + 1, e.cursor.NFGCOLS);
      }
      break;
    case '%':
      p.Tone(390, b.SNDLEN);
      p.Tone(590, b.SNDLEN);
      p.CINCHLTD = 1 - p.CINCHLTD;
      if (p.CINCHLTD == 1) {
        SetSearchWindow();
        p.PrintAt(20, 67, "  Zerir Oru.");
      } else {
        Status("Cinch un-Ltd.");
      }
      break;
    case '*': e.cursor.MARKON = 1 - e.cursor.MARKON; break;
    case kBackspace: Paging(); break;
    case kTab: HelpHandOver(); break;
    // Undo and redo end the loop only where a menu waits for a command.
    case Editor::kUndoKey:
    case Editor::kRedoKey:
      if (e.HISTORYKEYS) return true;
      break;
    default:
      if ((c >= '0' && c <= '9') || c == '.') e.StepEntry(key);
      break;
  }
  if (b.PTRMODE == 2) ShowMouse();
  return false;
}

void Loop::Extended(const std::string& key) {
  const int k = static_cast<unsigned char>(key[1]);
  const Single s = b.STEP;
  if (k == kInsert) {
    if (b.PTRMODE == 1) {
      e.cursor.FALLBACKX = b.XCUR;
      e.cursor.FALLBACKY = b.YCUR;
    }
    if (s == 0) return;  // no grid to snap to
    b.MOVEX = (rt::Int(b.XCUR / s) - b.XCUR / s) * s;
    b.MOVEY = (b.YCUR / s - rt::Int(b.YCUR / s)) * s;
    return;
  }
  auto in = [k](std::initializer_list<int> set) {
    return rt::Truth(std::find(set.begin(), set.end(), k) != set.end());
  };
  b.MOVEX = s + 2 * s * in({71, 75, 79}) + s * in({72, 80});
  b.MOVEY = s + 2 * s * in({71, 72, 73}) + s * in({75, 77});
}

// One press gives one command: a button still down at the next poll would repeat the
// command at the machine's pace, and the host's input only comes in while the machine waits.
void Loop::AwaitButtonUp() {
  for (;;) {
    Call(3, 0, 0, 0);
    if (e.cursor.MB == 0) return;
    m.Idle();
  }
}

void Loop::End() {
  if (button_taken && e.cursor.MOUSEON == 1) AwaitButtonUp();
  if (b.PTRMODE == 2) HideMouse();
  if (b.MENU != 5 && b.SCRMODE > 2) RestoreColours();
  e.EnableFunctionKeys(false);
  e.XPICK = b.XCUR;
  e.YPICK = b.YCUR;
  p.Tone(b.MENU * 200, b.SNDLEN);
  p.Tone(b.MENU * 500, 2 * b.SNDLEN);
}

void Loop::Enter() {
  KeyPreparation();
  SetSearchWindow();
  e.cursor.FALLBACKX = CentreX();
  e.cursor.FALLBACKY = CentreY();
  e.cursor.LOOKX = e.cursor.LOOKY = 0;
  // Limits without extent (a block nobody prepared) keep the old scale.
  if (b.XMAX != b.XMIN) b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
  if (b.YMAX != b.YMIN) b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  b.MOVEX = b.MOVEY = 0;
  if (b.PUNITX != 0) e.cursor.ARCFX = b.PPIXX / b.PUNITX;
  if (b.PUNITY != 0) {
    e.cursor.ARCFY = b.PPIXY / b.PUNITY;
    e.cursor.ARCY0 = b.FRAMEH * b.PLOTUPI / b.PUNITY + b.YMIN;
  }
  e.cursor.ARCX0 = b.XMIN;
  e.cursor.NCOLS = Mono() ? 9 : 16;
  e.cursor.NFGCOLS = Mono() ? 3 : 16;
  p.PrintAt(12, 67, "X=");
  p.PrintAt(13, 67, "Y=");
  b.IX = ToPixel(ScreenX(b, b.XCUR));
  b.IY = ToPixel(ScreenY(b, b.YCUR));
  if (e.cursor.MOUSEON == 1 && !e.cursor.mouse_ready) MouseSetup();
  if (b.PTRMODE == 1) MouseUnits();
  if (b.PTRMODE == 2) ShowMouse();
  if (b.MENU != 5) {
    e.EnableFunctionKeys(true);
    if (b.M == 0) {
      b.PEN = 1;
      e.drawing.LSTYLE = -1;
    }
  }
}

bool Loop::MoveCursor(int& edge_tries, Single& sx, Single& sy) {
  b.XCUR += b.MOVEX;
  b.YCUR -= b.MOVEY;
  sx = ScreenX(b, b.XCUR);
  sy = ScreenY(b, b.YCUR);
  if (Inside(sx, sy) || ++edge_tries >= kEdgeTriesMax) return true;
  const bool pending = b.MOVEX != 0 || b.MOVEY != 0;
  if (pending && b.PTRMODE != 1) {
    b.XCUR -= b.MOVEX;
    b.YCUR += b.MOVEY;
  } else {
    b.MOVEX = b.MOVEY = 0;
    b.XCUR = e.cursor.FALLBACKX;
    b.YCUR = e.cursor.FALLBACKY;
  }
  m.Sound(1700, 2);  // the edge click sounds whatever the audio setting
  e.cursor.LASTKEY = b.CMD;
  if (b.MENU == 5) {
    b.XCUR = CentreX();
    b.YCUR = CentreY();
    // A move that leaves the window even from the centre is dropped.
    if (edge_tries > 1) b.MOVEX = b.MOVEY = 0;
    return false;
  }
  if (b.PTRMODE == 1) return false;
  if (b.PTRMODE == 2) {
    sx = ScreenX(b, b.XCUR);
    sy = ScreenY(b, b.YCUR);
    return true;
  }
  // Held keys typed ahead against the edge are swallowed with the next other read.
  std::string k;
  do {
    k = m.keyboard().Inkey();
  } while (!k.empty() && k == e.cursor.LASTKEY);
  b.MOVEX = b.MOVEY = 0;
  return false;
}

void Loop::PlaceCursor(Single sx, Single sy) {
  b.IX = ToPixel(sx);
  b.IY = ToPixel(sy);
  if (e.cursor.LISTCOUNT > 14 && (b.IX != e.cursor.LOOKX || b.IY != e.cursor.LOOKY)) {
    const int from = 14 + static_cast<int>(e.cursor.LISTOFS);
    p.LineClear(from, 18, 67);
    e.cursor.LOOKX = e.cursor.LOOKY = 0;
    e.cursor.LISTROW = static_cast<Single>(from);
    e.cursor.LISTCOUNT = 14;
  }
  const int colour = m.screen().Point(b.IX, b.IY);
  if (colour > 0 && (b.IX != e.cursor.LOOKX || b.IY != e.cursor.LOOKY)) {
    e.cursor.LISTCOL = 69;
    e.PointLookup();
  }
  e.DrawCursor();
  ShowPosition();
}

bool Loop::ReadKey(std::string& key) {
  if (e.cursor.KEYPENDING == 1) {
    e.cursor.KEYPENDING = 0;
    key = b.CMD;
    return true;
  }
  // CMD keeps the last key while none is waiting, so a snapshot taken while the loop
  // waits still shows the command that brought the section up.
  key = m.keyboard().Inkey();
  if (!key.empty()) b.CMD = key;
  if (b.NEXTMENU == 0) return true;
  b.CMD = key;
  return false;
}

Loop::Input Loop::Classify(const std::string& key) {
  if (b.PTRMODE == 1) {
    if (!key.empty()) {
      if (key.size() == 2 && static_cast<unsigned char>(key[1]) == kInsert) return Input::kExtended;
      return key.size() == 1 ? Input::kKey : Input::kIgnored;
    }
    if (b.MOVEX == 0 && b.MOVEY == 0) return Input::kIdle;
    e.cursor.FALLBACKX = b.XCUR;
    e.cursor.FALLBACKY = b.YCUR;
    return Input::kMoved;
  }
  if (b.PTRMODE == 2) {
    if (!key.empty()) return key.size() == 1 ? Input::kKey : Input::kIgnored;
    if (e.cursor.MOUSEHID == 1 || e.cursor.MOUSEON != 1 ||
        (e.cursor.MX == b.IX && e.cursor.MY == b.IY))
      return Input::kIdle;
    FollowPointer();
    return Input::kMoved;
  }
  switch (key.size()) {
    case 0: return Input::kIdle;
    case 1: return Input::kKey;
    case 2: return Input::kExtended;
    default: return Input::kIgnored;
  }
}

void Loop::FollowPointer() {
  const bool on_point = b.IU > 0 && At(b.IU) < b.SX.size() && At(b.IU) < b.X.size() &&
                        b.SX[At(b.IU)] == e.cursor.MX && b.SY[At(b.IU)] == e.cursor.MY;
  b.IX = e.cursor.MX;
  b.IY = e.cursor.MY;
  if (on_point) {
    // The exact stored point: a position kept from after the cursor left it would take the
    // cursor back there, away from the pointer, and chase it for ever.
    b.XCUR = b.X[At(b.IU)];
    b.YCUR = b.Y[At(b.IU)];
  } else {
    b.XCUR = b.IX / b.SCALEX + b.XMIN;
    b.YCUR = (b.SCRH - b.IY) / b.SCALEY + b.YMIN;
  }
  b.MOVEX = b.MOVEY = 0;
}

void Loop::Run() {
  Enter();
  bool move = true;  // a move is due before the cursor is shown again
  int edge_tries = 0;
  for (;;) {
    if (b.MENU < 1 || b.MENU > 7) b.MENU = 1;
    if (move) {
      Single sx = 0, sy = 0;
      if (!MoveCursor(edge_tries, sx, sy)) continue;
      edge_tries = 0;
      PlaceCursor(sx, sy);
      move = false;
    }
    PollMouse();
    e.DrawCursor();
    std::string key;
    if (!ReadKey(key)) break;
    const Input input = Classify(key);
    if (input == Input::kMoved) {
      move = true;
      continue;
    }
    if (input == Input::kKey) {
      KeyPreparation();
      if (b.MENU == 5 ? ArcKey(key) : OwnKey(key)) break;
    } else if (input == Input::kExtended) {
      Extended(key);
      move = true;
      continue;
    }
    // The cursor reappears; with nothing to do the machine waits for the user.
    e.DrawCursor();
    if (input == Input::kIdle) m.Idle();
  }
  End();
}

}  // namespace

void Editor::CursorLoop() {
  // Every change of the drawing ends here: a command, a stored point or box, a return.
  keeper.AfterChange();
  Loop(*this).Run();
}

void Editor::PointLookup() {
  Loop loop(*this);
  cursor.LOOKX = b.IX;
  cursor.LOOKY = b.IY;
  loop.SetSearchWindow();
  // The list starts at its first row when nothing has been listed since the editor started.
  if (cursor.LISTROW < 14) cursor.LISTROW = 14 + cursor.LISTOFS;
  if (cursor.LISTCOUNT < 14) cursor.LISTCOUNT = 14;
  if (cursor.LISTCOL < 67) cursor.LISTCOL = 69;
  const int last = static_cast<int>(b.M - cursor.SEARCHHI);
  int i = 1 + static_cast<int>(cursor.SEARCHLO);
  for (;;) {
    ScreenPosSearch(i, last, b.IX, b.IY, b.SX, b.SY);
    if (i == 0) break;
    const int k = i - 1;
    const auto at = static_cast<std::size_t>(k);
    if (b.X[at] >= b.BRK || b.IX == b.SXBRK || b.IY == b.SYBRK) break;
    const Single freq_hz = 40 * cursor.LISTROW + 640;
    if (b.SNDLEN != 0) {
      m.Sound(freq_hz, 2);
    } else {
      // Audio off: the tone's time passes in silence.
      m.Pause(2 / platform::kTicksPerSecond * 1000.0 / m.settings().pause_unit_ms);
    }
    if (b.PTRMODE == 1 && cursor.MOUSEON == 1) loop.Call(11, 0, 0, 0);
    b.IU = static_cast<Integer>(k);
    const int row = static_cast<int>(cursor.LISTROW);
    panel.PrintAt(row, 67, " #");
    panel.PrintAt(row, cursor.LISTCOL, rt::NumberText(static_cast<Single>(k)));
    cursor.LISTROW += 1;
    cursor.LISTCOUNT += 1;
    b.XCUR = b.X[at];
    b.YCUR = b.Y[at];
    const std::string key = m.keyboard().Inkey();
    if (!key.empty()) {
      b.CMD = key;
      cursor.KEYPENDING = 1;
      break;
    }
    if (cursor.LISTROW > 18) {
      cursor.LISTROW = 14 + cursor.LISTOFS;
      cursor.LISTCOL = 75;
    }
  }
  b.PICKCOUNT0 = b.PICKCOUNT;
  b.PICKCOUNT = cursor.LISTCOUNT - 14;
  b.IUPREV2 = b.IUPREV;
  b.IUPREV = b.IU;
  cursor.PAGEIDX = 0;
  loop.SetSearchWindow();
}

void Editor::NearestPoint() {
  Loop loop(*this);
  if (b.M == 0) {
    panel.AlertTune();
    return;
  }
  loop.SetSearchWindow();
  panel.PrintAt(25, 69, "SEARCHING");
  float min = b.BRK;
  int idx = b.IU;
  int i = 1 + static_cast<int>(cursor.SEARCHLO);
  NearestScan(min, idx, b.XCUR, b.YCUR, i, static_cast<int>(b.M - cursor.SEARCHHI), b.X, b.Y,
              b.XMIN, b.YMIN, b.XMAX, b.YMAX);
  b.IU = static_cast<Integer>(idx);
  panel.PrintAt(25, 69, rt::Spaces(9));
  loop.SetSearchWindow();
  const auto at = static_cast<std::size_t>(b.IU);
  b.XCUR = b.X[at];
  b.YCUR = b.Y[at];
  const Single sx = ScreenX(b, b.XCUR);
  const Single sy = ScreenY(b, b.YCUR);
  panel.LineClear(14, 18, 67);
  cursor.LISTROW = 14;
  cursor.LISTCOL = 70;
  if (loop.Inside(sx, sy)) {
    b.IX = ToPixel(sx);
    b.IY = ToPixel(sy);
    m.screen().PSet(b.IX, b.IY, static_cast<int>(drawing.PenColour(b.PEN)));
  } else {
    panel.Tone(1700, 2 * b.SNDLEN);
    b.XCUR = loop.CentreX();
    b.YCUR = loop.CentreY();
    b.IU = 0;
    b.IX = b.SCRCX;
    b.IY = b.SCRCY;
  }
}

void Editor::StepEntry(const std::string& first) { cursor.STEPTEXT = panel.StepEntry(first); }

void Editor::MouseCall() {
  int m1 = cursor.MFUNC, m2 = cursor.MB, m3 = cursor.MX, m4 = cursor.MY;
  mouse_link.MouseCall(m1, m2, m3, m4);
  cursor.MFUNC = static_cast<Integer>(m1);
  cursor.MB = static_cast<Integer>(m2);
  cursor.MX = static_cast<Integer>(m3);
  cursor.MY = static_cast<Integer>(m4);
}

void Editor::DrawCursor() {
  platform::Screen& s = m.screen();
  if (!(b.PTRMODE == 2 && cursor.MOUSEHID == 0) && s.mode() != 0) {
    const int cx = b.IX - 5;
    const int cy = b.IY - 3;
    if (b.CURIMG[0] > 0 && cx >= 0 && cy >= 0) s.Put(cx, cy, Image(b.CURIMG));
    if (cursor.CROSSHAIR == 1) {
      if (b.SCRMODE == 10) {
        if (b.XHAIRV.size() > 2 && b.XHAIRV[0] > 0) s.Put(b.IX, 0, Image(b.XHAIRV));
        if (b.XHAIRH.size() > 2 && b.XHAIRH[0] > 0) s.Put(0, b.IY, Image(b.XHAIRH));
      } else {
        CrossHair(s, b.IX, b.IY, b.SCRMODE);
        // The drawing service leaves the adapter's plane registers as it expects them.
        s.PSet(0, 0, static_cast<int>(drawing.PenColour(b.PEN)));
      }
    }
    const auto iu = static_cast<std::size_t>(b.IU);
    if (cursor.MARKON == 1 && b.IU > 0 && iu < b.SX.size() && iu < b.SY.size()) {
      const Integer px = b.SX[iu];
      const Integer py = b.SY[iu];
      const bool under = px == b.IX && py == b.IY;
      if (!under && 2 < px && px < b.SXBRK && 1 < py && py < b.SXBRK && b.MARKIMG[0] > 0)
        s.Put(px - 2, py - 1, Image(b.MARKIMG));
    }
  }
  if (panel.BLINKATTR > 0) {
    // The blink counts clock ticks, so it keeps its pace however fast the loop runs.
    const std::uint64_t now = m.Ticks();
    if (now != cursor.blink_tick) {
      cursor.BLINKPHASE += static_cast<Single>(std::min<std::uint64_t>(now - cursor.blink_tick, 3));
      cursor.blink_tick = now;
    }
    if (cursor.BLINKPHASE >= 3) {
      cursor.BLINKPHASE = 0;
      panel.SafePalette(static_cast<int>(panel.BLINKATTR), panel.BLINKATTR * cursor.BLINKON);
      cursor.BLINKON = 1 - cursor.BLINKON;
    }
  }
}

}  // namespace ds
