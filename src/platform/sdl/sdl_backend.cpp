#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/square_synth.h"
#include "platform/sdl/window_manager.h"

namespace ds::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTexW = 640;
constexpr int kTexH = 350;
// Poll runs inside long work: showing its progress more often only slows the work down.
constexpr auto kPollPresentEvery = std::chrono::milliseconds(40);
constexpr int kElapseSliceMs = 10;

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const Settings& settings);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void Idle(Machine& m) override;
  void Poll(Machine& m) override;
  std::uint64_t Ticks() override;
  void Elapse(double seconds) override;
  AudioSink* audio() override { return audio_ && audio_->ok() ? audio_.get() : nullptr; }
  bool headless() const override { return false; }
  void Attach(Machine& m) override { machine_ = &m; }

 private:
  void Handle(Machine& m, const SDL_Event& e);
  void Drain(Machine& m);
  void PresentIfChanged(Machine& m);
  void Present(Machine& m);
  SDL_Rect Area() const;
  void ToggleFullscreen();
  void DrawPointer(const Mouse& mouse, const Screen& screen, Frame& f) const;

  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the picture, over pixels_
  std::unique_ptr<SdlAudio> audio_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_present_{};
  Machine* machine_ = nullptr;  // the machine Elapse shows and reads input for
  bool dirty_ = true;
  bool own_fullscreen_ = false;  // made full screen by hand, with no window manager
  SDL_Rect windowed_{};          // the window's place before that
  std::uint64_t shown_generation_ = ~0ull;
  bool shown_blink_ = true;
  bool shown_pointer_ = false;
  int shown_px_ = -1, shown_py_ = -1;
  int frame_h_ = 350;
  int buttons_ = 0;
  int press_unseen_ = 0;     // buttons pressed since the program last waited
  int release_pending_ = 0;  // releases held back until it waits again
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(kTexW * kTexH);
};

[[noreturn]] void NoDisplay(const std::string& what) {
  const std::string detail = what + ": " + SDL_GetError();
  SDL_Quit();
  throw std::runtime_error("no display: " + detail);
}

SdlBackend::SdlBackend(const Settings& settings) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) NoDisplay("cannot start the video");
  // A 640 x 350 picture needs no renderer: scaled into the window's own surface it is
  // shown without the software OpenGL (and its thread per core) a renderer brings up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int scale = std::clamp(settings.window_scale, 1, 4);
  // A window larger than the desktop would open cut off at its edges: take the largest
  // scale that fits, down to 1.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    while (scale > 1 && (640 * scale > usable.w || 480 * scale > usable.h)) --scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("draftstation", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             640 * scale, 480 * scale, flags);
  if (!window_) NoDisplay("cannot open a window");
  frame_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), kTexW, kTexH, 32, kTexW * 4,
                                              SDL_PIXELFORMAT_RGB888);
  if (!frame_ || !SDL_GetWindowSurface(window_)) {
    SDL_FreeSurface(frame_);
    SDL_DestroyWindow(window_);
    NoDisplay("cannot draw into the window");
  }
  SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
  SDL_StartTextInput();
  if (settings.sound) audio_ = std::make_unique<SdlAudio>();
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  SDL_FreeSurface(frame_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::uint64_t SdlBackend::Ticks() {
  const double s = std::chrono::duration<double>(Clock::now() - start_).count();
  return static_cast<std::uint64_t>(s * kTicksPerSecond);
}

SDL_Rect SdlBackend::Area() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  // The PC's monitor shows either line count on the same 4:3 picture.
  int aw = w, ah = w * 3 / 4;
  if (ah > h) {
    ah = h;
    aw = h * 4 / 3;
  }
  return SDL_Rect{(w - aw) / 2, (h - ah) / 2, std::max(aw, 1), std::max(ah, 1)};
}

void SdlBackend::DrawPointer(const Mouse& mouse, const Screen& screen, Frame& f) const {
  const auto& mask = mouse.cursor_mask();
  const int invert = screen.attributes() > 2 ? screen.attributes() - 1 : 1;
  for (int row = 0; row < 16; ++row) {
    const int y = mouse.y() - mouse.hot_y() + row;
    if (y < 0 || y >= f.height) continue;
    const auto screen_bits = static_cast<std::uint16_t>(mask[row]);
    const auto cursor_bits = static_cast<std::uint16_t>(mask[16 + row]);
    for (int col = 0; col < 16; ++col) {
      const int x = mouse.x() - mouse.hot_x() + col;
      if (x < 0 || x >= f.width) continue;
      const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> col);
      std::uint8_t& p = f.pixels[static_cast<std::size_t>(y) * f.width + x];
      if (!(screen_bits & bit)) p = 0;
      if (cursor_bits & bit) p = static_cast<std::uint8_t>(p ^ invert);
    }
  }
}

void SdlBackend::Present(Machine& m) {
  const bool blink = m.BlinkOn();
  Frame f = m.screen().Render(blink);
  const Mouse& mouse = m.mouse();
  if (mouse.visible()) DrawPointer(mouse, m.screen(), f);
  const int h = std::clamp(f.height, 1, kTexH);
  const int w = std::min(f.width, kTexW);
  // The cursor loop draws and erases its cursor between two waits, so most wake-ups find
  // the same picture: scaling and presenting it again would only burn processor time.
  bool changed = dirty_ || h != frame_h_;
  frame_h_ = h;
  for (int y = 0; y < frame_h_; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = f.colours[f.pixels[static_cast<std::size_t>(y) * f.width + x] & 15];
      const std::uint32_t argb =
          0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
      std::uint32_t& p = pixels_[static_cast<std::size_t>(y) * kTexW + x];
      changed |= p != argb;
      p = argb;
    }
  }
  shown_generation_ = m.screen().generation();
  shown_blink_ = blink;
  if (mouse.visible() != shown_pointer_) SDL_ShowCursor(mouse.visible() ? SDL_DISABLE : SDL_ENABLE);
  shown_pointer_ = mouse.visible();
  shown_px_ = mouse.x();
  shown_py_ = mouse.y();
  if (!changed) return;
  // The window's surface is made anew after a resize; until then there is nothing to draw on.
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out) return;
  SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
  SDL_Rect src{0, 0, w, frame_h_};
  SDL_Rect dst = Area();
  SDL_BlitScaled(frame_, &src, out, &dst);  // nearest neighbour: sharp pixels
  SDL_UpdateWindowSurface(window_);
  dirty_ = false;
  last_present_ = Clock::now();
}

void SdlBackend::PresentIfChanged(Machine& m) {
  const Mouse& mouse = m.mouse();
  const bool pointer_moved =
      mouse.visible() != shown_pointer_ ||
      (mouse.visible() && (mouse.x() != shown_px_ || mouse.y() != shown_py_));
  if (dirty_ || pointer_moved || m.screen().generation() != shown_generation_ ||
      m.BlinkOn() != shown_blink_) {
    Present(m);
  }
}

void SdlBackend::ToggleFullscreen() {
  dirty_ = true;
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (full || WindowManagerServes(window_)) {
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Without a window manager the request goes unanswered, but SDL takes the window for
  // the display's size and draws a picture larger than it: the window is made as large
  // as its display by hand instead.
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  own_fullscreen_ = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
}

void SdlBackend::Handle(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: throw PowerOff{0};  // the close button is the power switch
    case SDL_WINDOWEVENT: dirty_ = true; break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      Keyboard& kb = m.keyboard();
      kb.SetNumLock((mod & KMOD_NUM) != 0);
      if (sym == SDLK_F11) {
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      if (sym == SDLK_CAPSLOCK) {
        if (!e.key.repeat) kb.SetCapsLock(!kb.caps_lock());
        break;
      }
      if (auto press = TranslateKeyDown(sym, mod, kb.num_lock()))
        kb.Push(press->key, press->shifted);
      break;
    }
    case SDL_TEXTINPUT:
      for (const Key& k : TranslateText(e.text.text)) m.keyboard().Push(k);
      break;
    case SDL_MOUSEMOTION: {
      const SDL_Rect a = Area();
      const int h = m.screen().height();
      // The window may be scaled for high resolution: map through its size in pixels.
      int ww = 0, wh = 0, ow = 0, oh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      SDL_GetWindowSizeInPixels(window_, &ow, &oh);
      const double sx = ww > 0 ? static_cast<double>(ow) / ww : 1.0;
      const double sy = wh > 0 ? static_cast<double>(oh) / wh : 1.0;
      const double px = (e.motion.x * sx - a.x) * 640.0 / a.w;
      const double py = (e.motion.y * sy - a.y) * h / a.h;
      m.mouse().MoveTo(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
      m.mouse().HostMotion(e.motion.xrel * sx * 640.0 / a.w, e.motion.yrel * sy * h / a.h);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                      : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                            : 0;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= bit;
        press_unseen_ |= bit;
      } else if (press_unseen_ & bit) {
        release_pending_ |= bit;  // a quick click: let the program see the press first
      } else {
        buttons_ &= ~bit;
      }
      m.mouse().SetButtons(buttons_);
      break;
    }
    default: break;
  }
}

void SdlBackend::Drain(Machine& m) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(m, e);
}

void SdlBackend::Idle(Machine& m) {
  // The program has polled the mouse since the last wait: presses are seen, and a release
  // held back for a quick click can go through now.
  press_unseen_ = 0;
  if (release_pending_) {
    buttons_ &= ~release_pending_;
    release_pending_ = 0;
    m.mouse().SetButtons(buttons_);
  }
  PresentIfChanged(m);
  // Sleep until input comes or the next tick, when the blinking may change.
  const double now_ticks =
      std::chrono::duration<double>(Clock::now() - start_).count() * kTicksPerSecond;
  const double wait_s = (std::floor(now_ticks) + 1 - now_ticks) / kTicksPerSecond;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(std::ceil(wait_s * 1000)))))
    Handle(m, e);
  Drain(m);
}

void SdlBackend::Poll(Machine& m) {
  Drain(m);
  if (Clock::now() - last_present_ >= kPollPresentEvery) PresentIfChanged(m);
}

void SdlBackend::Elapse(double seconds) {
  if (!(seconds > 0)) return;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  while (true) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) break;
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    // A message shown before a pause must be seen during it, and the window stays alive.
    if (machine_) PresentIfChanged(*machine_);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::min(ms, kElapseSliceMs)) && machine_) Handle(*machine_, e);
  }
}

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const Settings& settings) {
  return std::make_unique<SdlBackend>(settings);
}

}  // namespace ds::platform
