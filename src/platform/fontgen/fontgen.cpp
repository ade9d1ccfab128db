// Build-time tool: turns console fonts (PSF1 or PSF2, gzip-compressed) into the code-page 437
// glyph tables the display adapter draws its text with.
//
//   ds_fontgen OUT.cpp NAME:HEIGHT:font1.psf.gz[,font2.psf.gz...] [NAME:HEIGHT:...]
//
// Each code 0..255 goes through its Unicode character to a glyph. The fonts of one table are
// tried in order, so a later file fills only what the earlier ones lack. Codes that no font
// covers get a blank glyph and are listed on stderr and in the generated file.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code page 437 as the PC's character generator shows it, control codes as graphics.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Shapes fonts often file under a neighbouring character. Used only when the glyph found is
// not already the one of another code (some fonts map the triangle onto the arrow).
const std::map<char32_t, std::vector<char32_t>> kAlternates = {
    {0x25BA, {0x25B6, 0x25B8}}, {0x25C4, {0x25C0, 0x25C2}}, {0x25AC, {0x25AE}},
    {0x2219, {0x00B7}},         {0x00A0, {0x0020}},
};

struct Font {
  std::string file;
  int height = 0;
  int width = 0;
  int bytes_per_glyph = 0;
  std::vector<std::uint8_t> glyphs;
  std::map<char32_t, int> map;  // character -> glyph
  std::map<int, std::vector<char32_t>> chars_of;
};

std::optional<std::vector<std::uint8_t>> ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 16384> buf{};
  int n = 0;
  while ((n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
    data.insert(data.end(), buf.begin(), buf.begin() + n);
  }
  gzclose(f);
  if (n < 0) return std::nullopt;
  return data;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
         (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character at pos; false at a malformed byte.
bool Utf8(const std::vector<std::uint8_t>& d, std::size_t& pos, char32_t& out) {
  std::uint8_t b = d[pos++];
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  if (extra < 0) return false;
  out = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (pos >= d.size()) return false;
    out = (out << 6) | (d[pos++] & 0x3F);
  }
  return true;
}

void Add(Font& font, char32_t c, int glyph) {
  font.map.emplace(c, glyph);
  font.chars_of[glyph].push_back(c);
}

std::optional<Font> LoadFont(const std::string& path) {
  auto data = ReadGzip(path);
  if (!data) return std::nullopt;
  const auto& d = *data;
  Font font;
  font.file = path;
  std::size_t table = 0;
  int count = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    font.height = d[3];
    font.width = 8;
    font.bytes_per_glyph = d[3];
    table = 4 + static_cast<std::size_t>(count) * font.bytes_per_glyph;
    font.glyphs.assign(d.begin() + 4, d.begin() + static_cast<long>(table));
    if ((d[2] & 2) == 0) return font;  // no Unicode table: nothing maps
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    std::uint32_t header = Le32(d, 8);
    std::uint32_t flags = Le32(d, 12);
    count = static_cast<int>(Le32(d, 16));
    font.bytes_per_glyph = static_cast<int>(Le32(d, 20));
    font.height = static_cast<int>(Le32(d, 24));
    font.width = static_cast<int>(Le32(d, 28));
    table = header + static_cast<std::size_t>(count) * font.bytes_per_glyph;
    if (table > d.size()) return std::nullopt;
    font.glyphs.assign(d.begin() + header, d.begin() + static_cast<long>(table));
    if ((flags & 1) == 0) return font;
  } else {
    return std::nullopt;
  }
  if (font.width != 8) return std::nullopt;
  std::size_t pos = table;
  for (int g = 0; g < count && pos < d.size(); ++g) {
    bool in_sequence = false;
    if (psf2) {
      while (pos < d.size() && d[pos] != 0xFF) {
        if (d[pos] == 0xFE) {
          in_sequence = true;
          ++pos;
          continue;
        }
        char32_t c = 0;
        if (!Utf8(d, pos, c)) return std::nullopt;
        if (!in_sequence) Add(font, c, g);
      }
      ++pos;
    } else {
      while (pos + 1 < d.size()) {
        char32_t c = d[pos] | (d[pos + 1] << 8);
        pos += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence)
          Add(font, c, g);
      }
    }
  }
  return font;
}

// The glyph another code of the page owns, which a stand-in must not borrow.
bool ClaimedByOtherCode(const Font& font, int glyph, int code) {
  auto it = font.chars_of.find(glyph);
  if (it == font.chars_of.end()) return false;
  for (char32_t c : it->second) {
    for (int other = 0; other < 256; ++other) {
      if (other != code && kCp437[other] == c) return true;
    }
  }
  return false;
}

std::optional<std::pair<const Font*, int>> Find(const std::vector<Font>& fonts, int code) {
  char32_t c = kCp437[code];
  for (const auto& f : fonts) {
    if (auto it = f.map.find(c); it != f.map.end()) return std::pair{&f, it->second};
  }
  if (auto alt = kAlternates.find(c); alt != kAlternates.end()) {
    for (char32_t a : alt->second) {
      for (const auto& f : fonts) {
        auto it = f.map.find(a);
        if (it != f.map.end() && !ClaimedByOtherCode(f, it->second, code)) {
          return std::pair{&f, it->second};
        }
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: ds_fontgen OUT.cpp NAME:HEIGHT:font[,font...] ...\n";
    return 2;
  }
  std::ostringstream out;
  out << "// Generated by ds_fontgen from the console fonts named below; do not edit.\n"
         "#include \"platform/fonts.h\"\n\nnamespace ds::platform {\n";
  for (int a = 2; a < argc; ++a) {
    // NAME, HEIGHT and the font files of one table.
    const auto table = Split(argv[a], ':');
    if (table.size() != 3) {
      std::cerr << "ds_fontgen: bad table " << argv[a] << "\n";
      return 2;
    }
    const int height = std::stoi(table[1]);
    std::vector<Font> fonts;
    for (const auto& file : Split(table[2], ',')) {
      auto font = LoadFont(file);
      if (!font || font->height != height) {
        std::cerr << "ds_fontgen: " << file << " is not an 8x" << height << " console font\n";
        return 1;
      }
      fonts.push_back(std::move(*font));
    }
    std::vector<int> missing;
    out << "\n// From " << table[2] << ".\n";
    out << "const std::array<std::uint8_t, 256 * " << height << "> " << table[0] << " = {\n";
    for (int code = 0; code < 256; ++code) {
      auto found = code == 0 ? std::nullopt : Find(fonts, code);
      if (!found && code != 0) missing.push_back(code);
      out << "   ";
      for (int row = 0; row < height; ++row) {
        unsigned v = 0;
        if (found) {
          const Font& f = *found->first;
          v = f.glyphs[static_cast<std::size_t>(found->second) * f.bytes_per_glyph + row];
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", v);
        out << hex;
      }
      out << "  // " << code << "\n";
    }
    out << "};\n";
    if (!missing.empty()) {
      out << "// Blank for want of a glyph:";
      std::cerr << "ds_fontgen: " << table[0] << " has no glyph for codes";
      for (int m : missing) {
        out << " " << m;
        std::cerr << " " << m;
      }
      out << "\n";
      std::cerr << "\n";
    }
  }
  out << "\n}  // namespace ds::platform\n";
  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  return file ? 0 : 1;
}
