/*
 * Turns SOUND and PLAY requests into notes timed in seconds, logs them in clock ticks and hands
 * them to the audio sink when one is set. A tune is read in one pass, and its tempo, length,
 * octave and fill carry over from each command to those after it. Ranges and tune text are checked
 * before anything is logged or queued, so a refused request leaves both the log and the sink as
 * they were.
 */
#include "platform/speaker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/errors.h"

namespace ds::platform {

namespace {

// at is the zero-based offset of the command's letter; the message counts from 1, so the X of "CX"
// is reported at 2.
[[noreturn]] void BadTune(std::string_view mml, std::size_t at) {
  throw RunError(ErrorCode::kIllegalFunctionCall,
                 "PLAY \"" + std::string(mml) + "\" at " + std::to_string(at + 1));
}

// Semitones above C of the note letters A..G.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// One reader serves one tune: the member defaults are the state a tune starts in, and pos_ only
// moves forward. The text is viewed, not copied, so it must outlive the reader.
class TuneReader {
 public:
  explicit TuneReader(std::string_view mml) : mml_(mml) {}

  std::vector<Note> Read(bool* background) {
    std::vector<Note> notes;
    while (true) {
      SkipBlanks();
      if (pos_ >= mml_.size()) break;
      // Kept before pos_ moves on, so an error names the command and not the digit that failed.
      const std::size_t at = pos_;
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(mml_[pos_++])));
      switch (c) {
        case 'T': tempo_ = Number(at, 32, 255); break;
        case 'L': length_ = Number(at, 1, 64); break;
        case 'O': octave_ = Number(at, 0, 6); break;
        // The octave steps stop at 0 and 6, while O with a number outside that range raises the
        // error.
        case '<': octave_ = octave_ > 0 ? octave_ - 1 : 0; break;
        case '>': octave_ = octave_ < 6 ? octave_ + 1 : 6; break;
        // N counts from 1 at C of octave 0 and ignores the current octave: N34 is semitone 33, 440
        // Hz. N0 is a rest of the current length.
        case 'N': {
          const int n = Number(at, 0, 84);
          const double len = Dotted(WholeSeconds() / length_);
          if (n == 0) {
            notes.push_back(Note{0, 0, len});
          } else {
            notes.push_back(Sounding(Pitch(n - 1), len));
          }
          break;
        }
        case 'P': notes.push_back(Note{0, 0, Dotted(WholeSeconds() / Number(at, 1, 64))}); break;
        case 'M': Mode(at, background); break;
        default:
          if (c >= 'A' && c <= 'G') {
            notes.push_back(Letter(c, at));
            break;
          }
          BadTune(mml_, at);
      }
    }
    return notes;
  }

 private:
  void SkipBlanks() {
    while (pos_ < mml_.size() && mml_[pos_] == ' ') ++pos_;
  }
  bool HasDigit() {
    SkipBlanks();
    return pos_ < mml_.size() && std::isdigit(static_cast<unsigned char>(mml_[pos_]));
  }
  int Number(std::size_t at, int lo, int hi) {
    if (!HasDigit()) BadTune(mml_, at);
    long v = 0;
    while (pos_ < mml_.size() && std::isdigit(static_cast<unsigned char>(mml_[pos_]))) {
      // The cap keeps a long run of digits from overflowing and still lies above every hi passed
      // in.
      v = std::min(v * 10 + (mml_[pos_++] - '0'), 1000000L);
    }
    if (v < lo || v > hi) BadTune(mml_, at);
    return static_cast<int>(v);
  }
  // Each dot multiplies what is there by 1.5, so two dots give 2.25 times the length.
  double Dotted(double seconds) {
    while (true) {
      SkipBlanks();
      if (pos_ >= mml_.size() || mml_[pos_] != '.') return seconds;
      ++pos_;
      seconds *= 1.5;
    }
  }
  // Four beats of 60 / tempo seconds: T120 gives 2 s, so an L4 note lasts 0.5 s.
  double WholeSeconds() const { return 240.0 / tempo_; }
  // Semitones counted from C of octave 0; A of octave 2 (semitone 33) is 440 Hz.
  static double Pitch(int semitones) { return 440.0 * std::pow(2.0, (semitones - 33) / 12.0); }
  // With the starting fill of 7/8, a 0.5 s note sounds for 0.4375 s and is silent for 0.0625 s.
  Note Sounding(double freq_hz, double len_s) const {
    return Note{freq_hz, len_s * fill_, len_s * (1.0 - fill_)};
  }
  // The sign must follow the letter directly, though blanks may stand before the length. That
  // length holds for this note only and leaves length_ alone.
  Note Letter(char c, std::size_t at) {
    int semi = kSemitone[c - 'A'];
    if (pos_ < mml_.size() && (mml_[pos_] == '+' || mml_[pos_] == '#')) {
      ++semi;
      ++pos_;
    } else if (pos_ < mml_.size() && mml_[pos_] == '-') {
      --semi;
      ++pos_;
    }
    const int len = HasDigit() ? Number(at, 1, 64) : length_;
    return Sounding(Pitch(12 * octave_ + semi), Dotted(WholeSeconds() / len));
  }
  void Mode(std::size_t at, bool* background) {
    SkipBlanks();
    if (pos_ >= mml_.size()) BadTune(mml_, at);
    switch (std::toupper(static_cast<unsigned char>(mml_[pos_++]))) {
      case 'N': fill_ = 7.0 / 8.0; break;
      case 'L': fill_ = 1.0; break;
      case 'S': fill_ = 3.0 / 4.0; break;
      case 'F':
        if (background) *background = false;
        break;
      case 'B':
        if (background) *background = true;
        break;
      default: BadTune(mml_, at);
    }
  }

  std::string_view mml_;
  std::size_t pos_ = 0;
  int tempo_ = 120;
  int length_ = 4;
  int octave_ = 4;
  double fill_ = 7.0 / 8.0;
};

}  // namespace

std::vector<Note> ParseTune(std::string_view mml, bool* background) {
  // The reader writes the flag only on MF or MB, the last one winning, so a tune with neither
  // needs this start value.
  if (background) *background = false;
  return TuneReader(mml).Read(background);
}

double TuneSeconds(const std::vector<Note>& notes) {
  double s = 0;
  for (const Note& n : notes) s += n.sound_s + n.silent_s;
  return s;
}

std::string Speaker::FrequencyText(double freq_hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", freq_hz);
  return text;
}

void Speaker::Log(ToneRecord record) {
  // The oldest record goes before the new one enters, so log_ never exceeds kToneTail, and its
  // size plus dropped_ is the number of tones logged.
  if (log_.size() == kToneTail) {
    log_.pop_front();
    ++dropped_;
  }
  log_.push_back(std::move(record));
}

void Speaker::Sound(double freq_hz, double len_ticks, std::uint64_t now_ticks) {
  // The ranges are tested in the negated form so that a NaN, which fails every comparison, is
  // refused too.
  if (!(freq_hz >= 37 && freq_hz <= 32767) || !(len_ticks >= 0 && len_ticks <= 65535)) {
    throw RunError(ErrorCode::kIllegalFunctionCall,
                   "SOUND " + FrequencyText(freq_hz) + ", " + FrequencyText(len_ticks));
  }
  Log(ToneRecord{now_ticks, FrequencyText(freq_hz), len_ticks});
  if (len_ticks > 0 && sink_) sink_->Queue({Note{freq_hz, len_ticks / kTicksPerSecond, 0}});
}

void Speaker::Play(std::string_view mml, std::uint64_t now_ticks) {
  // Parsing comes first because it may throw. An empty tune is still logged, with length 0, but
  // not queued.
  const std::vector<Note> notes = ParseTune(mml);
  Log(ToneRecord{now_ticks, std::string(mml), TuneSeconds(notes) * kTicksPerSecond});
  if (sink_ && !notes.empty()) sink_->Queue(notes);
}

}  // namespace ds::platform
