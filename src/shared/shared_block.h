// The shared block: the one record of drawing state that every program of the system,
// and the outside programs, find as the previous program left it. The field order and
// widths are the interface with the outside programs (see docs/shared-block.md).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

using Single = float;
using Integer = std::int16_t;

inline constexpr Single kBrk = 999990.0f;
inline constexpr int kPlotTexts = 48;

// Positions of the plotter profile texts in PLOTTXT (1-based), named as BENDER writes them.
namespace plottxt {
inline constexpr int kPlotLang = 5, kPlotRes = 6, kPenUp = 7, kPenDown = 8, kPenSel = 9,
                     kLType = 10, kLtLen = 11, kPartEnd = 12, kStartDraw = 13, kTerm = 14,
                     kEndA = 15, kPlotInit = 16, kEndB = 17, kPlotModel = 21, kDashSet = 22,
                     kPlotPort = 23, kCoordSep = 24, kCmdPrefix = 44;
// The largest frame width and height the plotter takes, decimal inches.
inline constexpr int kFrameMaxW = 18, kFrameMaxH = 19;
// "A" turns TRACER's keypad directions by a quarter turn (a plotter with its axes swapped).
inline constexpr int kPlotAxes = 25;
// The tablet: its serial device, request text, record format, start-up text and scale.
inline constexpr int kDigDev = 33, kDigReq = 36, kDigFmt = 46, kDigInit = 47, kDigScale = 48;
}  // namespace plottxt

struct SharedBlock {
  Single XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
  Single PPIXX = 0, PUNITX = 0, PPIXY = 0, PUNITY = 0;
  Single PLOTUPI = 0;
  Single FRAMEW = 0, FRAMEH = 0;
  Single PLOTW = 0, PLOTH = 0;
  Single MOVEX = 0, MOVEY = 0;
  Single STEP = 0;
  Single XCUR = 0, YCUR = 0;
  Integer IX = 0, IY = 0;
  Single SCALEX = 0, SCALEY = 0;
  Single NEXTMENU = 0;
  Integer IU = 0;
  Single M0 = 0;
  Single M = 0;
  std::string BLANKLINE;
  std::string BLANK;
  std::string PLOTDEV;
  std::string DRIVE;
  Single MAXPTS = 0;
  Single KEEPPANEL = 0;
  std::string CMD;
  Single GRIDON = 0;
  Single TEMPCOL = 0;
  Single BRK = 0;
  Single SNDLEN = 0;
  Integer LOOPI = 0;
  Single PI = 0;
  Single KPTS = 0;
  Single ISTART = 0, IEND = 0;
  Single RESUMESEL = 0;
  Integer CLIPR = 0, CLIPL = 0, CLIPB = 0, CLIPT = 0;
  Single MENU = 0;
  Single DIGDIV = 0;
  Single DIGDIV0 = 0;
  Single PLOTBUFMAX = 0;
  Single BORDER = 0;
  Single DOTTED = 0;
  Single ZXMIN = 0, ZXMAX = 0, ZYMIN = 0, ZYMAX = 0;
  Single GRIDNX = 0, GRIDNY = 0;
  Single PLOTBUFN = 0;
  Single PEN = 0;
  Single LASTSTART = 0, LASTEND = 0;
  std::string LAYERNAME;
  Single LAYERSON = 0;
  Single FRZPTS = 0;
  Single FRZNO = 0;
  std::string SAVEFILE;
  Single FRZTOP = 0;
  std::string LAYERDRIVE;
  Integer SCRMODE = 0;
  Integer SXBRK = 0;
  Integer SCRH = 0;
  Integer SCRW = 0;
  Integer SCRCX = 0, SCRCY = 0;
  Integer SYBRK = 0;
  Single PALFG = 0, PALHI = 0, PALBG = 0;
  Single PTRMODE = 0;
  std::array<Integer, 32> MOUSEMASK{};
  Single PICKCOUNT = 0, PICKCOUNT0 = 0;
  std::array<Integer, 38> CURIMG{};
  std::array<Integer, 11> MARKIMG{};
  std::array<std::string, 11> PANEL{};
  // Position p (1..48) of the plotter and port texts is PLOTTXT[p - 1]; use PlotText(p).
  std::array<std::string, kPlotTexts> PLOTTXT{};
  std::array<std::int32_t, 3> RESERVED{};
  std::array<Single, 11> CPT{};
  Integer IUPREV = 0, IUPREV2 = 0;
  // Dynamic arrays: all have lower bound 0; size() - 1 is the upper bound.
  std::vector<std::string> PLOTBUF;
  std::vector<Single> X, Y;
  std::vector<Integer> SX, SY;
  Single FGCOL = 0;
  Single PICOPT = 0;
  std::vector<std::string> DRV;
  std::vector<Integer> PICBUF1, PICBUF2;
  std::vector<Single> DISPSET;
  std::vector<Integer> XHAIRV, XHAIRH;

  std::string& PlotText(int position) { return PLOTTXT.at(static_cast<std::size_t>(position - 1)); }
  const std::string& PlotText(int position) const {
    return PLOTTXT.at(static_cast<std::size_t>(position - 1));
  }
  // The point list arrays get the indices 0 to MAXPTS + 7.
  void DimensionPointList();
  int capacity() const { return static_cast<int>(MAXPTS); }
  bool IsBreak(int i) const { return X[static_cast<std::size_t>(i)] >= BRK; }
  // Field by field, exactly (a hand-over must not change a bit).
  bool operator==(const SharedBlock&) const = default;
};

}  // namespace ds
