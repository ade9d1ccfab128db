#include "platform/sdl/square_synth.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <iostream>

// The sound library's error hook takes printf-style arguments.
extern "C" {
static void DsQuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}
}

namespace ds::platform {

namespace {

// Without a sound card the sound library writes its whole failed search to the terminal,
// eight lines or so on every start. Its errors go nowhere instead; whether a device was
// found is said once, by SdlAudio. The library stays loaded: the hook must outlive it.
void QuietSoundLibrary() {
  void* lib = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) lib = ::dlopen("libasound.so.2", RTLD_LAZY);
  if (lib == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler")))
    set(&DsQuietAlsaErrors);
}

constexpr double kTimerHz = 1193182.0;

// The integral of the wave (+1 then -1 over one period) from the period's start to r.
double Ramp(double r) { return r < 0.5 ? r : 1.0 - r; }

}  // namespace

SquareSynth::SquareSynth(int rate_hz, float amplitude) : rate_hz_(rate_hz), amplitude_(amplitude) {}

double SquareSynth::SpeakerHz(double freq_hz) {
  if (freq_hz <= 0) return 0;
  const double divisor = std::max(1.0, std::floor(kTimerHz / freq_hz));
  return kTimerHz / divisor;
}

void SquareSynth::Add(double freq_hz, double seconds) {
  if (seconds <= 0) return;
  const double exact = seconds * rate_hz_ + carry_s_;
  // A hair of tolerance: 0.01 s must be 80 samples at 8 kHz, not 79 and a carry.
  const double whole = std::floor(exact + 1e-9);
  carry_s_ = std::max(0.0, exact - whole);
  if (whole >= 1) queue_.push_back(Segment{freq_hz, static_cast<std::int64_t>(whole)});
}

void SquareSynth::Queue(const std::vector<Note>& notes) {
  for (const Note& n : notes) {
    Add(n.freq_hz > 0 ? SpeakerHz(n.freq_hz) : 0.0, n.sound_s);
    Add(0.0, n.silent_s);
  }
}

double SquareSynth::queued_seconds() const {
  std::int64_t samples = 0;
  for (const Segment& s : queue_) samples += s.samples;
  return static_cast<double>(samples) / rate_hz_;
}

void SquareSynth::Render(float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (queue_.empty()) {
      out[i] = 0;
      continue;
    }
    Segment& seg = queue_.front();
    if (seg.freq_hz > 0) {
      const double dt = seg.freq_hz / rate_hz_;
      const double end = phase_ + dt;
      const double mean = (Ramp(end - std::floor(end)) - Ramp(phase_)) / dt;
      out[i] = static_cast<float>(amplitude_ * mean);
      phase_ = end - std::floor(end);
    } else {
      out[i] = 0;
    }
    if (--seg.samples <= 0) queue_.pop_front();
  }
}

SdlAudio::SdlAudio() {
  QuietSoundLibrary();
  SDL_AudioSpec have{};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) {
    std::cerr << "sound is off: no sound device was found\n";
    return;
  }
  synth_ = std::make_unique<SquareSynth>(have.freq);
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Queue(const std::vector<Note>& notes) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->Queue(notes);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->synth_->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

}  // namespace ds::platform
