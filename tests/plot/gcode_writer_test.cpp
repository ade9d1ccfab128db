// The G-code writer and GRBL's streaming accounting: where plot points land on the bed,
// the lines a job becomes, the device profile's keys, and the receive buffer's count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gcode.h"
#include "grbl_stream.h"

namespace {

using gcode::Corner;
using gcode::Point;

TEST(GcodeWriter, PlotPointsLandOnTheBedByOriginCornerAndDirection) {
  // 1016 units an inch: the point is 25.4 mm right and 50.8 mm up from the plot's 0,0,
  // which lies 10 mm right and 5 mm up from the lower left corner of a 300 x 200 bed.
  struct Case {
    Corner origin;
    int xd, yd;
    double x, y;
  } cases[] = {
      {Corner::kLowerLeft, 1, 1, 35.4, 55.8},   {Corner::kLowerRight, 1, 1, 264.6, 55.8},
      {Corner::kUpperLeft, 1, 1, 35.4, 144.2},  {Corner::kUpperRight, -1, -1, -264.6, -144.2},
      {Corner::kLowerLeft, -1, 1, -35.4, 55.8}, {Corner::kUpperLeft, 1, -1, 35.4, -144.2},
  };
  // Measured from the lower left, the point is at 25.4 + 10 = 35.4 and 50.8 + 5 = 55.8 mm. A right
  // or upper origin measures from the opposite edge, giving 300 - 35.4 = 264.6 and 200 - 55.8 =
  // 144.2. A direction of -1 then only turns the sign.
  for (const Case& c : cases) {
    gcode::Profile p;
    p.bed_width = 300, p.bed_height = 200;
    p.offset_x = 10, p.offset_y = 5;
    p.origin = c.origin;
    p.x_direction = c.xd, p.y_direction = c.yd;
    const Point m = gcode::MachinePoint({1016, 2032}, p, 1016);
    EXPECT_NEAR(m.x, c.x, 1e-9) << static_cast<int>(c.origin) << " " << c.xd;
    EXPECT_NEAR(m.y, c.y, 1e-9) << static_cast<int>(c.origin) << " " << c.yd;
  }
}

TEST(GcodeWriter, AJobIsItsMovesWithThePenCommandsDwellsAndSpeeds) {
  gcode::Profile p;
  p.pen_up = "G0 Z4";
  p.pen_down = "G0 Z0";
  p.dwell = 0.25;
  p.pause_for_pen = true;
  p.draw_speed = 1200;
  p.travel_speed = 4800;
  // Pen 1 draws an L; pen 2 starts where it ended (no travel) and then a dot elsewhere.
  const std::vector<gcode::Stroke> job = {{1, {{0, 0}, {400, 0}, {400, 300}}},
                                          {2, {{400, 300}, {0, 300}}},
                                          {2, {{800, 800}, {800, 800}}}};
  // At 400 units an inch, 400 units become 25.4 mm, 300 become 19.05 and 800 become 50.8.
  const std::vector<gcode::Line> lines = gcode::Lines(job, p, 400);  // 400 units an inch
  // After the units and absolute mode the pen is lifted, since its state is not known at the
  // start; for the same reason the first stroke gets a travel move even though it begins at 0,0.
  // Each pen command is followed by the dwell. F appears only when the speed changes, so pen 2's
  // first line has none: 1200 is still in force. M0 waits for the change to pen 2 but not for pen
  // 1. The dot keeps its zero-length G1 between pen down and pen up.
  const std::vector<std::string> want = {"G21",
                                         "G90",
                                         "G0 Z4",
                                         "G4 P0.250",
                                         "(pen 1)",
                                         "G1 X0.000 Y0.000 F4800",
                                         "G0 Z0",
                                         "G4 P0.250",
                                         "G1 X25.400 Y0.000 F1200",
                                         "G1 X25.400 Y19.050",
                                         "G0 Z4",
                                         "G4 P0.250",
                                         "(pen 2)",
                                         "M0",
                                         "G0 Z0",
                                         "G4 P0.250",
                                         "G1 X0.000 Y19.050",
                                         "G0 Z4",
                                         "G4 P0.250",
                                         "G1 X50.800 Y50.800 F4800",
                                         "G0 Z0",
                                         "G4 P0.250",
                                         "G1 X50.800 Y50.800 F1200",
                                         "G0 Z4",
                                         "G4 P0.250"};
  std::vector<std::string> got;
  double down = 0;
  for (const gcode::Line& l : lines) {
    got.push_back(l.text);
    down += l.down_mm;
  }
  EXPECT_EQ(got, want);
  EXPECT_NEAR(down, 25.4 + 19.05 + 25.4, 1e-9);
  // The last line ends with a newline too.
  EXPECT_EQ(gcode::Text({{"G21", 0}, {"M5", 0}}), "G21\nM5\n");
}

TEST(GcodeWriter, APlotThatLeavesTheBedIsRefused) {
  gcode::Profile p;
  p.bed_width = 100, p.bed_height = 50;
  // 1000 units an inch: 3937 units are 99.9998 mm, inside; 3938 are 100.025 mm.
  const Point inside[] = {{0, 0}, {3937, 1968}};
  // NaN needs its own case: comparisons such as x < 0 or x > width are both false for it, so a
  // check written that way would let it pass.
  const Point outside[] = {{-1, 0}, {0, -1}, {3938, 0}, {0, 1969}, {std::nan(""), 0}};
  for (const Point& q : inside)
    EXPECT_NO_THROW(gcode::Lines({{1, {{0, 0}, q}}}, p, 1000)) << q.x << "," << q.y;
  // The stroke starts at 0,0, which the loop above accepts, so only its second point can cause the
  // refusal.
  for (const Point& q : outside)
    EXPECT_THROW(gcode::Lines({{1, {{0, 0}, q}}}, p, 1000), gcode::GcodeError) << q.x << "," << q.y;
}

TEST(GcodeWriter, StrokesThatMeetWithOnePenBecomeOnePolyline) {
  const std::vector<vplot::Stroke> strokes = {{1, 0, 0, 10, 0},   {1, 10, 0, 10, 10},  // joined
                                              {2, 10, 10, 0, 10},  // another pen
                                              {2, 5, 5, 6, 6},     // a gap
                                              {0, 6, 6, 7, 7},     // no pen held: not drawn
                                              {2, 6, 6, 8, 8}};
  // Strokes join when the pen is the same and one starts where the last drawn one ended. Pen 2's
  // stroke at 10,10 touches the end of pen 1's line but starts a new polyline. The pen 0 stroke is
  // skipped without breaking the line around it: 5,5 to 6,6 and 6,6 to 8,8 still become three
  // points.
  const std::vector<gcode::Stroke> lines = gcode::Polylines(strokes);
  // The checks below index into the result, so a wrong count has to stop the test here.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].pen, 1);
  EXPECT_EQ(lines[0].points.size(), 3u);
  EXPECT_EQ(lines[1].pen, 2);
  EXPECT_EQ(lines[1].points.size(), 2u);
  EXPECT_EQ(lines[2].points.size(), 3u);
  EXPECT_EQ(lines[2].points.back().x, 8);
}

TEST(GcodeProfile, EveryKeyIsReadAndAMistakeIsNamed) {
  // The second argument is the name that errors give the profile, as the last bad case below shows
  // with "device profile test:".
  const gcode::Profile p = gcode::ParseProfile(R"([bed]
width = 420
height = 297.5
origin = "upper-right"
x_direction = -1
y_direction = 1
[plot]
offset_x = 12.5
offset_y = -3
[pen]
up = "M3 S90"
down = "M3 S30"
dwell = 0.3
pause_for_pen = true
[speed]
draw = 1500
travel = 8000
[grbl]
port = "/dev/ttyUSB0"
baud = 230400
rx_buffer = 256
)",
                                               "test");
  EXPECT_EQ(p.bed_width, 420);
  EXPECT_EQ(p.bed_height, 297.5);
  EXPECT_EQ(p.origin, Corner::kUpperRight);
  EXPECT_EQ(p.x_direction, -1);
  EXPECT_EQ(p.y_direction, 1);
  EXPECT_EQ(p.offset_x, 12.5);
  EXPECT_EQ(p.offset_y, -3);
  EXPECT_EQ(p.pen_up, "M3 S90");
  EXPECT_EQ(p.pen_down, "M3 S30");
  EXPECT_EQ(p.dwell, 0.3);
  EXPECT_TRUE(p.pause_for_pen);
  EXPECT_EQ(p.draw_speed, 1500);
  EXPECT_EQ(p.travel_speed, 8000);
  EXPECT_EQ(p.port, "/dev/ttyUSB0");
  EXPECT_EQ(p.baud, 230400);
  EXPECT_EQ(p.rx_buffer, 256);

  // Each message is only the part that must appear in the error, usually the section and key
  // followed by the complaint. In the pen.up case the doubled backslash leaves \n for the TOML
  // parser, so the line end arises inside the value; written out, it would split one pen command
  // into two lines.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"[bed]\nwidht = 3\n", "bed.widht: unknown key"},
      {"[beds]\n", "beds: unknown section"},
      {"[bed]\norigin = \"middle\"\n", "bed.origin: \"middle\" is none of"},
      {"[bed]\nx_direction = 0\n", "bed.x_direction: wants 1 or -1"},
      {"[bed]\nwidth = \"wide\"\n", "bed.width: wants a number"},
      {"[bed]\nwidth = 0\n", "bed.width: is outside"},
      {"[pen]\nup = \"M5\\nG0 X0\"\n", "pen.up: holds a line end"},
      {"[pen]\ndown = \"\"\n", "pen.down: wants a G-code command"},
      {"[pen]\npause_for_pen = 1\n", "pen.pause_for_pen: wants true or false"},
      {"[grbl]\nbaud = 9600.5\n", "grbl.baud: wants a whole number"},
      {"[grbl]\nbaud = 250000\n", "grbl.baud: is none of"},
      {"[speed\n", "device profile test:"},
  };
  for (const Bad& b : bad) {
    try {
      gcode::ParseProfile(b.text, "test");
      // Reached only when the bad profile was accepted. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << b.text;
    } catch (const gcode::GcodeError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

TEST(GrblStream, LinesGoOnlyWhileTheyFitTheReceiveBuffer) {
  // GRBL's 128-byte ring holds 127; each line counts with its newline.
  gcode::Streamer s(128);
  // With the newline these count 51, 25 and 26 bytes.
  const std::string fifty(50, 'G'), twenty_four(24, 'G'), twenty_five(25, 'G');
  EXPECT_TRUE(s.Fits(fifty));
  s.Sent(fifty);
  s.Sent(fifty);
  EXPECT_EQ(s.unanswered_bytes(), 102u);
  EXPECT_TRUE(s.Fits(twenty_four));   // 102 + 25 = 127
  EXPECT_FALSE(s.Fits(twenty_five));  // 102 + 26 = 128: one too many
  // Answers carry no line number, so each one is credited to the oldest line still waiting.
  EXPECT_TRUE(s.Answered());          // the oldest line's 51 bytes are free again
  EXPECT_EQ(s.unanswered_bytes(), 51u);
  EXPECT_TRUE(s.Fits(twenty_five));
  // Forgets the lines still waiting, so an answer that comes afterwards finds nothing to free.
  s.Reset();
  EXPECT_EQ(s.unanswered_lines(), 0u);
  EXPECT_FALSE(s.Answered());  // an answer with nothing waiting frees nothing
  // A line longer than the whole buffer still goes, alone.
  const std::string long_line(200, 'G');
  // It counts 201 bytes and could never fit; refusing it would stall the job for good. It is let
  // through because nothing is waiting.
  EXPECT_TRUE(s.Fits(long_line));
  s.Sent(long_line);
  // Even these three bytes must wait until the long line is answered.
  EXPECT_FALSE(s.Fits("G1"));
}

TEST(GrblStream, AnswersAreReadAndPutIntoWords) {
  // The code is the number after "error:" or "ALARM:", -1 when it cannot be read, and 0 for
  // replies without one. The state is the text from "<" to the first "|" or ",", which covers both
  // status layouts and keeps the ":0" of "Hold:0". "okay" shows that "ok" must be the whole line,
  // not just its beginning.
  struct Case {
    const char* line;
    gcode::ReplyKind kind;
    int code;
    const char* state;
  } cases[] = {
      {"ok", gcode::ReplyKind::kOk, 0, ""},
      {"error:9", gcode::ReplyKind::kError, 9, ""},
      {"error:x", gcode::ReplyKind::kError, -1, ""},
      {"ALARM:1", gcode::ReplyKind::kAlarm, 1, ""},
      {"Grbl 1.1h ['$' for help]", gcode::ReplyKind::kWelcome, 0, ""},
      {"<Run|MPos:1.000,2.000,0.000|FS:500,0>", gcode::ReplyKind::kStatus, 0, "Run"},
      {"<Hold:0|MPos:1.000,2.000,0.000|FS:0,0>", gcode::ReplyKind::kStatus, 0, "Hold:0"},
      {"<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000>", gcode::ReplyKind::kStatus, 0,
       "Idle"},
      {"[MSG:'$H'|'$X' to unlock]", gcode::ReplyKind::kMessage, 0, ""},
      {"okay", gcode::ReplyKind::kOther, 0, ""},
  };
  for (const Case& c : cases) {
    const gcode::Reply r = gcode::ReadReply(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.code, c.code) << c.line;
    EXPECT_EQ(r.state, c.state) << c.line;
  }
  EXPECT_EQ(gcode::ErrorWords(22), "no feed rate set");
  EXPECT_EQ(gcode::AlarmWords(2),
            "a move beyond the machine's travel (soft limit); the position is kept");
  // An unknown code still gives a readable sentence instead of an empty text.
  EXPECT_EQ(gcode::ErrorWords(99), "a code this bridge does not know");
}

}  // namespace
