/*
 * Ties the PC's devices to a backend, which supplies the clock, and writes the dumps. A Machine
 * starts with a HeadlessBackend so that it has a clock from the start, and Create then swaps in
 * the one the settings choose. Pause, Sound and Play make time pass through the backend's Elapse.
 * Dump turns the screen and the speaker's log into files, using the code page table for its text.
 */
#include "platform/machine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/png.h"
#include "platform/sdl/sdl_backend.h"

namespace ds::platform {

namespace {

// Code page 437 as UTF-8, sixteen codes a row. Codes 0..31 and 127 show as the PC's
// glyphs for them (code 16, the editor's point mark, is U+25BA).
constexpr std::array<const char*, 16> kCp437Rows = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
};

std::array<std::string, 256> BuildCp437() {
  std::array<std::string, 256> table;
  int code = 0;
  for (const char* row : kCp437Rows) {
    const std::string_view r(row);
    for (std::size_t i = 0; i < r.size();) {
      const auto lead = static_cast<unsigned char>(r[i]);
      // The lead byte tells how many bytes the glyph takes: Ç starts with C3 and takes two, ☺
      // starts with E2 and takes three.
      const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      table[code++] = std::string(r.substr(i, len));
      i += len;
    }
  }
  // A row one glyph short would shift the codes after it; the count then ends at 255 and this
  // throws.
  if (code != 256) throw std::logic_error("code page table has " + std::to_string(code) + " codes");
  return table;
}

// 4.5 becomes 4.500 and then 4.5 again; 10 becomes 10.000, loses its zeros back to the point, then
// the point, and keeps the zero of 10.
std::string LengthText(double ticks) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ticks);
  std::string s(text);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const std::string& Cp437Utf8(std::uint8_t code) {
  static const std::array<std::string, 256> table = BuildCp437();
  return table[code];
}

// settings_ is declared first and so built first: the other members read it, since the parameter
// has been moved from.
Machine::Machine(Settings settings)
    : settings_(std::move(settings)),
      files_(settings_),
      programs_(settings_),
      session_(settings_.drives.contains('C') ? settings_.drives.at('C')
                                              : std::filesystem::path("draftstation-data")),
      backend_(std::make_unique<HeadlessBackend>()) {
  backend_->Attach(*this);
  // Asked at each mouse reset, so the range follows the screen mode: 350 lines give y 0 to 349 and
  // a start at 175.
  mouse_.SetHeightSource([this] { return screen_.height(); });
}

Machine::~Machine() = default;

std::unique_ptr<Machine> Machine::Create(Settings settings) {
  auto m = std::make_unique<Machine>(std::move(settings));
  if (m->settings().backend == Settings::Backend::kHeadless) {
    m->SetBackend(MakeHeadlessBackend(m->settings()));
  } else {
    m->SetBackend(MakeSdlBackend(m->settings()));
  }
  return m;
}

void Machine::SetBackend(std::unique_ptr<Backend> backend) {
  backend_ = std::move(backend);
  backend_->Attach(*this);
  // The sink comes from the backend, so it must change along with it.
  speaker_.SetSink(backend_->audio());
}

void Machine::Pause(double units) {
  if (units > 0) backend_->Elapse(units * settings_.pause_unit_ms / 1000.0);
}

void Machine::Sound(double freq_hz, double len_ticks) {
  // Ticks() is read before Elapse, so the tone is stamped with its start time.
  speaker_.Sound(freq_hz, len_ticks, Ticks());
  // One tone at a time, as the PC's SOUND: the next statement comes when it has sounded.
  backend_->Elapse(len_ticks / kTicksPerSecond);
}

void Machine::Play(std::string_view mml) {
  bool background = false;
  const std::vector<Note> notes = ParseTune(mml, &background);
  speaker_.Play(mml, Ticks());
  // Only a foreground tune holds the program for its length.
  if (!background) backend_->Elapse(TuneSeconds(notes));
}

void Machine::Dump(std::string_view name) {
  const std::filesystem::path dir =
      settings_.out.empty() ? std::filesystem::path(".") : settings_.out;
  std::filesystem::create_directories(dir);
  const std::string base(name);

  WritePng(dir / (base + ".png"), screen_.Render(BlinkOn()));

  std::string text;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const std::uint8_t c = screen_.CharAt(row, col);
      text += c == 0 ? std::string(" ") : Cp437Utf8(c);
    }
    text += '\n';
  }
  WriteText(dir / (base + ".txt"), text);

  std::string tones;
  if (speaker_.dropped() > 0)
    tones = "# " + std::to_string(speaker_.dropped()) + " earlier tones not kept\n";
  for (const ToneRecord& t : speaker_.log()) {
    tones += std::to_string(t.at_ticks) + ' ' + t.what + ' ' + LengthText(t.len_ticks) + '\n';
  }
  WriteText(dir / (base + ".tones"), tones);

  // Runs last, when the three files are already written.
  if (dump_hook_) dump_hook_(dir, name);
}

void Machine::FinalDump(int exit_code) {
  (void)exit_code;  // the runner reports it; the dump is the same either way
  if (final_dumped_) return;
  // Set before Dump, so a dump that throws is not tried again.
  final_dumped_ = true;
  if (backend_->headless() || !settings_.out.empty()) Dump("final");
}

}  // namespace ds::platform
