// The tablet link: its settings, the opening and initialisation, one record a pass in
// stream or polled mode, the recovery from a silent or unplugged tablet, and the tolerance.
#include <optional>
#include <utility>

#include "platform/runtime.h"
#include "tracer/tracer.h"

namespace ds::tracer {

namespace {

constexpr int kPort = 1;
// Bytes one read may take off the line before it gives up on finding a record's end: an
// endless line is consumed a piece a pass and every piece is dropped.
constexpr int kScanMax = 512;
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
const std::string kEsc(1, '\x1b');

// What arrived, as the panel can show it in one row.
std::string Sample(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 14)) out += c >= ' ' && c <= '~' ? c : '?';
  return out;
}

}  // namespace

bool IsTabletError(const RunError& e) {
  switch (e.code()) {
    case ErrorCode::kDeviceTimeout:
    case ErrorCode::kDeviceIo:
    case ErrorCode::kCommBufferOverflow:
    case ErrorCode::kOutOfMemory: return true;
    default: return false;
  }
}

void Tracer::TabletSettings() {
  tab.TABSCALE = rt::Val(b.PlotText(plottxt::kDigScale));
  tab.TABFMT = rt::CInt(rt::Val(b.PlotText(plottxt::kDigFmt)));
  tab.misfits = 0;
  tab.misfit_shown = false;
}

void Tracer::TabletInstructions() {
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(15);
  panel.PrintAt(9, 20, " TO INITIALIZE DIGITIZER : ");
  panel.PrintAt(11, 20, "* POSITION CURSOR TO ORIGIN AT LOWER LEFT.");
  panel.PrintAt(12, 20, "* PRESS RESET.");
  panel.PrintAt(13, 20, "* THEN SELECT `STREAM' FUNCTION.");
  s.Color(11);
  panel.PrintAt(16, 20, "BUTTON CONTROLS...");
  s.Color(12);
  panel.PrintAt(18, 30, "# 1   = LINES");
  s.Color(15);
  panel.PrintAt(19, 30, "# 2   = POINTS");
  s.Color(14);
  panel.PrintAt(20, 30, "# 4   = RETRY");
  s.Color(10);
  panel.PrintAt(21, 30, "C KEY = CLEAR");
  panel.PrintAt(22, 30, "Q KEY = QUIT");
  s.Color(b.SCRMODE == 2 ? 27 : 11);
  panel.PrintAt(24, 2, "PRESS ANY KEY TO CONTINUE ...");
  KeyWait();
}

void Tracer::SendTablet(std::string_view text) { m.files().Print(kPort, text); }

void Tracer::OpenTablet() {
  place = Place::kOpenTablet;
  m.files().CloseAll();
  link = b.PlotText(plottxt::kDigDev);
  tablet_link = true;
  m.files().Open(kPort, link, platform::OpenMode::kInput);
  tab.fit_tick = m.Ticks();
  Tone(1400);
  // The short delays give the tablet time to take each line.
  m.Pause(1);
  const std::string& init = b.PlotText(plottxt::kDigInit);
  if (init.empty()) return;
  if (tab.TABFMT == 4 && init[0] != ' ') {
    SendTablet(std::string(1, '\0'));
    m.Pause(1);
  }
  SendTablet(init);
  m.Pause(1);
  (void)ReadLine();  // the tablet's answer
}

void Tracer::OpenTabletGuarded() {
  for (;;) {
    try {
      OpenTablet();
      return;
    } catch (const RunError& e) {
      if (!IsTabletError(e)) throw;
      RecoverTablet(e);
    }
  }
}

void Tracer::RecoverTablet(const RunError& e) {
  tablet_link = true;
  tab.NODATA = 0;
  m.files().CloseAll();
  tab.READSTATE = 0;
  tab.failures += 1;
  // Look at the keyboard without taking: only Escape is for us.
  std::string key = tab.held_key.empty() ? m.keyboard().Inkey() : tab.held_key;
  tab.held_key.clear();
  if (key == kEsc) {
    tab.failures = 0;
    throw Restart{};
  }
  tab.held_key = std::move(key);
  if (tab.failures >= kTabletFailuresShown) {
    tab.failures = 0;
    ErrorPanel(e);
    throw Restart{};
  }
  // Waiting for the tablet to come back is waiting for the user.
  m.Idle();
}

std::string Tracer::ReadLine() {
  platform::Channel& c = m.files().channel(kPort);
  std::string text;
  int ch = -1;
  for (int n = 0; n < kScanMax; ++n) {
    ch = c.Get();
    if (ch < 0 || ch == '\r') break;
    if (text.size() <= kRecordMax) text += static_cast<char>(ch);
  }
  if (ch == '\r' && c.PeekNow() == '\n') c.Get();
  return text;
}

std::string Tracer::ReadRecordText(bool one_field) {
  platform::Channel& c = m.files().channel(kPort);
  int ch = c.PeekByte();
  for (int n = 0; ch == ' ' || ch == '\r' || ch == '\n'; ch = c.PeekByte()) {
    c.Get();
    if (++n >= kScanMax) return {};
  }
  std::string text;
  for (int n = 0; n < kScanMax; ++n) {
    ch = c.Get();
    if (ch < 0 || ch == '\r' || ch == '\n' || (one_field && ch == ',')) break;
    if (text.size() <= kRecordMax) text += static_cast<char>(ch);
  }
  if (ch == '\r' && c.PeekNow() == '\n') c.Get();
  return text;
}

std::string Tracer::PolledLine() {
  platform::Channel& c = m.files().channel(kPort);
  for (;;) {
    // What waits is a reply to an earlier request or noise: this request's reply is the
    // next line.
    for (int n = 0; n < 4 * kScanMax && c.PeekNow() >= 0; ++n) c.Get();
    SendTablet(b.PlotText(plottxt::kDigReq));
    try {
      std::string line = ReadLine();
      tab.NODATA = 0;
      return line;
    } catch (const RunError& e) {
      if (e.code() != ErrorCode::kDeviceTimeout) throw;
      tab.NODATA += 1;
      if (tab.NODATA < 2 && tab.READSTATE == 0) {
        tab.READSTATE = 2;
        continue;
      }
      throw RunError(ErrorCode::kDeviceIo, "no reply to the request");
    }
  }
}

bool Tracer::ReadTabletRecord() {
  place = Place::kReadTablet;
  tab.TKEY = tab.held_key.empty() ? m.keyboard().Inkey() : std::exchange(tab.held_key, "");
  const auto format = FormatFromNumber(tab.TABFMT);
  if (!format) throw RunError(ErrorCode::kIllegalFunctionCall, "no such tablet format");
  auto read = [&] {
    return *format == TabletFormat::k4 ? PolledLine() : ReadRecordText(ReadsOneField(*format));
  };
  std::string text;
  std::optional<TabletRecord> record;
  try {
    try {
      text = read();
    } catch (const RunError& e) {
      if (e.code() != ErrorCode::kCommBufferOverflow) throw;
      // Too much came: what waits is dropped and a fresh line is asked for.
      tab.READSTATE = 2;
      text = PolledLine();
    }
    record = ParseRecordFields(*format, text, tab.TABSCALE);
    if (record && !OnAxis(*record) && tab.READSTATE == 2) {
      // The record came from a repeated request; the next one replaces it.
      tab.READSTATE = 0;
      text = PolledLine();
      record = ParseRecordFields(*format, text, tab.TABSCALE);
    }
  } catch (const RunError&) {
    // The key was typed for the loop, whatever became of the record.
    tab.held_key = tab.TKEY;
    throw;
  }
  WatchFormat(record.has_value(), text);
  if (tab.misfit_shown && tab.TKEY == kEsc) throw Restart{};
  if (!record || OnAxis(*record)) {
    // A dropped record leaves the position as it was; a key typed with it still counts.
    tab.BUTTON = 0;
    return !tab.TKEY.empty();
  }
  tab.TABX = record->TABX;
  tab.TABY = record->TABY;
  tab.BUTTON = record->BUTTON;
  tab.failures = 0;
  return true;
}

void Tracer::WatchFormat(bool fits, const std::string& text) {
  const std::uint64_t now = m.Ticks();
  if (fits) {
    tab.misfits = 0;
    tab.fit_tick = now;
    if (tab.misfit_shown) ClearRows(kMisfitRow, kMisfitLastRow, 67);
    tab.misfit_shown = false;
    return;
  }
  tab.misfits += 1;
  const bool long_enough =
      tab.misfits >= kMisfitsShown || (tab.misfits >= 2 && now - tab.fit_tick >= kMisfitTicks);
  if (!tab.misfit_shown && !long_enough) return;
  if (!tab.misfit_shown) {
    Tone(90);
    panel.PrintAt(kMisfitRow, 67, "RECORDS DO NOT");
    panel.PrintAt(kMisfitRow + 1, 67, "FIT FORMAT" + rt::NumberText(tab.TABFMT));
    panel.PrintAt(kMisfitLastRow, 67, "ESC KEY = MENU");
    tab.misfit_shown = true;
  }
  panel.PrintAt(kMisfitRow + 2, 67, rt::Spaces(14));
  panel.PrintAt(kMisfitRow + 2, 67, Sample(text));
}

void Tracer::EnterTolerance(const std::string& first) {
  place = Place::kTolerance;
  m.files().CloseAll();
  std::string cmd = first;
  std::string t;
  panel.PrintAt(10, 75, rt::Spaces(6));
  auto number = [&] {
    const Single v = rt::Val(t);
    return v == 0 ? 0.001f : v;
  };
  for (;;) {
    if (cmd.size() != 1 || t.size() > 5) {
      try {
        m.Sound(70, 0);
      } catch (const RunError&) {
      }
      break;
    }
    const char c = cmd[0];
    if (c == '.') {
      t += '.';
      panel.PrintAt(10, 75, t);
    } else if (c == kBackspace && !t.empty()) {
      t.pop_back();
      panel.PrintAt(10, 75, rt::Spaces(5));
      panel.PrintAt(10, 75, t);
    } else if (c >= '0' && c <= '9') {
      t += c;
      TOL = number();
      panel.PrintAt(10, 75, t);
    }
    std::string key;
    for (;;) {
      key = m.keyboard().Inkey();
      if (!key.empty()) break;
      Tone(80);
      panel.PrintAt(10, 69, rt::Spaces(5));
      panel.PrintAt(10, 69, "TOL.=");
      m.Idle();
    }
    cmd = key;
    if (cmd == std::string(1, kEnter)) {
      Tone(210);
      Tone(50);
      break;
    }
  }
  TOL = number();
  OpenTabletGuarded();
}

bool Tracer::CursorConversion() {
  tab.PREVX = b.XCUR;
  tab.PREVY = b.YCUR;
  TabletToUser(b, frame, tab.TABX, tab.TABY);
  b.XCUR = ToleranceFilter(b.XCUR, TOL);
  b.YCUR = ToleranceFilter(b.YCUR, TOL);
  return !(b.XCUR == tab.PREVX && b.YCUR == tab.PREVY);
}

}  // namespace ds::tracer
