// The scan tablet without a window: the page's geometry (pixels to inches, the view's zoom
// about a point, the levelling turn), its event handler fed events as the window would
// give them, the window's events as the handler takes them, and the events file's reading.
#include "scan_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "scan_events.h"
#include "scan_window.h"

namespace vtablet {
namespace {

// Tolerance for values reached in a step or two; checks that go through ToImage and ToWindow after
// a zoom or a pan allow 1e-6 instead, as rounding there is larger.
constexpr double kEps = 1e-9;

// 10 × 5 inches at 300 dots an inch.
const Page kPage{3000, 1500, 300};

// Turns p about a point, counter-clockwise for positive degrees while y runs up, as it does in
// inches. With 90 degrees {8, 1} about {5, 2.5} is the offset {3, -1.5}, which becomes {1.5, 3},
// so the result is {6.5, 5.5}.
Point Turned(Point p, Point about, double deg) {
  const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double x = p.x - about.x, y = p.y - about.y;
  return {c * x - s * y + about.x, s * x + c * y + about.y};
}

// Inches measures y from the bottom, so pixel row 1200 is (1500 - 1200) / 300 = 1 inch up, and the
// top right pixel corner is the page's full 10 by 5.
TEST(ScanGeometry, PixelsFromTheTopLeftAreInchesFromTheBottomLeft) {
  const Point in = kPage.Inches({300, 1200});
  EXPECT_NEAR(in.x, 1, kEps);
  EXPECT_NEAR(in.y, 1, kEps);
  const Point corner = kPage.Inches({3000, 0});
  EXPECT_NEAR(corner.x, 10, kEps);
  EXPECT_NEAR(corner.y, 5, kEps);
}

TEST(ScanGeometry, FitShowsTheWholePageCentred) {
  View v;
  v.Fit(kPage, 960, 702);
  // 960 / 3000 = 0.32 is less than 702 / 1500 = 0.468; the larger factor would push the page's
  // sides out of the view.
  EXPECT_NEAR(v.zoom(), 0.32, kEps);  // the width decides
  const Point tl = v.ToWindow({0, 0}), br = v.ToWindow({3000, 1500});
  EXPECT_NEAR(tl.x, 0, kEps);
  EXPECT_NEAR(br.x, 960, kEps);
  // The page is 480 pixels high at this zoom, which leaves 222 over: its top comes to 111 and its
  // bottom to 591.
  EXPECT_NEAR(tl.y, 702 - br.y, kEps);  // as much room above as below
}

TEST(ScanGeometry, ZoomKeepsThePointUnderThePointerAndPanMovesThePage) {
  struct Case {
    Point at;
    double factor;
  };
  for (const Case k :
       {Case{{100, 200}, 1.25}, Case{{0, 0}, 4}, Case{{959, 701}, 0.5}, Case{{480, 351}, 0.25}}) {
    // A fresh fitted view for each case, so that the factor applies to 0.32 and not to what the
    // case before left. The products run from 0.08 to 1.28, well inside the zoom limits.
    View v;
    v.Fit(kPage, 960, 702);
    // Taken before the zoom, since the same window position must lead back to this image point
    // afterwards.
    const Point under = v.ToImage(k.at);
    v.ZoomAbout(k.at, k.factor);
    EXPECT_NEAR(v.zoom(), 0.32 * k.factor, kEps) << k.factor;
    const Point still = v.ToImage(k.at);
    EXPECT_NEAR(still.x, under.x, 1e-6) << k.factor;
    EXPECT_NEAR(still.y, under.y, 1e-6) << k.factor;
    const Point before = v.ToWindow({1000, 700});
    v.Pan(30, -12);
    const Point after = v.ToWindow({1000, 700});
    EXPECT_NEAR(after.x - before.x, 30, 1e-6);
    EXPECT_NEAR(after.y - before.y, -12, 1e-6);
  }
}

TEST(ScanGeometry, ZoomStopsAtItsLimits) {
  View v;
  v.Fit(kPage, 960, 702);
  v.ZoomAbout({0, 0}, 1e6);
  // The request is 320000, far past the limit, and the zoom stops at 64. The next call starts from
  // that 64, not from the unlimited product, and stops at 1/64.
  EXPECT_NEAR(v.zoom(), 64, kEps);
  v.ZoomAbout({0, 0}, 1e-9);
  EXPECT_NEAR(v.zoom(), 1.0 / 64, kEps);
}

// A rectangle turned on the page: levelled on two points of its bottom edge (marked either
// way), its sides are level and plumb again, its size kept, the page's corners positive.
TEST(ScanGeometry, LevellingUndoesATurn) {
  const Point centre{5, 2.5};
  for (const double deg : {2.0, -3.0, 0.5, 30.0}) {
    for (const bool backwards : {false, true}) {
      // An upright rectangle 6 inches wide and 3 high, turned about the page's centre as a drawing
      // laid askew on the scanner would be.
      const Point ll = Turned({2, 1}, centre, deg), lr = Turned({8, 1}, centre, deg);
      const Point ur = Turned({8, 4}, centre, deg), ul = Turned({2, 4}, centre, deg);
      // The marks lie on the bottom edge but inside its corners, so levelling depends on the
      // edge's direction and not on where along it the marks fall.
      const Point a = Turned({3, 1}, centre, deg), b = Turned({7, 1}, centre, deg);
      Levelling l;
      ASSERT_TRUE(backwards ? l.Set(kPage, b, a) : l.Set(kPage, a, b));
      // Marked backwards, a 2 degree edge points at -178 degrees. The angle must still come out as
      // 2, or levelling would stand the page on its head.
      EXPECT_NEAR(l.angle_deg(), deg, 1e-9);
      const Point LL = l.Apply(ll), LR = l.Apply(lr), UR = l.Apply(ur), UL = l.Apply(ul);
      // Corners are compared with one another and not with their first places, because Apply
      // shifts the page as well as turning it.
      EXPECT_NEAR(LR.y, LL.y, 1e-9) << deg;
      EXPECT_NEAR(UR.y, UL.y, 1e-9) << deg;
      EXPECT_NEAR(UL.x, LL.x, 1e-9) << deg;
      EXPECT_NEAR(LR.x - LL.x, 6, 1e-9) << deg;
      EXPECT_NEAR(UL.y - LL.y, 3, 1e-9) << deg;
      // Starts above any coordinate the four corners can have, so the first corner replaces it.
      double min_x = 1e9, min_y = 1e9;
      for (const Point c : {Point{0, 0}, Point{10, 0}, Point{0, 5}, Point{10, 5}}) {
        const Point t = l.Apply(c);
        min_x = std::min(min_x, t.x), min_y = std::min(min_y, t.y);
      }
      // Turning a page back by 2 degrees about its lower-left corner would put the lower-right one
      // about 0.349 inches below zero. Apply's shift makes up for this, so the lowest corner and
      // the leftmost one lie on the axes.
      EXPECT_NEAR(min_x, 0, 1e-9);
      EXPECT_NEAR(min_y, 0, 1e-9);
    }
  }
  Levelling l;
  // Two equal points give no direction: Set refuses them, levelling stays off and Apply hands
  // positions back unchanged.
  EXPECT_FALSE(l.Set(kPage, {1, 1}, {1, 1}));
  EXPECT_FALSE(l.on());
  EXPECT_NEAR(l.Apply({1.5, 2}).x, 1.5, kEps);
}

// The meaning of `at` depends on the kind: window pixels for kMotion and the pan events, image
// pixels for kPointAt. Button events here leave it at its default, because a press acts where the
// pointer already is.
ScanEvent Event(ScanInput kind, Point at = {}, int button = 0) {
  ScanEvent e;
  e.kind = kind, e.at = at, e.button = button;
  return e;
}

ScanEvent Key(ScanKey key) {
  ScanEvent e;
  e.kind = ScanInput::kKey, e.key = key;
  return e;
}

TEST(ScanHandler, PointerIsThePuckAndButtonsSendTheirChange) {
  ScanView v(kPage, 960, 702);
  // The view maps this image point to {96, 495}: 300 * 0.32 across, and 1200 * 0.32 + 111 down.
  const Point w = v.view().ToWindow({300, 1200});
  EXPECT_FALSE(v.Handle(Event(ScanInput::kMotion, w)));
  EXPECT_NEAR(v.Puck().x, 1, 1e-9);
  EXPECT_NEAR(v.Puck().y, 1, 1e-9);
  EXPECT_EQ(v.Puck().button, 0);
  struct Case {
    ScanInput kind;
    int button;
    bool sends;
    int held;
  };
  // #1 wins over #2, #2 over #4; a second press of a held button changes nothing.
  for (const Case k :
       {Case{ScanInput::kPress, 4, true, 4}, Case{ScanInput::kPress, 2, true, 2},
        Case{ScanInput::kPress, 2, false, 2}, Case{ScanInput::kPress, 1, true, 1},
        Case{ScanInput::kRelease, 1, true, 2}, Case{ScanInput::kRelease, 2, true, 4},
        Case{ScanInput::kRelease, 4, true, 0}, Case{ScanInput::kRelease, 4, false, 0},
        Case{ScanInput::kPress, 3, false, 0}}) {
    // The rows are one sequence on the same view, each starting from the buttons the row before
    // left held, so their order matters. Releasing #1 brings back #2, which is still down, and a
    // record goes out only when the reported button changes.
    const auto record = v.Handle(Event(k.kind, {}, k.button));
    EXPECT_EQ(record.has_value(), k.sends) << k.button;
    if (record) {
      EXPECT_EQ(record->button, k.held);
    }
    EXPECT_EQ(v.Puck().button, k.held);
  }
  // The pointer stays on the page.
  v.Handle(Event(ScanInput::kPointAt, {-50, 1600}));
  // {-50, 1600} is held to {0, 1500}, the page's lower-left corner, which is 0, 0 in inches.
  EXPECT_NEAR(v.Puck().x, 0, kEps);
  EXPECT_NEAR(v.Puck().y, 0, kEps);
  EXPECT_EQ(v.Status(), "zoom 32%  x 0.000 in  y 0.000 in  button -");
}

TEST(ScanHandler, WheelZoomsAboutThePointerAndHomeFits) {
  ScanView v(kPage, 960, 702);
  v.Handle(Event(ScanInput::kPointAt, {2400, 300}));
  // Noted before the wheel turns. The wheel event carries no position, so the zoom has to take its
  // fixed point from the pointer.
  const Point on_screen = v.view().ToWindow(v.pointer());
  ScanEvent wheel;
  wheel.kind = ScanInput::kWheel, wheel.steps = 3;
  v.Handle(wheel);
  EXPECT_NEAR(v.view().zoom(), 0.32 * 1.25 * 1.25 * 1.25, 1e-9);
  const Point again = v.view().ToWindow({2400, 300});
  EXPECT_NEAR(again.x, on_screen.x, 1e-6);
  EXPECT_NEAR(again.y, on_screen.y, 1e-6);
  EXPECT_NEAR(v.Puck().x, 8, 1e-9);  // zooming moves no puck
  v.Handle(Key(ScanKey::kHome));
  EXPECT_NEAR(v.view().zoom(), 0.32, 1e-9);
}

TEST(ScanHandler, RightDragAndArrowsPan) {
  ScanView v(kPage, 960, 702);
  v.Handle(Event(ScanInput::kMotion, {400, 300}));
  const Point held = v.pointer();
  // Where the page's corner lies before the drag; panning is measured by how far this corner moves
  // in the window.
  const Point page_at = v.view().ToWindow({0, 0});
  v.Handle(Event(ScanInput::kPanPress, {400, 300}));
  v.Handle(Event(ScanInput::kMotion, {460, 280}));
  v.Handle(Event(ScanInput::kPanRelease, {460, 280}));
  // The page followed the drag and the puck stayed on its point of the page.
  EXPECT_NEAR(v.view().ToWindow({0, 0}).x - page_at.x, 60, 1e-6);
  EXPECT_NEAR(v.view().ToWindow({0, 0}).y - page_at.y, -20, 1e-6);
  EXPECT_NEAR(v.pointer().x, held.x, 1e-9);
  // After the drag the mouse moves the puck again.
  v.Handle(Event(ScanInput::kMotion, {470, 280}));
  // The drag ended at 460 with the puck's point beneath it, so 10 more window pixels are 10 / 0.32
  // = 31.25 image pixels.
  EXPECT_NEAR(v.pointer().x - held.x, 10 / 0.32, 1e-6);
  // An arrow moves the page an eighth of the view under a mouse that stays put.
  const Point before = v.view().ToWindow({0, 0});
  const Point mouse = v.view().ToWindow(v.pointer());
  v.Handle(Key(ScanKey::kLeft));
  // The left arrow uncovers what lies to the left, so the page itself moves right, by 960 / 8 =
  // 120. The mouse has not moved, so the pointer now names another point of the page.
  EXPECT_NEAR(v.view().ToWindow({0, 0}).x - before.x, 120, 1e-6);
  EXPECT_NEAR(v.view().ToWindow(v.pointer()).x, mouse.x, 1e-6);
}

TEST(ScanHandler, TwoMarkedPointsLevelTheReportedPositions) {
  ScanView v(kPage, 960, 702);
  // A line 2 degrees up, marked with #1 after L: the marks send nothing.
  const double rise = std::tan(2 * std::numbers::pi / 180) * 2000;
  v.Handle(Key(ScanKey::kLevel));
  EXPECT_TRUE(v.marking());
  for (const Point p : {Point{500, 1000}, Point{2500, 1000 - rise}}) {
    v.Handle(Event(ScanInput::kPointAt, p));
    EXPECT_FALSE(v.Handle(Event(ScanInput::kPress, {}, 1)));
    // The release must be swallowed along with its press, the second mark's included, or the host
    // would get a button change that belongs to no click.
    EXPECT_FALSE(v.Handle(Event(ScanInput::kRelease, {}, 1)));
  }
  EXPECT_FALSE(v.marking());
  EXPECT_NEAR(v.levelling().angle_deg(), 2, 1e-9);
  v.Handle(Event(ScanInput::kPointAt, {500, 1000}));
  const double y0 = v.Puck().y;
  // Halfway along the marked line, about 35 pixels higher on the scan than the first mark;
  // levelled, both report the same height.
  v.Handle(Event(ScanInput::kPointAt, {1500, 1000 - rise / 2}));
  EXPECT_NEAR(v.Puck().y, y0, 1e-9);
  EXPECT_NE(v.Status().find("levelled 2.00 deg"), std::string::npos);
  // #1 is the puck's button again, and Backspace drops the turn.
  EXPECT_TRUE(v.Handle(Event(ScanInput::kPress, {}, 1)));
  EXPECT_TRUE(v.Handle(Event(ScanInput::kRelease, {}, 1)));
  v.Handle(Key(ScanKey::kClearLevel));
  // The pointer has not moved since the halfway point, so with the turn dropped the puck reads the
  // page's plain inches there.
  EXPECT_NEAR(v.Puck().y, kPage.Inches({1500, 1000 - rise / 2}).y, 1e-9);
  // Escape ends a marking begun.
  v.Handle(Key(ScanKey::kLevel));
  v.Handle(Event(ScanInput::kPress, {}, 1));
  v.Handle(Event(ScanInput::kRelease, {}, 1));
  v.Handle(Key(ScanKey::kEscape));
  EXPECT_FALSE(v.marking());
  // The single mark is forgotten too, so that a later marking does not pair it with a new point.
  EXPECT_TRUE(v.marks().empty());
  EXPECT_FALSE(v.levelling().on());
}

// SDL_Event is a union whose members all begin with the type, so setting it once serves the button
// fields as well; the rest stays zero.
SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button, e.button.x = x, e.button.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym, e.key.repeat = repeat;
  return e;
}

// A left or middle click gives a motion first and then the button, so that the puck is at the
// click before its button changes. The right button pans instead, and a key that is held down and
// repeating gives nothing.
TEST(ScanWindowEvents, ButtonsAndKeysMeanThePucksButtons) {
  struct Case {
    const char* name;
    SDL_Event e;
    std::vector<ScanInput> kinds;
    int button;
  };
  const std::vector<Case> cases = {
      {"left",
       MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
       {ScanInput::kMotion, ScanInput::kPress},
       1},
      {"middle up",
       MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 10, 20),
       {ScanInput::kMotion, ScanInput::kRelease},
       2},
      {"right",
       MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20),
       {ScanInput::kPanPress},
       0},
      {"key 4", KeyEvent(SDL_KEYDOWN, SDLK_4), {ScanInput::kPress}, 4},
      {"key 4 repeated", KeyEvent(SDL_KEYDOWN, SDLK_4, 1), {}, 0},
      {"key 2 up", KeyEvent(SDL_KEYUP, SDLK_KP_2), {ScanInput::kRelease}, 2},
      {"key 1", KeyEvent(SDL_KEYDOWN, SDLK_1), {ScanInput::kPress}, 1},
      {"key 3", KeyEvent(SDL_KEYDOWN, SDLK_3), {}, 0},
      {"home", KeyEvent(SDL_KEYDOWN, SDLK_HOME), {ScanInput::kKey}, 0},
  };
  for (const Case& k : cases) {
    const auto events = ScanEventsOf(k.e);
    // Stops the test on a wrong count, since the loop below indexes both lists by it.
    ASSERT_EQ(events.size(), k.kinds.size()) << k.name;
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].kind, k.kinds[i]) << k.name;
    // The button is on the last event, after any motion; events of kind kKey are left out because
    // they name a key.
    if (!events.empty() && events.back().kind != ScanInput::kKey) {
      EXPECT_EQ(events.back().button, k.button) << k.name;
    }
  }
  EXPECT_EQ(ScanEventsOf(KeyEvent(SDL_KEYDOWN, SDLK_l))[0].key, ScanKey::kLevel);
  EXPECT_NEAR(ScanEventsOf(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20))[0].at.y, 20,
              kEps);
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED, resize.window.data1 = 800;
  resize.window.data2 = 600;
  // The view gets the window's height less the status line's, so the page is not fitted beneath
  // it.
  EXPECT_EQ(ScanEventsOf(resize)[0].height, 600 - kStatusHeight);
}

TEST(ScanEventsFile, LinesAreEventsAndWaits) {
  const auto lines = ParseEvents(
      "# a corner\nmove 300 1200.5\nwait init\nwait 4\ndown 1\nup 4  # trailing\nkey level\n"
      "wheel -2\n\n");
  // The comment line and the blank one give no entry, but they still count as lines when an error
  // is reported.
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[0].event.kind, ScanInput::kPointAt);
  EXPECT_NEAR(lines[0].event.at.y, 1200.5, kEps);
  EXPECT_EQ(lines[1].kind, EventLine::Kind::kWaitInit);
  EXPECT_EQ(lines[2].kind, EventLine::Kind::kWaitRecords);
  EXPECT_EQ(lines[2].count, 4);
  EXPECT_EQ(lines[3].event.kind, ScanInput::kPress);
  EXPECT_EQ(lines[4].event.kind, ScanInput::kRelease);
  EXPECT_EQ(lines[4].event.button, 4);
  EXPECT_EQ(lines[5].event.key, ScanKey::kLevel);
  EXPECT_EQ(lines[6].event.steps, -2);
  // Too few or too many arguments, a button or key that does not exist, a count of zero or with
  // letters after it, and an unknown word are all refused.
  for (const char* bad : {"move 1\n", "down 3\n", "wait 0\n", "wait 2x\n", "key enter\n",
                          "jump 1 2\n", "move 1 2 3\n", "wait\n"}) {
    try {
      ParseEvents(std::string("move 1 1\n") + bad);
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      // rfind from position 0 matches only at the start, so the message must begin with the line's
      // number.
      EXPECT_EQ(std::string(e.what()).rfind("events line 2: ", 0), 0U) << e.what();
    }
  }
}

}  // namespace
}  // namespace vtablet
