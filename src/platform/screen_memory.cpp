// Display memory as the programs see it, and the adapter ports that steer it.
//
// B800h in the two-colour mode: the interleaved 16 KB buffer. B800h in text mode: character
// and attribute pairs, 4 KB a page. A000h in the EGA modes: four planes, 80 bytes a row,
// pages 16 KB (200 lines) or 32 KB (350 lines) apart. The 350-line monochrome mode keeps its
// two attribute bits in planes 0 and 2, as the EGA's monochrome graphics mode does.
// Writes go through the EGA's write modes 0 to 2 (set/reset, data rotate and function, bit
// mask against the latches, map mask); reads load the latches and answer by read mode 0
// (read map select) or 1 (colour compare).
#include <algorithm>

#include "platform/errors.h"
#include "platform/screen.h"

namespace ds::platform {

namespace {

constexpr std::uint16_t kCgaSegment = 0xB800;
constexpr std::uint16_t kEgaSegment = 0xA000;
// A page starts every 4096 bytes, but 80 x 25 cells of two bytes fill only 4000 of them, hence the
// cell checks in Peek and Poke.
constexpr int kTextPageBytes = 4096;

enum : int { kSeqMapMask = 2 };
enum : int {
  kGcSetReset = 0,
  kGcEnableSetReset = 1,
  kGcColourCompare = 2,
  kGcRotate = 3,
  kGcReadMap = 4,
  kGcMode = 5,
  kGcDontCare = 7,
  kGcBitMask = 8,
};

}  // namespace

int Screen::plane_count() const {
  switch (mode_) {
    case 2: return 1;
    case 10: return 2;
    default: return 4;
  }
}

// Mode 10 keeps attribute bit 1 in plane 2, so attribute 2 reads as set there and clear in plane
// 0.
bool Screen::PlaneBit(std::uint8_t attr, int plane) const {
  if (mode_ == 10) {
    if (plane == 0) return attr & 1;
    if (plane == 2) return attr & 2;
    return false;
  }
  return (attr >> plane) & 1;
}

// The planes are not stored: the byte is gathered from eight pixels, the leftmost giving bit 7.
// Drawing and display memory therefore cannot disagree.
std::uint8_t Screen::PlaneByte(const Page& page, int row, int byte, int plane) const {
  const std::uint8_t* px = &page.pixels[static_cast<std::size_t>(row) * 640 + byte * 8];
  unsigned v = 0;
  for (int i = 0; i < 8; ++i) {
    if (PlaneBit(px[i], plane)) v |= 0x80u >> i;
  }
  return static_cast<std::uint8_t>(v);
}

// The reverse of PlaneByte. It changes one attribute bit in each of eight pixels and keeps the
// others: value 80h on plane 1 turns attributes 5, 5 into 7, 5.
void Screen::SetPlaneByte(Page& page, int row, int byte, int plane, std::uint8_t value) {
  if (mode_ == 10 && (plane == 1 || plane == 3)) return;  // no memory behind these planes
  const int attr_bit = mode_ == 10 && plane == 2 ? 1 : plane;
  std::uint8_t* px = &page.pixels[static_cast<std::size_t>(row) * 640 + byte * 8];
  for (int i = 0; i < 8; ++i) {
    const auto mask = static_cast<std::uint8_t>(1u << attr_bit);
    px[i] = (value & (0x80 >> i)) ? (px[i] | mask) : (px[i] & ~mask);
  }
}

Screen::Page* Screen::EgaPage(std::uint16_t offset, int& row, int& byte) {
  const int stride = height() == 200 ? 0x4000 : 0x8000;
  const int page = offset / stride;
  const int within = offset % stride;
  row = within / 80;
  byte = within % 80;
  if (page >= pages() || row >= height()) return nullptr;
  return &pages_[page];
}

// A read has a side effect: it replaces the latches that the next PokeEga combines with, so the
// order of reads and writes matters.
std::uint8_t Screen::PeekEga(std::uint16_t offset) {
  int row = 0;
  int byte = 0;
  Page* page = EgaPage(offset, row, byte);
  // All four planes are latched whatever the read map selects; an offset outside the pages latches
  // zeros.
  for (int p = 0; p < 4; ++p) latch_[p] = page ? PlaneByte(*page, row, byte, p) : 0;
  if (gc_[kGcMode] & 0x08) {
    // A bit stays set only where the pixel matches the compare colour in each plane taking part.
    // With no plane selected by register 7 the answer is FFh.
    unsigned match = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!(gc_[kGcDontCare] & (1 << p))) continue;
      const std::uint8_t want = (gc_[kGcColourCompare] >> p) & 1 ? 0xFF : 0x00;
      match &= ~(latch_[p] ^ want) & 0xFFu;
    }
    return static_cast<std::uint8_t>(match);
  }
  return latch_[gc_[kGcReadMap] & 3];
}

// Writing neither reads the old byte nor renews the latches. To keep pixels outside the bit mask,
// the program must first read the same offset; otherwise they come from whichever byte was read
// last.
void Screen::PokeEga(std::uint16_t offset, std::uint8_t value) {
  int row = 0;
  int byte = 0;
  Page* page = EgaPage(offset, row, byte);
  if (page == nullptr) return;
  const int write_mode = gc_[kGcMode] & 3;
  const int rotate = gc_[kGcRotate] & 7;
  const int function = (gc_[kGcRotate] >> 3) & 3;
  // Rotates right: 12h by 4 gives 21h. The & 7 makes the left shift 0 when rotate is 0, leaving
  // the value as it is.
  const std::uint8_t rotated =
      static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
  const std::uint8_t bit_mask = gc_[kGcBitMask];
  for (int p = 0; p < 4; ++p) {
    if (!(seq_[kSeqMapMask] & (1 << p))) continue;
    // Write mode 1 stores the latches unchanged, ignoring value, function and bit mask, so a read
    // and a write copy eight pixels in all enabled planes at once.
    std::uint8_t result = latch_[p];
    if (write_mode != 1) {
      std::uint8_t data = rotated;
      if (write_mode == 2) {
        // Write mode 2 takes value as a colour, one bit per plane: 5 fills planes 0 and 2 with
        // ones and clears planes 1 and 3, before function and mask apply.
        data = (value >> p) & 1 ? 0xFF : 0x00;
      } else if (gc_[kGcEnableSetReset] & (1 << p)) {
        data = (gc_[kGcSetReset] >> p) & 1 ? 0xFF : 0x00;
      }
      switch (function) {
        case 1: data &= latch_[p]; break;
        case 2: data |= latch_[p]; break;
        case 3: data ^= latch_[p]; break;
        default: break;
      }
      // With mask F0h, data FFh and latch 0Ah the result is FAh: four pixels from the data, four
      // from the latch.
      result = static_cast<std::uint8_t>((data & bit_mask) | (latch_[p] & ~bit_mask));
    }
    SetPlaneByte(*page, row, byte, p, result);
  }
  Changed();
}

std::uint8_t Screen::Peek(std::uint16_t segment, std::uint16_t offset) {
  if (segment == kEgaSegment && (mode_ == 8 || mode_ == 9 || mode_ == 10)) {
    return PeekEga(offset);
  }
  if (segment == kCgaSegment && mode_ == 2) {
    const int within = offset & 0x1FFF;
    // Each 8 KB bank holds 100 rows of 80 bytes; its last 192 bytes belong to no pixel.
    if (within >= 8000) return 0;
    // Offset 2051h has 81 within the odd bank, so it is row 3, byte 1.
    const int row = (within / 80) * 2 + ((offset & 0x2000) ? 1 : 0);
    return PlaneByte(pages_[0], row, within % 80, 0);
  }
  if (segment == kCgaSegment && mode_ == 0) {
    const int page = offset / kTextPageBytes;
    // Even offsets are characters and odd ones attributes: 1003h is the attribute of cell 1 on
    // page 1.
    const int cell = (offset % kTextPageBytes) / 2;
    if (page >= pages() || cell >= 2000) return 0;
    return offset % 2 ? pages_[page].text_attrs[cell] : pages_[page].chars[cell];
  }
  return 0;
}

void Screen::Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  if (segment == kEgaSegment && (mode_ == 8 || mode_ == 9 || mode_ == 10)) {
    PokeEga(offset, value);
    return;
  }
  if (segment == kCgaSegment && mode_ == 2) {
    // The 16 KB buffer repeats through the segment, as on the colour adapter.
    const int within = offset & 0x1FFF;
    if (within >= 8000) return;
    const int row = (within / 80) * 2 + ((offset & 0x2000) ? 1 : 0);
    SetPlaneByte(pages_[0], row, within % 80, 0, value);
    Changed();
    return;
  }
  if (segment == kCgaSegment && mode_ == 0) {
    const int page = offset / kTextPageBytes;
    const int cell = (offset % kTextPageBytes) / 2;
    if (page >= pages() || cell >= 2000) return;
    (offset % 2 ? pages_[page].text_attrs : pages_[page].chars)[cell] = value;
    Changed();
  }
}

void Screen::Out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    // The mask keeps the index inside the eight entries of seq_, as & 15 does for gc_ below.
    case 0x3C4: seq_index_ = value & 7; break;
    case 0x3C5:
      seq_[seq_index_] = value;
      adapter_written_ = true;
      break;
    case 0x3CE: gc_index_ = value & 15; break;
    case 0x3CF:
      gc_[gc_index_] = value;
      adapter_written_ = true;
      break;
    case 0x3D9: SetColourSelect(value); break;
    default: break;  // nothing answers there
  }
}

std::uint8_t Screen::In(std::uint16_t port) {
  switch (port) {
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_[seq_index_];
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_[gc_index_];
    case 0x3D9: return colour_select_;
    default: return 0xFF;  // an empty bus reads all ones
  }
}

// Reads the active page directly, leaving the latches and the read map out of it. plane counts
// only in the EGA modes.
std::vector<std::uint8_t> Screen::MemoryImage(int plane) const {
  const Page& page = active();
  std::vector<std::uint8_t> bytes;
  switch (mode_) {
    case 0:
      bytes.resize(4000);
      for (int cell = 0; cell < 2000; ++cell) {
        bytes[cell * 2] = page.chars[cell];
        bytes[cell * 2 + 1] = page.text_attrs[cell];
      }
      break;
    case 2:
      // The zero fill also covers the unused end of each bank.
      bytes.assign(16384, 0);
      for (int row = 0; row < 200; ++row) {
        // Inverse of the row formula in Peek: row 3 starts at 2000h + 80.
        const int base = (row % 2) * 0x2000 + (row / 2) * 80;
        for (int b = 0; b < 80; ++b) bytes[base + b] = PlaneByte(page, row, b, 0);
      }
      break;
    default:
      if (plane < 0 || plane > 3) throw RunError(ErrorCode::kIllegalFunctionCall, "plane");
      bytes.resize(static_cast<std::size_t>(height()) * 80);
      for (int row = 0; row < height(); ++row) {
        for (int b = 0; b < 80; ++b) bytes[row * 80 + b] = PlaneByte(page, row, b, plane);
      }
      break;
  }
  return bytes;
}

// Bypasses map mask, bit mask and latches, so register settings do not affect a load. An EGA
// picture needs one call per plane, and a short input leaves the rest of the page as it was.
void Screen::LoadMemoryImage(std::span<const std::uint8_t> bytes, int plane) {
  // Bytes beyond the page's memory are dropped rather than spilling into the next page.
  Page& page = active();
  switch (mode_) {
    case 0:
      for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4000); ++i) {
        (i % 2 ? page.text_attrs : page.chars)[i / 2] = bytes[i];
      }
      break;
    case 2:
      for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 16384); ++i) {
        const int within = static_cast<int>(i & 0x1FFF);
        // Skip rather than stop: the odd rows follow at 2000h, after the gap.
        if (within >= 8000) continue;
        const int row = (within / 80) * 2 + ((i & 0x2000) ? 1 : 0);
        SetPlaneByte(page, row, within % 80, 0, bytes[i]);
      }
      break;
    default: {
      // Checked before the first write, so a bad plane leaves the page untouched.
      if (plane < 0 || plane > 3) throw RunError(ErrorCode::kIllegalFunctionCall, "plane");
      const std::size_t n =
          std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(height()) * 80);
      for (std::size_t i = 0; i < n; ++i) {
        SetPlaneByte(page, static_cast<int>(i / 80), static_cast<int>(i % 80), plane, bytes[i]);
      }
      break;
    }
  }
  Changed();
}

}  // namespace ds::platform
