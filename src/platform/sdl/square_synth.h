// The PC speaker as a square wave: tones queued, samples pulled by the sound device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/speaker.h"

namespace ds::platform {

class SquareSynth {
 public:
  explicit SquareSynth(int rate_hz, float amplitude = 0.25f);
  // The timer divides 1193182 Hz by a whole number, so that is the pitch that sounds.
  static double SpeakerHz(double freq_hz);
  void Queue(const std::vector<Note>& notes);
  // Fills out with the next samples: each the mean of the wave over its sample period,
  // which keeps high tones from folding back into audible ones. The phase carries over
  // from note to note, so joins do not click.
  void Render(float* out, int count);
  bool idle() const { return queue_.empty(); }
  double queued_seconds() const;

 private:
  struct Segment {
    double freq_hz;  // 0: silence
    std::int64_t samples;
  };
  void Add(double freq_hz, double seconds);
  int rate_hz_;
  float amplitude_;
  std::deque<Segment> queue_;
  double phase_ = 0;    // in periods, 0..1: the first half is high
  double carry_s_ = 0;  // what rounding to whole samples has left over
};

// The sound device with a pull callback feeding a SquareSynth.
class SdlAudio : public AudioSink {
 public:
  // Opens the default device; ok() is false when there is none (the machine stays mute).
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  bool ok() const { return device_ != 0; }
  void Queue(const std::vector<Note>& notes) override;

 private:
  static void Callback(void* self, Uint8* stream, int len);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<SquareSynth> synth_;
};

}  // namespace ds::platform
