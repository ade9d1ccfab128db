// SCRIBE: lines of text in a stroke font, placed over the drawing and appended to it.
#include <cmath>

#include "annotate/annotate.h"
#include "annotate/session.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// One visit to the text program: the session does the asking and placing, and the answers here
// become the defaults of the next text.
struct Scribe {
  explicit Scribe(platform::Machine& m, SharedBlock& b) : s(m, b) {}
  annotate::Session s;
  // The answers, kept for the next text of the visit.
  std::string height, angle = "0", font = "S", align = "L", pen;

  fonts::TextStyle Style() const {
    fonts::TextStyle t;
    t.height = rt::Val(height);
    t.angle = rt::Val(angle);
    // OneText lets only known letters through before it calls this, so the fallbacks matter just
    // to a caller that has not checked.
    t.face = fonts::FaceFromLetter(font.empty() ? 'S' : font[0]).value_or(fonts::Face::kSimplex);
    t.align = fonts::AlignFromLetter(align.empty() ? 'L' : align[0]).value_or(fonts::Align::kLeft);
    return t;
  }

  // One text: false when the user leaves.
  bool OneText() {
    Panel& p = s.panel;
    p.LineClear(3, 23, 67);
    p.PrintAt(3, 68, "TEXT?");
    p.PrintAt(24, 68, "(ESC) TO EXIT");
    const bool typed = p.AskOrEscape(25, 0, true);
    // Copied at once, because the AskValue calls below reuse ANSTEXT for their own answers.
    const std::string text = p.ANSTEXT;
    p.LineClear(24, 24, 67);
    p.PrintAt(25, 1, std::string(66, ' '));
    if (!typed || text.empty()) return false;
    p.PrintAt(3, 68, text.substr(0, 13));
    // One bad answer brings all five questions back with the current answers as defaults. Indexing
    // font[0] and align[0] is valid because both start non-empty and AskValue never stores an
    // empty answer.
    for (;;) {
      if (!s.AskValue(4, "HEIGHT", height) || !s.AskValue(6, "ANGLE", angle) ||
          !s.AskValue(8, "FONT S/D/C", font) || !s.AskValue(10, "ALIGN L/C/R", align) ||
          !s.AskValue(14, "PEN", pen))
        return false;
      if (rt::Val(height) > 0 && fonts::FaceFromLetter(font[0]) &&
          fonts::AlignFromLetter(align[0]) && annotate::Session::PenAnswer(pen))
        break;
      p.AlertTune();
    }
    p.PrintAt(16, 68, "RETURN:ACCEPT");
    p.PrintAt(17, 68, "BKSP: DROP");
    p.PrintAt(18, 68, "ESC:  EXIT");
    const fonts::TextStyle style = Style();
    // The same layout serves the preview and the stored strokes, so what is appended is what the
    // user accepted.
    auto strokes = [&](fonts::Point a) { return fonts::LayOutText(text, a, style); };
    const auto placed = s.Place(strokes, false);
    if (placed == annotate::Session::Placed::kEscape) return false;
    if (placed == annotate::Session::Placed::kAccepted) s.Store(strokes(s.at), rt::Val(pen));
    return true;
  }
};

}  // namespace

int RunScribe(platform::Machine& m, SharedBlock& b) {
  Scribe w(m, b);
  // A fortieth of the window height: limits 7.5 units apart give 0.1875.
  w.height = w.s.FrameShare(40);
  w.pen = w.s.PenAtEnd();
  w.s.Show("   TEXT", true);
  while (w.OneText()) {
  }
  w.s.HandBack(6, 0);
}

}  // namespace ds
