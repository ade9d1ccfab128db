// The PC the programs run on: its devices, its clock and the places where a program waits
// for the user. Program code reaches the host only through this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "files.h"
#include "keyboard.h"
#include "mouse.h"
#include "programs.h"
#include "screen.h"
#include "session.h"
#include "settings.h"
#include "speaker.h"

namespace ds::platform {

class Machine;

// A character of the PC's code page 437 as UTF-8 (the .txt dumps): code 16 is U+25BA,
// code 0 a blank.
const std::string& Cp437Utf8(std::uint8_t code);

// What differs between the window and the headless machine.
class Backend {
 public:
  virtual ~Backend() = default;
  // The program waits for the user with an empty keyboard buffer: show the screen, then
  // wait for input or the next clock tick (windowed), or take the next key-script item
  // (headless; throws PowerOff when the script is used up).
  virtual void Idle(Machine& m) = 0;
  // Long work looks for Escape: bring in host input without waiting; never a script item.
  virtual void Poll(Machine& m) = 0;
  // Clock ticks (18.2 a second) since the machine started: real or virtual.
  virtual std::uint64_t Ticks() = 0;
  // Time passes for a pause or a tone: sleep (windowed) or move the virtual clock.
  virtual void Elapse(double seconds) = 0;
  virtual AudioSink* audio() { return nullptr; }
  // The machine this backend serves, given by Machine::SetBackend (Elapse shows its
  // screen and takes its input while time passes).
  virtual void Attach(Machine&) {}
  virtual bool headless() const = 0;
};

class Machine {
 public:
  explicit Machine(Settings settings);
  ~Machine();
  // The backend the settings choose; the windowed one falls back to an error when no
  // display can be opened.
  static std::unique_ptr<Machine> Create(Settings settings);

  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Speaker& speaker() { return speaker_; }
  Files& files() { return files_; }
  Programs& programs() { return programs_; }
  Session& session() { return session_; }
  const Settings& settings() const { return settings_; }
  Backend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<Backend> backend);

  std::uint64_t Ticks() { return backend_->Ticks(); }
  // The counted pause: units of settings().pause_unit_ms.
  void Pause(double units);
  // SOUND and PLAY: logged, played by the backend, and the time passes as on the PC.
  void Sound(double freq_hz, double len_ticks);
  void Play(std::string_view mml);

  void Idle() {
    if (idle_hook_) idle_hook_();
    backend_->Idle(*this);
  }
  // Runs at every Idle() before the machine waits (the editor's keeping of its session
  // record); an empty function removes it.
  void SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }
  void Poll() { backend_->Poll(*this); }

  // A dump NAME into settings().out: NAME.png, NAME.txt, NAME.tones, and whatever the
  // dump hooks add (the shared block as NAME.json).
  void Dump(std::string_view name);
  using DumpHook = std::function<void(const std::filesystem::path& dir, std::string_view name)>;
  void SetDumpHook(DumpHook hook) { dump_hook_ = std::move(hook); }
  // The program ended by itself with exit_code: the dump "final" (headless, or wherever
  // settings().out points). Written once, however often it is asked for.
  void FinalDump(int exit_code);
  // The blinking phase (mode 10 pseudo-colours, text blink) at the clock's time now.
  bool BlinkOn() { return (Ticks() / kBlinkTicks) % 2 == 0; }
  static constexpr std::uint64_t kBlinkTicks = 5;

 private:
  Settings settings_;
  Screen screen_;
  Keyboard keyboard_;
  Mouse mouse_;
  Speaker speaker_;
  Files files_;
  Programs programs_;
  Session session_;
  std::unique_ptr<Backend> backend_;
  DumpHook dump_hook_;
  std::function<void()> idle_hook_;
  bool final_dumped_ = false;
};

}  // namespace ds::platform
