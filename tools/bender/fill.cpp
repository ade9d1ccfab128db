// The configuration fields BENDER fills: screen geometry, images, plotter profiles.
#include <cstdint>
#include <functional>

#include "bender/bender.h"
#include "shared/block_file.h"

namespace ds::bender {
namespace {

// Bit planes a GET image of the mode carries: one in mode 2, the two of mode 10's four
// attributes, four in the 16-colour modes.
int Planes(int mode) { return mode == 2 ? 1 : mode == 10 ? 2 : 4; }

// A GET block image of a w x h shape: word 0 the width (one bit a pixel in each plane),
// word 1 the height, then each row as plane 0 bytes, plane 1 bytes, ..., leftmost pixel in
// the high bit; the bytes fill the words low byte first.
std::vector<Integer> BlockImage(int mode, int w, int h, const std::function<bool(int, int)>& on) {
  const int row_bytes = (w + 7) / 8;
  const int planes = Planes(mode);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < h; ++y) {
    for (int p = 0; p < planes; ++p) {
      for (int bx = 0; bx < row_bytes; ++bx) {
        std::uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          int x = bx * 8 + bit;
          if (x < w && on(x, y)) v |= static_cast<std::uint8_t>(0x80 >> bit);
        }
        bytes.push_back(v);
      }
    }
  }
  if (bytes.size() % 2) bytes.push_back(0);
  std::vector<Integer> words{static_cast<Integer>(w), static_cast<Integer>(h)};
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    words.push_back(static_cast<Integer>(bytes[i] | (bytes[i + 1] << 8)));
  return words;
}

template <std::size_t N>
void CopyImage(std::array<Integer, N>& dst, const std::vector<Integer>& src) {
  dst.fill(0);
  std::copy_n(src.begin(), std::min(N, src.size()), dst.begin());
}

// The standard arrow of the mouse driver: screen mask, then cursor mask.
constexpr std::array<std::uint16_t, 32> kArrow = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

using Profile = std::array<const char*, kPlotTexts>;

// Position p is element p - 1. Positions not named stay empty and are carried along.
Profile HpglProfile() {
  Profile p{};
  p.fill("");
  p[0] = "PU";  // 1, 2: working copies of PENUP, PENDOWN
  p[1] = "PD";
  p[2] = "0";  // 3, 4: pen states
  p[3] = "1";
  p[4] = "HPGL";  // 5 PLOTLANG
  p[5] = "1016";  // 6 PLOTRES: plotter units per inch
  p[6] = "PU";    // 7 PENUP
  p[7] = "PD";    // 8 PENDOWN
  p[8] = "SP";    // 9 PENSEL
  p[9] = "LT";    // 10 LTYPE
  p[11] = "PU";   // 12 PARTEND: the pen is up between parts
  p[12] = "PA";   // 13 STARTDRAW: absolute plotting; must not begin with PENDOWN
  p[13] = ";";    // 14 TERM
  p[14] = "PU";   // 15 ENDA
  // 16 PLOTINIT: the editor appends the P1/P2 points, so the text ends with IP.
  p[15] = "IN;IP";
  p[16] = "SP0";   // 17 ENDB: pen put away
  p[17] = "10.5";  // 18, 19: the largest frame, inches
  p[18] = "7.5";
  p[20] = "7475";  // 21 PLOTMODEL ("75" would mean a centred origin)
  p[21] = "1";     // 22 DASHSET
  p[22] = "P";     // 23 PLOTPORT: parallel port
  p[23] = ",";     // 24 COORDSEP
  return p;
}

Profile DmplProfile() {
  Profile p{};
  p.fill("");
  p[0] = "U";
  p[1] = "D";
  p[2] = "0";
  p[3] = "1";
  p[4] = "DMPL";
  p[5] = "1000";        // EC1: 0.001 inch units
  p[6] = "U";           // PENUP
  p[7] = "D";           // PENDOWN
  p[8] = "P";           // PENSEL
  p[9] = "L";           // LTYPE
  p[11] = "U";          // PARTEND
  p[12] = "A";          // STARTDRAW: absolute coordinates
  p[13] = " ";          // TERM: DMPL separates instructions by blanks
  p[14] = "H";          // ENDA: home
  p[15] = ";: EC1 A ";  // PLOTINIT: enter DMPL, 0.001 inch units, absolute
  p[16] = "@";          // ENDB: end of the plot
  p[17] = "15";
  p[18] = "10";
  p[20] = "29";
  p[21] = "1";
  p[22] = "P";
  p[23] = ",";
  return p;
}

void Resize(std::vector<Integer>& v, std::size_t n) { v.assign(n, 0); }

}  // namespace

void FillConfiguration(SharedBlock& b, const Config& c) {
  if (c.max_points < 1 || c.max_points > kMaxMaxPts) {
    throw ConfigError("BENDER configuration: max_points: " + std::to_string(c.max_points) +
                      " is outside 1.." + std::to_string(kMaxMaxPts));
  }
  if (b.M > static_cast<Single>(c.max_points)) {
    throw ConfigError("BENDER configuration: max_points " + std::to_string(c.max_points) +
                      " is below the " + std::to_string(static_cast<int>(b.M)) +
                      " points of the drawing");
  }
  const int mode = c.screen_mode;
  const bool tall = mode == 9 || mode == 10;
  b.SCRMODE = static_cast<Integer>(mode);
  // The frame is drawn one pixel outside the scaled area, at SCRW + 1 and SCRH + 1: so it
  // stays on the 528 pixels of the drawing area and on the last screen row.
  b.SCRW = 526;
  b.SCRH = tall ? 348 : 198;
  b.SCRCX = 264;
  b.SCRCY = static_cast<Integer>((b.SCRH + 1) / 2);
  // The cursor mark reaches 5 pixels left and right and 3 up and down of the cursor, so the
  // window keeps it on the screen; the same limits as the mouse range.
  b.CLIPL = 5;
  b.CLIPR = static_cast<Integer>(b.SCRW - 5);
  b.CLIPT = 3;
  b.CLIPB = static_cast<Integer>(b.SCRH - 2);
  // Break records sit beyond the drawing area but inside the screen width, so the
  // current-point mark test (2 < SX < SXBRK) passes only for points in the area.
  b.SXBRK = static_cast<Integer>(c.break_x);
  b.SYBRK = static_cast<Integer>(c.break_y);

  b.DISPSET.assign(4, 0);
  const int display = c.display >= 0 ? c.display : (mode == 10 ? 1 : 0);
  b.DISPSET[0] = static_cast<Single>(display);
  b.DISPSET[1] = c.symbol_x_factor;
  b.DISPSET[2] = c.symbol_y_factor;
  b.DISPSET[3] = c.symbol_rotation;
  const bool mono = display == 1;
  b.PALFG = static_cast<Single>(c.palette_foreground >= 0 ? c.palette_foreground : mono ? 8 : 9);
  b.PALHI = static_cast<Single>(c.palette_highlight >= 0 ? c.palette_highlight : mono ? 0 : 15);
  b.PALBG = static_cast<Single>(c.palette_background);
  b.FGCOL = mono ? 1 : 15;

  // The small cursor: an 11 x 7 cross centred at (5, 3) with the centre left open, so the
  // point under it stays visible.
  CopyImage(b.CURIMG, BlockImage(mode, 11, 7, [](int x, int y) {
              return (y == 3 && (x < 4 || x > 6)) || (x == 5 && (y < 2 || y > 4));
            }));
  // The current-point mark: a 5 x 3 plus centred at (2, 1).
  CopyImage(b.MARKIMG, BlockImage(mode, 5, 3, [](int x, int y) { return y == 1 || x == 2; }));
  // Mode 10's cross-hair lines: the dotted pattern of the other modes' cross-hair, one
  // pixel in eight along the row, the column in every fourth row.
  b.XHAIRV = BlockImage(10, 1, 350, [](int, int y) { return y % 4 == 0; });
  b.XHAIRH = BlockImage(10, 528, 1, [](int x, int) { return x % 8 == 0; });
  for (std::size_t i = 0; i < kArrow.size(); ++i) b.MOUSEMASK[i] = static_cast<Integer>(kArrow[i]);

  b.MAXPTS = static_cast<Single>(c.max_points);
  b.DimensionPointList();
  b.PLOTBUFMAX = static_cast<Single>(c.plot_buffer_lines);
  // Lines 0..PLOTBUFMAX and the "^" that closes a full part.
  b.PLOTBUF.assign(static_cast<std::size_t>(c.plot_buffer_lines) + 2, "");
  b.PICOPT = static_cast<Single>(c.picture_option);
  if (c.picture_option == 1) {
    Resize(b.PICBUF1, 3);
    Resize(b.PICBUF2, 3);
  } else {
    Resize(b.PICBUF1, 32766);
    Resize(b.PICBUF2, mode == 9 ? 32766 : 2);
  }
  b.DRIVE = c.data_drive;
  b.DRV.assign(c.drive_table.begin(), c.drive_table.end());
  b.PLOTDEV = c.plotter_device;
  b.SNDLEN = c.audio ? 1 : 0;
  b.PTRMODE = static_cast<Single>(c.pointing_mode);
  if (b.FRAMEW <= 0 || b.FRAMEH <= 0) {
    // The frame dialogue owns the frame once the editor has run; only a fresh one is set.
    b.FRAMEW = c.frame_width;
    b.FRAMEH = c.frame_height;
  }
  if (b.DIGDIV0 <= 0) b.DIGDIV0 = 50;

  const Profile p = c.plotter == Plotter::kDmpl ? DmplProfile() : HpglProfile();
  for (int i = 0; i < kPlotTexts; ++i)
    b.PLOTTXT[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i)];
  b.PlotText(plottxt::kDigDev) = c.tablet_device;
  b.PlotText(plottxt::kDigReq) = c.tablet_request;
  b.PlotText(plottxt::kDigFmt) = c.tablet_format;
  b.PlotText(plottxt::kDigInit) = c.tablet_init;
  b.PlotText(plottxt::kDigScale) = c.tablet_scale;
  for (const auto& [pos, text] : c.plot_texts) b.PlotText(pos) = text;
  CheckBlock(b);
}

SharedBlock NewBlock(const Config& c) {
  SharedBlock b;
  FillConfiguration(b, c);
  b.RESUMESEL = 9;
  return b;
}

}  // namespace ds::bender
