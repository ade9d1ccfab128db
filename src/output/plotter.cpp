// The plot job: the plot scale, the plotter's initialisation and link, and the sending of the
// buffer part by part to the printer port or a serial plotter.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "output/plot_link.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr int kLink = 1;  // file number of the plotter link
constexpr char kEsc = '\x1b';

std::string LastDigit(Single v) {
  const std::string text = rt::NumberText(v);
  return text.substr(text.size() - 1);
}

bool LinkLost(const RunError& e) {
  const ErrorCode c = e.code();
  return c == ErrorCode::kDeviceTimeout || c == ErrorCode::kDeviceFault ||
         c == ErrorCode::kDeviceIo;
}

bool EscapePressed(platform::Machine& m) {
  m.Poll();
  return m.keyboard().Inkey() == std::string(1, kEsc);
}

}  // namespace

PlotDevice SplitPlotDevice(std::string_view text) {
  PlotDevice out;
  const std::size_t slash = text.rfind('/');
  const std::size_t colon = text.find(':', slash == std::string_view::npos ? 0 : slash);
  if (colon == std::string_view::npos) {
    out.device = std::string(text);
    return out;
  }
  out.device = std::string(text.substr(0, colon + 1));
  std::string_view rest = text.substr(colon + 1);
  for (int field = 0;; ++field) {
    const std::size_t comma = rest.find(',');
    const std::string_view f = rest.substr(0, comma);
    std::string word;
    for (char c : f)
      if (c != ' ') word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first four fields are positional (speed, parity, data, stop bits).
    if (field >= 4 && word == "QUERY") {
      out.query = true;
    } else {
      if (field > 0) out.device += ',';
      out.device += f;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

void PlotterLink::SetupPlotScale() {
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  b.PLOTUPI = rt::Val(b.PlotText(plottxt::kPlotRes));
  if (b.XMAX != b.XMIN) b.PUNITX = b.PLOTUPI / (b.XMAX - b.XMIN) * b.PLOTW;
  if (b.YMAX != b.YMIN) b.PUNITY = b.PLOTUPI / (b.YMAX - b.YMIN) * b.PLOTH;
  if (b.SCRW != 0) b.PPIXX = b.PLOTUPI * b.FRAMEW / b.SCRW;
  if (b.SCRH != 0) b.PPIXY = b.PLOTUPI * b.FRAMEH / b.SCRH;
  drawing.plot.Clear();
  PrepareScreenCommands(b);
}

void PlotterLink::RefillPlotBuffer() {
  panel.PrintAt(2, 70, "ONE MOMENT");
  panel.PrintAt(3, 72, "PLEASE");
  drawing.plot.Clear();
  PLOTLINE = 0;
  drawing.plot.SCREENONLY = 0;
  drawing.DRAWMODE = 1;
  drawing.DRFROM = drawing.plot.RESUMEIDX;
  drawing.DRTO = b.M;
  // Back to screen-only at once, so that nothing drawn before the next send joins the part.
  try {
    drawing.DrawPassFrom();
  } catch (...) {
    drawing.plot.SCREENONLY = 1;
    throw;
  }
  drawing.plot.SCREENONLY = 1;
}

void PlotterLink::OpenPlotter() {
  const std::string& init = b.PlotText(plottxt::kPlotInit);
  const bool hpgl = b.PlotText(plottxt::kPlotLang) == "HPGL";
  PLOTQUERY = 0;
  PLOTFREE = 0;
  if (b.PlotText(plottxt::kPlotPort) != "P") {
    m.files().Close(kLink);
    const PlotDevice dev = SplitPlotDevice(b.PLOTDEV);
    PLOTQUERY = dev.query && hpgl ? 1 : 0;
    m.files().Open(kLink, dev.device, platform::OpenMode::kInput);
  } else {
    m.files().Close(kLink);
    m.files().Open(kLink, "LPT1:", platform::OpenMode::kOutput);
  }
  if (!hpgl) {
    SendLine(init);
    return;
  }
  const Single w_units = rt::Int(b.PLOTW * b.PLOTUPI);
  const Single h_units = rt::Int(b.PLOTH * b.PLOTUPI);
  const std::string& penup = b.PlotText(plottxt::kPenUp);
  const std::string w = rt::Digits(w_units), h = rt::Digits(h_units);
  if (b.PlotText(plottxt::kPlotModel) == "75") {
    // The plotter's own origin is the paper's centre; the scaling puts 0..W, 0..H on it.
    const std::string hw = rt::Digits(rt::Int(w_units / 2)), hh = rt::Digits(rt::Int(h_units / 2));
    SendLine(init + "-" + hw + ",-" + hh + "," + hw + "," + hh + penup + ";SC0," + w + ",0," + h +
             ";");
  } else {
    SendLine(init + "0,0," + w + "," + h + penup + "0,0;");
  }
}

namespace {

// ESC . B: the plotter answers its free buffer bytes as decimal text ended by CR.
Single AskFreeBytes(platform::Files& files) {
  files.Print(kLink, "\x1b.B", false);
  platform::Channel& link = files.channel(kLink);
  std::string reply;
  for (;;) {
    const int c = link.Get();
    if (c == '\r') break;
    if (c == '\n') continue;
    reply += static_cast<char>(c);
    // Noise instead of an answer is a fault of the link, not a reason to read forever.
    if (reply.size() > 16) throw RunError(ErrorCode::kDeviceIo, "no buffer-space reply");
  }
  return rt::Val(reply);
}

}  // namespace

void PlotterLink::SendLine(const std::string& t) {
  const std::string line = t + "\r\n";
  try {
    if (PLOTQUERY == 0) {
      m.files().Print(kLink, line, false);
      return;
    }
    // Never more than the plotter said it can hold; a line longer than its whole buffer
    // goes in pieces.
    std::string_view rest = line;
    while (!rest.empty()) {
      const auto want = static_cast<Single>(std::min<std::size_t>(rest.size(), 16));
      if (PLOTFREE < want) {
        PLOTFREE = AskFreeBytes(m.files());
        if (PLOTFREE < want) {
          if (EscapePressed(m)) {
            PLOTESC = 1;
            return;
          }
          m.Pause(1);
          continue;
        }
      }
      const std::size_t n = std::min(rest.size(), static_cast<std::size_t>(PLOTFREE));
      m.files().Print(kLink, rest.substr(0, n), false);
      PLOTFREE -= static_cast<Single>(n);
      rest.remove_prefix(n);
    }
  } catch (const RunError& e) {
    if (!LinkLost(e)) throw;
    PLOTFREE = 0;
  }
}

void PlotterLink::SendPlot() {
  const std::string& term = b.PlotText(plottxt::kTerm);
  const bool serial = b.PlotText(plottxt::kPlotPort) != "P";
  const bool dmpl = b.PlotText(plottxt::kPlotLang) == "DMPL";
  PLOTLINE = 0;
  PLOTESC = 0;
  OpenPlotter();
  if (BOXFRAME == 1) {
    const std::string w = rt::Digits(b.PLOTW * b.PLOTUPI), h = rt::Digits(b.PLOTH * b.PLOTUPI);
    SendLine(b.PlotText(plottxt::kPenSel) + LastDigit(rt::Val(FRAMEPEN)) + term +
             b.PlotText(plottxt::kPenUp) + "0,0" + term);
    SendLine(b.PlotText(plottxt::kPenDown) + "0," + h + "," + w + "," + h + "," + w + ",0,0,0" +
             term);
  }
  for (;;) {
    PLOTESC = 0;
    for (;;) {
      const auto k = static_cast<std::size_t>(PLOTLINE);
      // A buffer without its end mark ends where the pass stopped writing.
      if (k >= b.PLOTBUF.size() || PLOTLINE > b.PLOTBUFN + 1) break;
      const std::string& text = b.PLOTBUF[k];
      if (text == "^") break;
      SendLine(text + term + "\r");
      panel.PrintAt(1, 72, rt::PrintNumber(b.PLOTBUFN - PLOTLINE));
      if (dmpl && serial) {
        try {
          if (m.files().Loc(kLink) > 0) (void)m.files().LineInput(kLink);
        } catch (const RunError& e) {
          if (!LinkLost(e)) throw;
        }
      }
      PLOTLINE += 1;
      if (PLOTESC != 0 || EscapePressed(m)) break;
    }
    if (drawing.plot.BUFFULL == 0) break;
    SendLine(b.PlotText(plottxt::kPartEnd));
    RefillPlotBuffer();
  }
  SendLine(b.PlotText(plottxt::kEndB) + term + "\r");
  m.files().Close(kLink);
}

}  // namespace ds
