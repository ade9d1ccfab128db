/*
 * Converts a shared block to bytes and back, and reads and replaces block files. The bytes are a
 * magic number, a layout version and then the fields, with the low byte of each number first.
 * Writer and Reader are both driven by VisitFields, so they agree on field order, and their Put
 * and Get overloads must mirror each other type by type. Reading ends with CheckBlock and writing
 * to a file starts with it. Host file errors are rethrown as BlockFileError, so callers have one
 * type to catch.
 */
#include "shared/block_file.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/host_files.h"
#include "shared/block_fields.h"

namespace ds {
namespace {

std::string Fail(std::string_view field, std::string_view what) {
  std::string s = "shared block: ";
  s += field;
  s += ": ";
  s += what;
  return s;
}

class Writer {
 public:
  std::vector<std::uint8_t> out;

  void U16(std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Put(std::string_view, Single v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Put(std::string_view, Integer v) { U16(static_cast<std::uint16_t>(v)); }
  void Put(std::string_view, std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // A text is its length in 16 bits and then its bytes, without a terminator, which is why 65535
  // bytes is the limit.
  void Put(std::string_view name, const std::string& s) {
    if (s.size() > 0xFFFF) throw BlockFileError(Fail(name, "text longer than 65535 bytes"));
    U16(static_cast<std::uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  template <class T, std::size_t N>
  void Put(std::string_view name, const std::array<T, N>& a) {
    // The element count is part of the type, so no bounds are written; Reader relies on the same
    // N.
    for (const T& e : a) Put(name, e);
  }
  template <class T>
  void Put(std::string_view name, const std::vector<T>& a) {
    if (a.size() > static_cast<std::size_t>(kMaxUpperBound) + 1)
      throw BlockFileError(Fail(name, "array larger than its 16-bit index allows"));
    U32(0);
    // The upper bound is the last index, not the count: 8 elements give 7, and an empty array
    // gives -1, stored as four FF bytes.
    U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(a.size()) - 1));
    for (const T& e : a) Put(name, e);
  }
  template <class T>
  void operator()(std::string_view name, const T& field) {
    Put(name, field);
  }
};

// The fewest bytes one element can take in the file, used by Reader to judge an array's bounds. A
// text needs at least its 2-byte length. The value must never exceed the true minimum, or good
// files would be refused; 0, for types not listed, makes that test pass.
template <class T>
constexpr std::size_t kMinSize = 0;
template <>
constexpr std::size_t kMinSize<Single> = 4;
template <>
constexpr std::size_t kMinSize<Integer> = 2;
template <>
constexpr std::size_t kMinSize<std::string> = 2;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

  std::size_t left() const { return in_.size() - pos_; }

  // Must come before every access to in_, and pos_ moves only afterwards, so left() cannot wrap
  // below zero. Comparing with left() also avoids adding n to pos_, which could overflow.
  void Need(std::string_view what, std::size_t n) {
    if (left() < n) {
      std::ostringstream s;
      s << "truncated at byte " << pos_ << ": needs " << n << " more bytes, " << left() << " left";
      throw BlockFileError(Fail(what, s.str()));
    }
  }
  std::uint16_t U16(std::string_view what) {
    Need(what, 2);
    std::uint16_t v = static_cast<std::uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t U32(std::string_view what) {
    Need(what, 4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }

  void Get(std::string_view what, Single& v) { v = std::bit_cast<Single>(U32(what)); }
  void Get(std::string_view what, Integer& v) { v = static_cast<Integer>(U16(what)); }
  void Get(std::string_view what, std::int32_t& v) { v = static_cast<std::int32_t>(U32(what)); }
  void Get(std::string_view what, std::string& s) {
    std::size_t n = U16(what);
    Need(what, n);
    s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
  }
  template <class T, std::size_t N>
  void Get(std::string_view name, std::array<T, N>& a) {
    for (std::size_t i = 0; i < N; ++i) Get(Element(name, i), a[i]);
  }
  template <class T>
  void Get(std::string_view name, std::vector<T>& a) {
    std::string lo_name = std::string(name) + " lower bound";
    // The two bounds are read in separate statements because each read moves pos_; the lower one
    // comes first in the file.
    auto lower = static_cast<std::int32_t>(U32(lo_name));
    auto upper = static_cast<std::int32_t>(U32(std::string(name) + " upper bound"));
    if (lower != 0) {
      throw BlockFileError(
          Fail(name, "lower bound " + std::to_string(lower) + ", every array starts at 0"));
    }
    // Checked while still signed: -1 is a valid empty array, but anything lower would turn into a
    // huge count below.
    if (upper < -1 || upper > kMaxUpperBound) {
      throw BlockFileError(Fail(name, "upper bound " + std::to_string(upper) + " outside -1.." +
                                          std::to_string(kMaxUpperBound)));
    }
    auto count = static_cast<std::size_t>(upper + 1);
    // Tested before the array is allocated, so a damaged bound cannot ask for memory the file
    // could not fill: 0..32767 of Single needs 131072 bytes to be left.
    if (count * kMinSize < T >> left()) {
      throw BlockFileError(Fail(name, "bounds 0.." + std::to_string(upper) +
                                          " do not fit the rest of the file (" +
                                          std::to_string(left()) + " bytes)"));
    }
    a.assign(count, T{});
    for (std::size_t i = 0; i < count; ++i) Get(Element(name, i), a[i]);
  }
  template <class T>
  void operator()(std::string_view name, T& field) {
    Get(name, field);
  }

 private:
  // Names one element for error messages, such as X(3).
  static std::string Element(std::string_view name, std::size_t i) {
    return std::string(name) + "(" + std::to_string(i) + ")";
  }
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

// The isfinite test is needed because infinity equals its own floor.
bool IsWhole(Single v) { return std::isfinite(v) && std::floor(v) == v; }

std::string Num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Compares the last index, not the size, with the allowed values; an empty array counts as -1. The
// message joins the choices, as in "0..2 or 0..32766".
void CheckUpper(std::string_view name, std::size_t size, std::initializer_list<long> allowed,
                std::string_view why) {
  long upper = static_cast<long>(size) - 1;
  for (long a : allowed)
    if (upper == a) return;
  std::string want;
  for (long a : allowed) want += (want.empty() ? "0.." : " or 0..") + std::to_string(a);
  throw BlockFileError(Fail(name, "has indices 0.." + std::to_string(upper) + ", needs " + want +
                                      " (" + std::string(why) + ")"));
}

}  // namespace

std::vector<std::uint8_t> SerializeBlock(const SharedBlock& b) {
  Writer w;
  w.out.assign(std::begin(kBlockMagic), std::end(kBlockMagic));
  w.U16(kBlockVersion);
  // w is passed as an lvalue, so the fields are appended to this same buffer, after the magic
  // number and version.
  VisitFields(b, w);
  // The explicit move is needed because a member of a local object is not moved on return by
  // itself.
  return std::move(w.out);
}

SharedBlock DeserializeBlock(std::span<const std::uint8_t> bytes) {
  // The size test comes first, because std::equal would otherwise read past the end of a shorter
  // input.
  if (bytes.size() < 4 ||
      !std::equal(std::begin(kBlockMagic), std::end(kBlockMagic), bytes.begin()))
    throw BlockFileError("shared block: not a shared block file (no DSBK magic number)");
  Reader r(bytes.subspan(4));
  std::uint16_t version = r.U16("layout version");
  // Only the exact version is accepted, and it is checked before any field, since the fields carry
  // no tags by which another layout could be recognised.
  if (version != kBlockVersion) {
    throw BlockFileError("shared block: layout version " + std::to_string(version) +
                         ", this program reads version " + std::to_string(kBlockVersion));
  }
  SharedBlock b;
  VisitFields(b, r);
  // XHAIRH is named because it is the last field in VisitFields; the name here has to follow if
  // another field is ever placed after it.
  if (r.left() != 0)
    throw BlockFileError(
        Fail("XHAIRH", std::to_string(r.left()) + " stray bytes after the last field"));
  CheckBlock(b);
  return b;
}

void CheckBlock(const SharedBlock& b) {
  // MAXPTS comes first because the limits for M and the point list build on it. Being known as
  // whole and in range, it can then be converted to long.
  if (!IsWhole(b.MAXPTS) || b.MAXPTS < 0 || b.MAXPTS > kMaxMaxPts) {
    throw BlockFileError(Fail("MAXPTS", Num(b.MAXPTS) + " is not a whole number from 0 to " +
                                            std::to_string(kMaxMaxPts)));
  }
  if (!IsWhole(b.M) || b.M < 0 || b.M > b.MAXPTS) {
    throw BlockFileError(
        Fail("M", Num(b.M) + " is not a whole number from 0 to MAXPTS = " + Num(b.MAXPTS)));
  }
  // With MAXPTS 1000 the last index is 1007, so X and Y hold 1008 elements.
  const long full = static_cast<long>(b.MAXPTS) + 7;
  CheckUpper("X", b.X.size(), {full}, "MAXPTS + 7");
  CheckUpper("Y", b.Y.size(), {full}, "MAXPTS + 7");
  CheckUpper("SX", b.SX.size(), {full, 1}, "MAXPTS + 7, or cut to 1 around HELP");
  // SX has already passed, so comparing SY with it also makes sure that both are full or both are
  // cut.
  CheckUpper("SY", b.SY.size(), {static_cast<long>(b.SX.size()) - 1}, "the same as SX");
  const bool mode9 = b.SCRMODE == 9;
  if (b.PICOPT == 1) {
    CheckUpper("PICBUF1", b.PICBUF1.size(), {2, 32766}, "PICOPT 1: cut, or made for a picture");
    CheckUpper("PICBUF2", b.PICBUF2.size(),
               mode9 ? std::initializer_list<long>{2, 32766} : std::initializer_list<long>{2},
               "PICOPT 1");
  } else {
    CheckUpper("PICBUF1", b.PICBUF1.size(), {32765}, "picture buffer");
    CheckUpper("PICBUF2", b.PICBUF2.size(), {mode9 ? 32765L : 1L},
               mode9 ? "picture buffer in screen mode 9" : "screen mode other than 9");
  }
  // Only a minimum is set here; a longer DISPSET is accepted.
  if (b.DISPSET.size() < 4) {
    throw BlockFileError(Fail("DISPSET", "has " + std::to_string(b.DISPSET.size()) +
                                             " elements, needs at least indices 0..3"));
  }
}

SharedBlock ReadBlockFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadHostFile(path);
  } catch (const platform::HostFileError& e) {
    throw BlockFileError(std::string("shared block: ") + e.what());
  }
  // The inner message names the field but not the file, so the path is put in front here.
  try {
    return DeserializeBlock(bytes);
  } catch (const BlockFileError& e) {
    throw BlockFileError(path.string() + ": " + e.what());
  }
}

void ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  try {
    platform::ReplaceHostFile(path, bytes);
  } catch (const platform::HostFileError& e) {
    throw BlockFileError(e.what());
  }
}

void WriteBlockFile(const std::filesystem::path& path, const SharedBlock& b) {
  // Runs before the file is touched, so an inconsistent block leaves the old file as it was.
  CheckBlock(b);
  ReplaceFile(path, SerializeBlock(b));
}

}  // namespace ds
