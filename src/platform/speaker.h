// The speaker: SOUND tones in clock ticks and PLAY tunes in the music macro language.
// Every tone is logged with its virtual time so that headless dumps can show it; the log
// keeps the latest kToneTail and counts the rest, so a long run's memory stays flat.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ds::platform {

inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065

// One sounding note of a tune, or a rest when freq_hz is 0.
struct Note {
  double freq_hz = 0;
  double sound_s = 0;   // sounding part
  double silent_s = 0;  // the rest of the note's length
};

// PLAY's music macro language: T, L, O, <, >, N, A-G with +, #, -, lengths and dots, P,
// MN, ML, MS, MF, MB. Defaults T120 L4 O4 MN; O2 A is 440 Hz. Bad text raises error 5.
// background (when given) tells whether the tune ends in MB, the mode in which PLAY
// returns while the tune still sounds.
std::vector<Note> ParseTune(std::string_view mml, bool* background = nullptr);
// The length of a tune in seconds, rests and silent parts included.
double TuneSeconds(const std::vector<Note>& notes);

struct ToneRecord {
  std::uint64_t at_ticks = 0;
  std::string what;      // the frequency in Hz as decimal text, or the tune text
  double len_ticks = 0;  // tone length, or the tune's total length in ticks
};

inline constexpr std::size_t kToneTail = 10000;

class AudioSink;  // backend side

class Speaker {
 public:
  explicit Speaker(AudioSink* sink = nullptr) : sink_(sink) {}
  void SetSink(AudioSink* sink) { sink_ = sink; }
  // SOUND freq_hz, len_ticks: len 0 gives no sound; freq 37..32767 (error 5 otherwise).
  void Sound(double freq_hz, double len_ticks, std::uint64_t now_ticks);
  // PLAY mml.
  void Play(std::string_view mml, std::uint64_t now_ticks);
  // The latest kToneTail tones, oldest first; dropped() earlier ones are only counted.
  const std::deque<ToneRecord>& log() const { return log_; }
  std::uint64_t dropped() const { return dropped_; }
  // The frequency as the log writes it: "680", "116.541".
  static std::string FrequencyText(double freq_hz);

 private:
  void Log(ToneRecord record);

  AudioSink* sink_;
  std::deque<ToneRecord> log_;
  std::uint64_t dropped_ = 0;
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Queue(const std::vector<Note>& notes) = 0;
};

}  // namespace ds::platform
