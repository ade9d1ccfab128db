// Picture files: the screen as memory images on the data drive, the working copy
// "SCRATCH.PIC" (or video page 1 with PICOPT = 1), and the buffer swap that makes room for
// the picture buffers.
#include <algorithm>
#include <array>

#include "output/data_store.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr std::uint16_t kTextSegment = 0xB800;  // mode 2 display memory
constexpr std::size_t kModeTwoBytes = 16384;
constexpr std::size_t kBufferBytes = 65530;  // what a block-image file holds
constexpr std::size_t kLargeBuffer = 32767;  // indices 0..32766 while a picture is made
constexpr std::size_t kCutBuffer = 3;        // indices 0..2 otherwise (PICOPT = 1)
constexpr std::size_t kCutList = 3;          // indices 0..2: the point list meanwhile
constexpr int kLowerTop = 176;               // mode 9: first row of the ".PI2" half

// The runtime's integer array as bytes, low byte first.
std::vector<std::uint8_t> BufferBytes(const std::vector<Integer>& buf, std::size_t n) {
  if (buf.size() * 2 < n)
    throw RunError(ErrorCode::kSubscriptOutOfRange, "picture buffer smaller than a picture");
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto w = static_cast<std::uint16_t>(buf[i / 2]);
    bytes[i] = static_cast<std::uint8_t>(i % 2 ? w >> 8 : w & 0xFF);
  }
  return bytes;
}

void FillBuffer(std::vector<Integer>& buf, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() > buf.size() * 2)
    throw RunError(ErrorCode::kSubscriptOutOfRange, "picture file larger than the buffer");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto w = static_cast<std::uint16_t>(buf[i / 2]);
    w = i % 2 ? static_cast<std::uint16_t>((w & 0x00FF) | bytes[i] << 8)
              : static_cast<std::uint16_t>((w & 0xFF00) | bytes[i]);
    buf[i / 2] = static_cast<Integer>(w);
  }
}

// GET of a rectangle into the start of buf. The rectangle reaches one pixel past the
// drawing area, which with a 350- or 200-line drawing area is one row below the screen:
// it stops at the screen's edge instead of failing.
void GetInto(platform::Screen& s, std::vector<Integer>& buf, int x1, int y1, int x2, int y2) {
  x2 = std::min(x2, s.width() - 1);
  y2 = std::min(y2, s.height() - 1);
  const std::vector<std::int16_t> image = s.Get(x1, y1, x2, y2);
  if (image.size() > buf.size())
    throw RunError(ErrorCode::kIllegalFunctionCall, "block image larger than the buffer");
  std::copy(image.begin(), image.end(), buf.begin());
}

std::string PartnerName(const std::string& file) {
  return file.substr(0, file.size() >= 4 ? file.size() - 4 : 0) + ".PI2";
}

}  // namespace

void DataStore::SavePicture(const std::string& file, bool working) {
  platform::Screen& s = m.screen();
  if (b.PICOPT == 1) {
    s.PCopy(0, 1);
    if (working) return;
  }
  platform::Files& f = m.files();
  if (b.SCRMODE == 2) {
    ERRFILE = b.DRIVE + file;
    std::vector<std::uint8_t> bytes = s.MemoryImage();
    bytes.resize(kModeTwoBytes);
    f.Bsave(ERRFILE, kTextSegment, 0, bytes);
    return;
  }
  WithPictureBuffers([&] {
    s.PSet(0, 0, 1);
    const int x2 = b.SCRW + 1;
    if (b.SCRMODE == 9) {
      GetInto(s, b.PICBUF1, 0, 0, x2, rt::CInt(b.SCRH / 2.0f + 1));
      GetInto(s, b.PICBUF2, 0, kLowerTop, x2, b.SCRH + 1);
    } else {
      GetInto(s, b.PICBUF1, 0, 0, x2, b.SCRH + 1);
    }
    ERRFILE = b.DRIVE + file;
    f.Bsave(ERRFILE, 0, 0, BufferBytes(b.PICBUF1, kBufferBytes));
    if (b.SCRMODE == 9) {
      ERRFILE = b.DRIVE + PartnerName(file);
      f.Bsave(ERRFILE, 0, 0, BufferBytes(b.PICBUF2, kBufferBytes));
    }
  });
}

void DataStore::LoadPicture(const std::string& stem, bool working) {
  platform::Screen& s = m.screen();
  if (b.PICOPT == 1 && working) {
    s.PCopy(1, 0);
    return;
  }
  platform::Files& f = m.files();
  if (b.SCRMODE == 2) {
    ERRFILE = b.DRIVE + stem + ".PIC";
    s.LoadMemoryImage(f.Bload(ERRFILE));
    PICMERGE = 0;
    return;
  }
  WithPictureBuffers([&] {
    ERRFILE = b.DRIVE + stem + ".PIC";
    FillBuffer(b.PICBUF1, f.Bload(ERRFILE));
    if (b.SCRMODE == 9) {
      ERRFILE = b.DRIVE + stem + ".PI2";
      FillBuffer(b.PICBUF2, f.Bload(ERRFILE));
    }
    s.Put(0, 0, b.PICBUF1, platform::PutAction::kPset);
    if (b.SCRMODE == 9) s.Put(0, kLowerTop, b.PICBUF2, platform::PutAction::kPset);
  });
  PICMERGE = 0;
}

void DataStore::SaveWorkingPicture() { SavePicture("SCRATCH.PIC", true); }

void DataStore::RestoreWorkingPicture() {
  platform::Screen& s = m.screen();
  s.Cls();
  // Setting the mode again clears both pages, and page 1 holds the working copy.
  const bool keep = b.PICOPT == 1 && s.mode() == b.SCRMODE && s.pages() > 1;
  std::array<std::vector<std::uint8_t>, 4> planes;
  if (keep) {
    s.SetPages(1, s.visual_page());
    for (int p = 0; p < 4; ++p) planes[static_cast<std::size_t>(p)] = s.MemoryImage(p);
    s.SetPages(0, s.visual_page());
  }
  panel.ScreenSetup();
  if (keep) {
    s.SetPages(1, 0);
    for (int p = 0; p < 4; ++p) s.LoadMemoryImage(planes[static_cast<std::size_t>(p)], p);
    s.SetPages(0, 0);
  }
  LoadPicture("SCRATCH", true);
}

void DataStore::LoadScratchPicture() { LoadPicture("SCRATCH", true); }

void DataStore::ScreenWithLayersBehind() {
  if (b.LAYERSON != 1) {
    panel.ScreenSetup();
    return;
  }
  try {
    RestoreWorkingPicture();
  } catch (const RunError&) {
    // Only the background is missing: the drawing itself is drawn over it next.
    panel.ScreenSetup();
  }
}

void DataStore::SwapPointListOut() {
  SWAPCMD = b.CMD;
  b.FRZPTS = b.M;
  b.SAVEFILE = "SCRATCH.DAT";
  WriteDrawingFile('F');
  b.NEXTMENU = 4;
  b.M = 0;
  for (auto* v : {&b.X, &b.Y}) v->assign(kCutList, 0);
  for (auto* v : {&b.SX, &b.SY}) v->assign(kCutList, 0);
  b.PICBUF1.assign(kLargeBuffer, 0);
  b.PICBUF2.assign(b.SCRMODE == 9 ? kLargeBuffer : kCutBuffer, 0);
}

void DataStore::SwapPointListIn() {
  b.PICBUF1.assign(kCutBuffer, 0);
  b.PICBUF2.assign(kCutBuffer, 0);
  b.DimensionPointList();
  b.M = b.FRZPTS;
  if (b.FRZPTS > 0) {
    b.SAVEFILE = "SCRATCH.DAT";
    ReadDataFile(true);
  } else {
    panel.AlertTune();
  }
  b.CMD = SWAPCMD;
  b.NEXTMENU = 0;
}

void DataStore::WithPictureBuffers(const std::function<void()>& op) {
  if (b.PICOPT != 1) {
    op();
    return;
  }
  SwapPointListOut();
  try {
    op();
  } catch (...) {
    // The drawing must come back even when the picture file fails, or the next scratch
    // save would write an empty drawing over the only copy.
    SwapPointListIn();
    throw;
  }
  SwapPointListIn();
}

}  // namespace ds
