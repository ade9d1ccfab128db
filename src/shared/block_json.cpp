/*
 * Dumps a shared block as a JSON object and merges such an object back into a block. Dumper and
 * Merger are visitors for VisitFields, picking the conversion by each field's type; texts are
 * Latin-1 in the block and UTF-8 in JSON. A merge may name just some fields, and it works on a
 * copy that replaces the caller's block only at the end, so an error changes nothing. A new MAXPTS
 * is handled before the other fields because it sets how many points fit.
 */
#include "shared/block_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

#include "shared/block_fields.h"
#include "shared/block_file.h"

namespace ds {
namespace {

using json = nlohmann::ordered_json;

// Codes from 128 up become two bytes, the top two bits in the first and the low six in the second:
// E9 becomes C3 A9.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

[[noreturn]] void Bad(std::string_view field, std::string_view what) {
  throw BlockJsonError("shared block JSON: " + std::string(field) + ": " + std::string(what));
}

std::string Utf8ToLatin1(std::string_view field, const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      // Joins five bits of the lead byte with six of the next: C3 A9 gives 3 * 64 + 41 = 233,
      // which is E9. Two bytes can reach 7FF, so the result still needs the test against FF.
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      if (cp > 0xFF) Bad(field, "text holds a character above code 255");
      out += static_cast<char>(cp);
      ++i;
    } else {
      Bad(field, "text holds a character above code 255");
    }
  }
  return out;
}

// The shortest decimal that reads back as the same single, so 0.1 shows as 0.1.
json SingleJson(Single v) {
  // JSON has no numbers for NaN and the infinities, so they go out as texts, the same three that
  // Merger::Set accepts for a Single.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // to_chars writes no terminating zero, which strtod needs, so one is added at r.ptr. Widening v
  // directly to double would show 0.1 as 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

struct Dumper {
  json& out;
  std::size_t point_limit;  // elements of X, Y, SX, SY shown

  static json Value(Single v) { return SingleJson(v); }
  static json Value(Integer v) { return v; }
  static json Value(std::int32_t v) { return v; }
  static json Value(const std::string& s) { return Latin1ToUtf8(s); }
  template <class Seq>
  static json Array(const Seq& a, std::size_t limit) {
    json arr = json::array();
    for (std::size_t i = 0; i < a.size() && i < limit; ++i) arr.push_back(Value(a[i]));
    return arr;
  }
  template <class T, std::size_t N>
  static json Value(const std::array<T, N>& a) {
    return Array(a, N);
  }
  template <class T>
  json ArrayField(std::string_view name, const std::vector<T>& a) const {
    bool point = name == "X" || name == "Y" || name == "SX" || name == "SY";
    return Array(a, point ? point_limit : a.size());
  }
  template <class T>
  void operator()(std::string_view name, const T& field) {
    // The ordered JSON type keeps keys as inserted, so the dump follows the declared field order.
    out[std::string(name)] = Value(field);
  }
  // Being more specialised than the overload above, this one is chosen for vectors.
  template <class T>
  void operator()(std::string_view name, const std::vector<T>& field) {
    out[std::string(name)] = ArrayField(name, field);
  }
};

struct Merger {
  const json& changes;

  static void Set(std::string_view f, const json& j, Single& v) {
    if (j.is_number()) {
      v = static_cast<Single>(j.get<double>());
    } else if (j == "NaN") {
      v = std::numeric_limits<Single>::quiet_NaN();
    } else if (j == "Infinity" || j == "-Infinity") {
      v = (j == "Infinity" ? 1 : -1) * std::numeric_limits<Single>::infinity();
    } else {
      Bad(f, "wants a number, got " + std::string(j.type_name()));
    }
  }
  template <class Int>
  static void SetInt(std::string_view f, const json& j, Int& v) {
    // A number written with a fraction or exponent, such as 2.0, is held as floating point and is
    // refused even when its value is whole.
    if (!j.is_number_integer()) Bad(f, "wants a whole number, got " + std::string(j.type_name()));
    // Unsigned values are compared as unsigned, because one above the signed 64-bit range would
    // turn negative if read as int64. For 16 bits, 32767 passes and 32768 is refused.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::numeric_limits<Int>::max()
                               : (j.get<std::int64_t>() < std::numeric_limits<Int>::min() ||
                                  j.get<std::int64_t>() > std::numeric_limits<Int>::max()))
      Bad(f, "value " + j.dump() + " does not fit " + std::to_string(sizeof(Int) * 8) + " bits");
    v = static_cast<Int>(j.get<std::int64_t>());
  }
  static void Set(std::string_view f, const json& j, Integer& v) { SetInt(f, j, v); }
  static void Set(std::string_view f, const json& j, std::int32_t& v) { SetInt(f, j, v); }
  static void Set(std::string_view f, const json& j, std::string& v) {
    if (!j.is_string()) Bad(f, "wants a text, got " + std::string(j.type_name()));
    v = Utf8ToLatin1(f, j.get<std::string>());
  }
  // Overwrites from index 0 and never resizes: three values given for a longer array change
  // entries 0 to 2 and leave the rest. This lets a dump with shortened point arrays be merged
  // back.
  template <class Seq>
  static void SetArray(std::string_view f, const json& j, Seq& a) {
    if (!j.is_array()) Bad(f, "wants an array, got " + std::string(j.type_name()));
    if (j.size() > a.size()) {
      Bad(f, std::to_string(j.size()) + " elements given, the array has indices 0.." +
                 std::to_string(static_cast<long>(a.size()) - 1));
    }
    for (std::size_t i = 0; i < j.size(); ++i)
      Set(std::string(f) + "(" + std::to_string(i) + ")", j[i], a[i]);
  }
  template <class T, std::size_t N>
  static void Set(std::string_view f, const json& j, std::array<T, N>& a) {
    SetArray(f, j, a);
  }
  template <class T>
  static void Set(std::string_view f, const json& j, std::vector<T>& a) {
    SetArray(f, j, a);
  }
  template <class T>
  void operator()(std::string_view name, T& field) {
    // A field that the changes do not mention keeps its value.
    auto it = changes.find(std::string(name));
    if (it != changes.end()) Set(name, *it, field);
  }
};

}  // namespace

json DumpBlockJson(const SharedBlock& b) {
  json out = json::object();
  // Shows indices 0 to M + 7: with M = 10 that is 18 entries. The block may be unchecked, so M is
  // tested before the conversion; a negative, NaN or too large M shows no points.
  std::size_t limit = b.M >= 0 && b.M <= 32767 ? static_cast<std::size_t>(b.M) + 8 : 0;
  Dumper d{out, limit};
  VisitFields(b, d);
  return out;
}

void MergeBlockJson(SharedBlock& b, const json& changes) {
  if (!changes.is_object()) throw BlockJsonError("shared block JSON: wants an object of fields");
  std::set<std::string, std::less<>> names;
  // Collects the valid names by visiting the block itself, so a field added to VisitFields is
  // accepted here without further work. Unknown keys must be looked for separately, as Merger only
  // looks up names it knows.
  VisitFields(b, [&names](std::string_view name, const auto&) { names.emplace(name); });
  for (const auto& item : changes.items()) {
    if (!names.contains(item.key())) Bad(item.key(), "no such field");
  }
  SharedBlock copy = b;
  const auto capacity = changes.find("MAXPTS");
  if (capacity != changes.end()) {
    // A new capacity dimensions the point list first, so that the same changes may fill
    // the new room; entries 0 to M stay as they were.
    Merger::Set("MAXPTS", *capacity, copy.MAXPTS);
    // The range test comes first and stops the second test for NaN or huge values, whose
    // conversion to int would be undefined.
    if (!(copy.MAXPTS >= 0 && copy.MAXPTS <= kMaxMaxPts) ||
        copy.MAXPTS != static_cast<Single>(static_cast<int>(copy.MAXPTS))) {
      Bad("MAXPTS",
          capacity->dump() + " is not a whole number from 0 to " + std::to_string(kMaxMaxPts));
    }
    const bool sx_cut = copy.SX.size() == 1;
    auto cut_sx = copy.SX;
    auto cut_sy = copy.SY;
    copy.DimensionPointList();
    // SX and SY cut to one entry (as around HELP) stay cut.
    if (sx_cut) {
      copy.SX = std::move(cut_sx);
      copy.SY = std::move(cut_sy);
    }
  }
  // Runs after the point list has its new size, since SetArray refuses more elements than the
  // array holds. MAXPTS is simply set again to the same value.
  VisitFields(copy, Merger{changes});
  // Tested after the merge, so an M given in the same changes is the one compared with the new
  // capacity.
  if (capacity != changes.end() && copy.M > copy.MAXPTS) {
    Bad("MAXPTS", capacity->dump() + " is below the " + std::to_string(static_cast<long>(copy.M)) +
                      " points of the drawing (M)");
  }
  b = std::move(copy);
}

}  // namespace ds
