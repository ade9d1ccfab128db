// The windowed machine's parts that need no window: key translation and the synthesiser.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/square_synth.h"

namespace ds::platform {
namespace {

// Checks key translation and sound synthesis by calling them directly, without a window or an
// audio device. Key presses reach the program by two ways that must not overlap: TranslateKeyDown
// answers letters, control and extended keys, and TranslateText the other printable characters, so
// no key counts twice. The synthesiser is given notes with Queue and hands out samples with
// Render, keeping its place in the queue between calls.
TEST(TranslateKeyDown, PcCodes) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool num_lock;
    std::optional<KeyPress> want;
  };
  const auto ext = [](int scan) { return KeyPress{Key{0, static_cast<std::uint8_t>(scan)}}; };
  const auto chr = [](char c, bool shifted = false) { return KeyPress{Key::Char(c), shifted}; };
  // Function keys move to another range with each modifier: F1 is 59 alone and 84 with Shift, so
  // F10 goes from 68 to 93. Ctrl with a letter gives its place in the alphabet, 3 for c. Keypad
  // digits act as cursor keys only while Num Lock is off.
  const Case cases[] = {
      {SDLK_F1, KMOD_NONE, false, ext(59)},       {SDLK_F10, KMOD_NONE, false, ext(68)},
      {SDLK_F1, KMOD_LSHIFT, false, ext(84)},     {SDLK_F10, KMOD_RSHIFT, false, ext(93)},
      {SDLK_F2, KMOD_LCTRL, false, ext(95)},      {SDLK_F3, KMOD_LALT, false, ext(106)},
      {SDLK_UP, KMOD_NONE, true, ext(72)},        {SDLK_PAGEDOWN, KMOD_NONE, false, ext(81)},
      {SDLK_INSERT, KMOD_NONE, false, ext(82)},   {SDLK_DELETE, KMOD_NONE, false, ext(83)},
      {SDLK_KP_8, KMOD_NONE, false, ext(72)},     {SDLK_KP_7, KMOD_NONE, false, ext(71)},
      {SDLK_KP_3, KMOD_NONE, false, ext(81)},     {SDLK_KP_0, KMOD_NONE, false, ext(82)},
      {SDLK_KP_8, KMOD_NUM, true, std::nullopt},  {SDLK_KP_5, KMOD_NONE, false, std::nullopt},
      {SDLK_RETURN, KMOD_NONE, false, chr('\r')}, {SDLK_KP_ENTER, KMOD_NONE, true, chr('\r')},
      {SDLK_ESCAPE, KMOD_NONE, false, chr(27)},   {SDLK_TAB, KMOD_NONE, false, chr('\t')},
      {SDLK_TAB, KMOD_LSHIFT, false, ext(15)},    {SDLK_BACKSPACE, KMOD_NONE, false, chr(8)},
      {SDLK_a, KMOD_NONE, false, chr('a')},       {SDLK_a, KMOD_LSHIFT, false, chr('A', true)},
      {SDLK_c, KMOD_LCTRL, false, chr(3)},        {SDLK_q, KMOD_LALT, false, ext(16)},
      {SDLK_m, KMOD_LALT, false, ext(50)},        {SDLK_1, KMOD_NONE, false, std::nullopt},
      {SDLK_F11, KMOD_NONE, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateKeyDown(c.sym, c.mod, c.num_lock), c.want) << SDL_GetKeyName(c.sym);
  }
}

TEST(TranslateText, PrintableNonLetters) {
  // The letter is left out because its key press has already delivered it.
  EXPECT_EQ(TranslateText("1$ a("),
            (std::vector<Key>{Key::Char('1'), Key::Char('$'), Key::Char(' '), Key::Char('(')}));
  EXPECT_TRUE(TranslateText("\xc3\xa9").empty());  // no ASCII character
}

TEST(SquareSynth, SpeakerPitchIsTheTimersDivision) {
  // The divisor is a whole number, rounded down: 1193182 / 440 is 2711.8 and becomes 2711. At
  // 32767 it is only 36, so the real pitch is clearly off the one asked for.
  EXPECT_NEAR(SquareSynth::SpeakerHz(440), 1193182.0 / 2711, 1e-9);
  EXPECT_NEAR(SquareSynth::SpeakerHz(1000), 1193182.0 / 1193, 1e-9);
  EXPECT_NEAR(SquareSynth::SpeakerHz(32767), 1193182.0 / 36, 1e-9);
}

TEST(SquareSynth, ToneLengthsAndLevels) {
  SquareSynth s(8000, 0.5f);
  // At 8000 samples a second the tone takes 80 samples and the pause after it 40.
  s.Queue({Note{1000, 0.01, 0.005}});
  EXPECT_NEAR(s.queued_seconds(), 0.015, 1.0 / 8000);
  // The buffer starts at 9, a value no sample can have, so any place that Render leaves unwritten
  // shows up.
  std::vector<float> out(200, 9.0f);
  s.Render(out.data(), static_cast<int>(out.size()));
  EXPECT_TRUE(s.idle());
  // 80 samples of the tone, then 40 silent ones and nothing queued after.
  for (int i = 80; i < 200; ++i) EXPECT_EQ(out[i], 0.0f) << i;
  // The tone fills about ten periods of 8 samples, so its high and low halves must nearly cancel.
  const double mean = std::accumulate(out.begin(), out.begin() + 80, 0.0) / 80;
  EXPECT_NEAR(mean, 0.0, 0.02);
  for (int i = 0; i < 80; ++i) EXPECT_LE(std::fabs(out[i]), 0.5f + 1e-6f);
  EXPECT_NEAR(out[0], 0.5f, 1e-6);  // starts high
  bool low = false;
  for (int i = 0; i < 8; ++i) low = low || out[i] < -0.4f;
  EXPECT_TRUE(low);  // and turns low within one period
}

TEST(SquareSynth, PhaseCarriesAcrossNotes) {
  // One note in two halves must give the very samples of the whole note.
  SquareSynth whole(8000), halves(8000);
  // 0.02 seconds are 160 samples, so the two halves meet between samples 79 and 80.
  whole.Queue({Note{300, 0.02, 0}});
  halves.Queue({Note{300, 0.01, 0}, Note{300, 0.01, 0}});
  std::vector<float> a(160), b(160);
  whole.Render(a.data(), 160);
  halves.Render(b.data(), 160);
  for (int i = 0; i < 160; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(SquareSynth, ToneAboveTheSampleRateAveragesOut) {
  SquareSynth s(8000, 1.0f);
  // About four periods fall within one sample. Taking the wave at single instants would give full
  // swings of 1, whereas its mean over the sample stays near 0.
  s.Queue({Note{32000, 0.01, 0}});
  std::vector<float> out(80);
  s.Render(out.data(), 80);
  for (float v : out) EXPECT_LT(std::fabs(v), 0.2f);
}

}  // namespace
}  // namespace ds::platform
