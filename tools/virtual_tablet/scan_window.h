// The scan tablet: a scanned drawing as the tablet's surface. The window shows the scan
// with a cross-hair puck and a status line; an events file can play the mouse instead.
// The geometry and the event handling are scan_view.h's; this is the window around them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "scan_events.h"
#include "scan_view.h"
#include "tablet_device.h"

struct SDL_Surface;
struct SDL_Texture;
union SDL_Event;

namespace vtablet {

// The window's height that the status line takes.
constexpr int kStatusHeight = 18;

// What a window event means to the scan: the left and middle buttons are #1 and #2 (at the
// position they went down or up), keys 1, 2 and 4 are #1, #2 and #4, the right button
// drags the page, the wheel zooms, arrows pan, Home fits, L marks a level line, Backspace
// drops the turn and Escape the marking.
std::vector<ScanEvent> ScanEventsOf(const SDL_Event& e);

class ScanTablet {
 public:
  // Loads o.image (its resolution the file's, or o.dpi when given, else 300), reads
  // o.events and opens the window with o.window; error() says what failed.
  explicit ScanTablet(const Options& o);
  ~ScanTablet();
  ScanTablet(const ScanTablet&) = delete;
  ScanTablet& operator=(const ScanTablet&) = delete;
  const std::string& error() const { return error_; }
  const Page& page() const { return view_->page(); }

  // Serves the line as Serve does until `stop` or the window is closed.
  void Run(Tablet& tablet, int fd, int slave, const std::atomic<bool>& stop);
  // One pass of the serving loop: the events file until it waits, the window's events and
  // picture (at most one frame in 15 ms), the live puck. False when the window was closed.
  bool Pass(Tablet& tablet);

 private:
  bool Pump(Tablet& tablet);
  void Draw();
  void DrawText(int x, int y, const std::string& text);
  SDL_Renderer* renderer() const { return sdl_ ? sdl_->renderer() : nullptr; }

  const Options& o_;
  std::string error_;
  SDL_Surface* image_ = nullptr;
  std::unique_ptr<ScanView> view_;
  std::unique_ptr<EventScript> script_;
  std::unique_ptr<SdlWindow> sdl_;  // with o.window
  SDL_Texture* texture_ = nullptr;
  int w_ = 0, h_ = 0;
  bool dirty_ = true;
  std::vector<Point> dots_;  // image pixels where a button went down
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace vtablet
