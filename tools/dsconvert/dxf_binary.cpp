/*
 * Rewrites a binary DXF, group by group, as the pairs of lines of a text DXF. BinaryDxfToText
 * reads a group code, KindOf tells from it how the value is stored, and the Bytes cursor takes
 * just that many bytes. Nothing marks where a group begins, so a code sorted under the wrong kind
 * puts all later groups out of step. The cursor starts behind the sentinel, so IsBinaryDxf should
 * have accepted the bytes first.
 */
#include "dxf_binary.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "figure.h"

namespace ds::convert {

bool RealGroup(unsigned int code) {
  return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
         (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
         (code >= 1010 && code <= 1059);
}

namespace {

constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and a NUL: 22 bytes in all
constexpr std::size_t kSentinelSize = sizeof kSentinel;

enum class Kind { kText, kReal, kInt16, kInt32, kInt64, kBool, kChunk };

// The value type of a group code, as the DXF reference sorts them.
Kind KindOf(int code) {
  const auto in = [code](int a, int b) { return code >= a && code <= b; };
  if (code >= 0 && RealGroup(static_cast<unsigned int>(code))) return Kind::kReal;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
    return Kind::kInt16;
  // 1071 lies just past the 16-bit range 1060 to 1070 but takes four bytes.
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return Kind::kInt32;
  if (in(160, 169)) return Kind::kInt64;
  if (in(290, 299)) return Kind::kBool;
  if (in(310, 319) || code == 1004) return Kind::kChunk;
  return Kind::kText;
}

class Bytes {
 public:
  explicit Bytes(const std::string& b) : b_(b) {}
  bool AtEnd() const { return at_ >= b_.size(); }
  std::size_t at() const { return at_; }
  // The lowest byte comes first: 34 12 in hex gives 0x1234. The result is unsigned; callers cast
  // it to the signed width they need.
  std::uint64_t Little(std::size_t n) {
    Need(n);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
    at_ += n;
    return v;
  }
  std::string Text() {
    const std::size_t end = b_.find('\0', at_);
    if (end == std::string::npos) Broken();
    std::string s = b_.substr(at_, end - at_);
    at_ = end + 1;
    return s;
  }
  std::string Take(std::size_t n) {
    Need(n);
    std::string s = b_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  void Need(std::size_t n) {
    // at_ never passes the end, so the subtraction cannot wrap.
    if (b_.size() - at_ < n) Broken();
  }
  [[noreturn]] void Broken() const {
    throw ConvertError("the binary DXF breaks off inside a group at byte " + std::to_string(at_));
  }
  // A reference, not a copy: the string must outlive the cursor.
  const std::string& b_;
  std::size_t at_ = kSentinelSize;
};

}  // namespace

bool IsBinaryDxf(const std::string& bytes) {
  return bytes.size() >= kSentinelSize && std::memcmp(bytes.data(), kSentinel, kSentinelSize) == 0;
}

// The byte after the first zero settles the code width: 00 53 ('S') means one-byte codes, 00 00 53
// two-byte ones.
std::string BinaryDxfToText(const std::string& bytes) {
  // Release 12 and older give a group code in one byte (255: two more follow), later
  // releases in two; the first group is 0 SECTION either way.
  const bool short_codes = bytes.size() > kSentinelSize + 1 && bytes[kSentinelSize + 1] == 'S';
  Bytes in(bytes);
  std::string out;
  char buf[64];
  while (!in.AtEnd()) {
    int code = static_cast<int>(in.Little(short_codes ? 1 : 2));
    // FF E8 03 is code 1000.
    if (short_codes && code == 255) code = static_cast<int>(in.Little(2));
    std::string value;
    switch (KindOf(code)) {
      case Kind::kText: value = in.Text(); break;
      case Kind::kReal: {
        const std::uint64_t raw = in.Little(8);
        double d = 0;
        std::memcpy(&d, &raw, sizeof d);
        // Seventeen significant digits bring back the same double when the text is parsed.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        value = buf;
        break;
      }
      // The narrowing cast restores the sign: FF FF is read as 65535 and becomes -1.
      case Kind::kInt16: value = std::to_string(static_cast<std::int16_t>(in.Little(2))); break;
      case Kind::kInt32: value = std::to_string(static_cast<std::int32_t>(in.Little(4))); break;
      case Kind::kInt64: value = std::to_string(static_cast<std::int64_t>(in.Little(8))); break;
      case Kind::kBool: value = std::to_string(in.Little(1)); break;
      case Kind::kChunk: {
        const std::string chunk = in.Take(static_cast<std::size_t>(in.Little(1)));
        for (char c : chunk) {
          std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
          value += buf;
        }
        break;
      }
    }
    // A text value cannot hold a line end in text DXF.
    for (char& c : value)
      if (c == '\n' || c == '\r') c = ' ';
    out += std::to_string(code) + "\n" + value + "\n";
    // Bytes after the EOF group are padding at best, so they are not read as groups.
    if (code == 0 && value == "EOF") break;
  }
  return out;
}

}  // namespace ds::convert
