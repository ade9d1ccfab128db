/*
 * Serves a scanned image as the tablet's surface. The serving loop calls Pass before each chance
 * to send; Pass plays the events script, polls the window at a limited rate and then hands the
 * current puck to the Tablet. Window events become ScanEvents in ScanEventsOf, and the ScanView
 * turns those into records, which are queued so that button changes go out ahead of the live
 * position. Script and mouse act on the same ScanView, so both share one pointer, zoom and set of
 * marks. Without a window the same path runs, only with no polling or drawing.
 */
#include "scan_window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/fonts.h"
#include "scan_image.h"

namespace vtablet {

namespace {

constexpr int kWindowW = 960, kWindowH = 720;
constexpr double kDefaultDpi = 300;

// Gives 0 for a key that is no puck button, which ScanEventsOf takes as leave to try the key as a
// command. Key 3 is such a key: the buttons are 1, 2 and 4.
int PuckKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_1:
    case SDLK_KP_1: return 1;
    case SDLK_2:
    case SDLK_KP_2: return 2;
    case SDLK_4:
    case SDLK_KP_4: return 4;
    default: return 0;
  }
}

}  // namespace

// Failures are left in error_ and end the construction early, so view_ may still be null: check
// error() before calling page(), Pass or Run. The options are kept by reference and must outlive
// this object.
ScanTablet::ScanTablet(const Options& o) : o_(o) {
  image_ = IMG_Load(o.image.c_str());
  if (image_ == nullptr) {
    error_ = "cannot read the image " + o.image + ": " + IMG_GetError();
    return;
  }
  Page page;
  page.width_px = image_->w, page.height_px = image_->h;
  const double file_dpi = FileDpi(o.image);
  page.dpi = o.dpi > 0 ? o.dpi : file_dpi > 0 ? file_dpi : kDefaultDpi;
  std::cerr << "virtual_tablet: " << o.image << ": " << page.width_px << " x " << page.height_px
            << " pixels at " << page.dpi << " dpi"
            << (o.dpi > 0      ? " (--dpi)"
                : file_dpi > 0 ? " (the file's)"
                               : " (none stated)")
            << "\n";
  if (!o.events.empty()) {
    std::ifstream in(o.events);
    if (!in) {
      error_ = "cannot read the events file " + o.events;
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
      script_ = std::make_unique<EventScript>(ParseEvents(text.str()));
    } catch (const std::runtime_error& e) {
      error_ = o.events + ": " + e.what();
      return;
    }
  }
  w_ = kWindowW, h_ = kWindowH;
  // The view gets the window less the status line, 720 - 18 = 702 rows at the start; w_ and h_
  // keep the whole window's size.
  view_ = std::make_unique<ScanView>(page, w_, h_ - kStatusHeight);
  if (!o.window) return;
  sdl_ = std::make_unique<SdlWindow>("virtual tablet: " + o.image, w_, h_, SDL_WINDOW_RESIZABLE);
  // A missing window, a missing renderer and a failed texture all leave texture_ null, so the one
  // test below reports all three.
  if (renderer() != nullptr) texture_ = SDL_CreateTextureFromSurface(renderer(), image_);
  if (texture_ == nullptr) error_ = std::string("no window: ") + SDL_GetError();
}

// The texture goes here, before the member sdl_ is destroyed: destroying a renderer frees its
// textures too, so the other order would free it twice.
ScanTablet::~ScanTablet() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (image_ != nullptr) SDL_FreeSurface(image_);
}

void ScanTablet::Run(Tablet& tablet, int fd, int slave, const std::atomic<bool>& stop) {
  // The pump argument stays empty, since Serve limits it to the frame rate. As each_pass the
  // script gets its turn on every pass, and Pass limits only the window's part itself.
  Serve(o_, tablet, fd, slave, {}, stop, [this](Tablet& t) { return Pass(t); });
}

bool ScanTablet::Pass(Tablet& tablet) {
  if (script_) script_->Play(*view_, tablet);
  if (renderer() != nullptr &&
      std::chrono::steady_clock::now() - last_frame_ > std::chrono::milliseconds(15)) {
    last_frame_ = std::chrono::steady_clock::now();
    if (!Pump(tablet)) return false;
  }
  // Set after the script and the window had their turn, so the live puck is the position they
  // left. From the first pass on it also takes the place of the Tablet's own steps.
  tablet.SetLive(view_->Puck());
  return true;
}

// Gives the events in the order they must be handled, or none when the window event means nothing
// to the scan.
std::vector<ScanEvent> ScanEventsOf(const SDL_Event& e) {
  ScanEvent s;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      s.at = {static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)};
      return {s};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      s.at = {static_cast<double>(e.button.x), static_cast<double>(e.button.y)};
      if (e.button.button == SDL_BUTTON_RIGHT) {
        s.kind = down ? ScanInput::kPanPress : ScanInput::kPanRelease;
        return {s};
      }
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_MIDDLE) return {};
      // A click that focuses the window may come with no motion before it.
      ScanEvent press = s;
      press.kind = down ? ScanInput::kPress : ScanInput::kRelease;
      // The right button pans here, so the middle one is #2; in TabletWindow the right is #2 and
      // the middle #4.
      press.button = e.button.button == SDL_BUTTON_LEFT ? 1 : 2;
      // The position goes first, so the press is handled with the pointer already where the click
      // was.
      return {s, press};
    }
    case SDL_MOUSEWHEEL:
      s.kind = ScanInput::kWheel;
      // A flipped wheel reports its steps with the sign reversed; negating them makes the same
      // turn zoom the same way on either setting.
      s.steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return {s};
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return {};
      s.kind = ScanInput::kResize;
      // A window lower than the status line would give a negative height: 10 rows become max(1, 10
      // - 18) = 1.
      s.width = e.window.data1, s.height = std::max(1, e.window.data2 - kStatusHeight);
      return {s};
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      if (const int b = PuckKey(e.key.keysym.sym); b != 0) {
        // Auto-repeat would turn one held key into many presses. The command keys below have no
        // such test, so a held arrow goes on panning.
        if (e.key.repeat != 0) return {};
        s.kind = down ? ScanInput::kPress : ScanInput::kRelease;
        s.button = b;
        return {s};
      }
      if (!down) return {};
      s.kind = ScanInput::kKey;
      switch (e.key.keysym.sym) {
        case SDLK_LEFT: s.key = ScanKey::kLeft; break;
        case SDLK_RIGHT: s.key = ScanKey::kRight; break;
        case SDLK_UP: s.key = ScanKey::kUp; break;
        case SDLK_DOWN: s.key = ScanKey::kDown; break;
        case SDLK_HOME: s.key = ScanKey::kHome; break;
        case SDLK_l: s.key = ScanKey::kLevel; break;
        case SDLK_BACKSPACE: s.key = ScanKey::kClearLevel; break;
        case SDLK_ESCAPE: s.key = ScanKey::kEscape; break;
        default: return {};
      }
      return {s};
    }
    default: return {};
  }
}

bool ScanTablet::Pump(Tablet& tablet) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) return false;
    // Shown again, uncovered or resized: the picture is drawn anew.
    if (e.type == SDL_WINDOWEVENT) dirty_ = true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      w_ = e.window.data1, h_ = e.window.data2;
    for (const ScanEvent& s : ScanEventsOf(e)) {
      dirty_ = true;
      if (const auto record = view_->Handle(s)) {
        tablet.Queue(*record);
        // Only a press that gave a record leaves a dot. It is kept in image pixels, so it stays on
        // its spot of the drawing when the page is panned or zoomed.
        if (s.kind == ScanInput::kPress) dots_.push_back(view_->pointer());
      }
    }
  }
  if (dirty_) Draw();
  dirty_ = false;
  return true;
}

void ScanTablet::Draw() {
  SDL_Renderer* const ren = renderer();
  const View& v = view_->view();
  const Page& p = view_->page();
  const int view_h = h_ - kStatusHeight;
  SDL_SetRenderDrawColor(ren, 110, 110, 115, 255);
  SDL_RenderClear(ren);
  // Only the part of the page in sight is scaled, so a deep zoom stays cheap.
  const Point top_left = v.ToImage({0, 0}), bottom_right = v.ToImage({double(w_), double(view_h)});
  // Rounded outwards, so pixels cut by the view's edge are still drawn, then clamped to the page:
  // edges at 10.7 and 50.2 give columns 10 up to 51.
  const int x0 = std::max(0, static_cast<int>(std::floor(top_left.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(top_left.y)));
  const int x1 = std::min(p.width_px, static_cast<int>(std::ceil(bottom_right.x)));
  const int y1 = std::min(p.height_px, static_cast<int>(std::ceil(bottom_right.y)));
  // Nothing is left after the clamping when the page is wholly out of sight.
  if (x1 > x0 && y1 > y0) {
    const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
    // The target is computed from the rounded pixels, not from the window's edges, to keep the
    // scan aligned with the marks. At 8 window pixels to a scan pixel and a left edge at 10.7,
    // column 10 starts at -6, outside the window, and is clipped.
    const Point a = v.ToWindow({double(x0), double(y0)}), b = v.ToWindow({double(x1), double(y1)});
    const SDL_Rect dst{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                       static_cast<int>(std::lround(b.x - a.x)),
                       static_cast<int>(std::lround(b.y - a.y))};
    SDL_RenderCopy(ren, texture_, &src, &dst);
  }
  const auto square = [&](Point image, int half) {
    const Point w = v.ToWindow(image);
    const SDL_Rect r{static_cast<int>(w.x) - half, static_cast<int>(w.y) - half, 2 * half + 1,
                     2 * half + 1};
    SDL_RenderFillRect(ren, &r);
  };
  SDL_SetRenderDrawColor(ren, 20, 60, 200, 255);
  for (const Point& d : dots_) square(d, 2);
  SDL_SetRenderDrawColor(ren, 0, 150, 60, 255);
  const auto& marks = view_->marks();
  for (const Point& m : marks) square(m, 3);
  if (marks.size() == 2) {
    const Point a = v.ToWindow(marks[0]), b = v.ToWindow(marks[1]);
    SDL_RenderDrawLine(ren, int(a.x), int(a.y), int(b.x), int(b.y));
  }
  // The cross-hair across the whole view, open at the centre so the point stays visible.
  const Point c = v.ToWindow(view_->pointer());
  const int cx = static_cast<int>(std::lround(c.x)), cy = static_cast<int>(std::lround(c.y));
  SDL_SetRenderDrawColor(ren, 220, 30, 30, 255);
  SDL_RenderDrawLine(ren, 0, cy, cx - 4, cy);
  SDL_RenderDrawLine(ren, cx + 4, cy, w_, cy);
  SDL_RenderDrawLine(ren, cx, 0, cx, cy - 4);
  SDL_RenderDrawLine(ren, cx, cy + 4, cx, view_h);
  SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
  // Painted after the page, dots and marks, since these may reach below the view and would
  // otherwise show through the status text.
  const SDL_Rect bar{0, view_h, w_, kStatusHeight};
  SDL_RenderFillRect(ren, &bar);
  SDL_SetRenderDrawColor(ren, 240, 240, 240, 255);
  DrawText(4, view_h + 2, view_->Status());
  SDL_RenderPresent(ren);
}

void ScanTablet::DrawText(int x, int y, const std::string& text) {
  SDL_Renderer* const ren = renderer();
  std::vector<SDL_Point> points;
  for (const unsigned char ch : text) {
    for (int row = 0; row < 14; ++row) {
      // Each character has 14 bytes, one a row, with the top bit leftmost: 'A' (65) uses bytes 910
      // to 923. The unsigned char keeps the index from going negative for codes above 127.
      const std::uint8_t bits = ds::platform::kFont8x14[ch * 14 + row];
      for (int col = 0; col < 8; ++col)
        if ((bits & (0x80 >> col)) != 0) points.push_back({x + col, y + row});
    }
    x += 8;
  }
  SDL_RenderDrawPoints(ren, points.data(), static_cast<int>(points.size()));
}

}  // namespace vtablet
