/*
 * Tests the reading of tune text into notes and the speaker that plays them. ParseTune gives each
 * note a frequency and its sounding and silent seconds, and the speaker tests then follow sounds
 * and tunes to two places: the audio sink, here one that records what it is given, and a log that
 * measures time in ticks.
 */
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace ds::platform {
namespace {

TEST(ParseTune, AlertTune) {
  // At the default T120 a whole note lasts 2 s. L6 is 1/3 s, which MS splits 3/4 to 1/4 into 0.25
  // and 1/12; P10 is 0.2 s; L2 is 1 s, split into 0.75 and 0.25. Together that makes 1.5333 s.
  const std::vector<Note> notes = ParseTune("L6MSO0A+P10L2C+");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NEAR(notes[0].freq_hz, 116.54, 0.005);
  EXPECT_NEAR(notes[0].sound_s, 0.25, 1e-9);
  EXPECT_NEAR(notes[0].silent_s, 1.0 / 12, 1e-9);
  EXPECT_EQ(notes[1].freq_hz, 0);
  // For a rest just the sum is checked, so its split between sound and silence is left open.
  EXPECT_NEAR(notes[1].sound_s + notes[1].silent_s, 0.2, 1e-9);
  EXPECT_NEAR(notes[2].freq_hz, 69.30, 0.005);
  EXPECT_NEAR(notes[2].sound_s, 0.75, 1e-9);
  EXPECT_NEAR(notes[2].silent_s, 0.25, 1e-9);
  EXPECT_NEAR(TuneSeconds(notes), 1.5333333, 1e-6);
}

TEST(ParseTune, OneNoteTunes) {
  struct Case {
    const char* mml;
    double freq_hz;
    double sound_s;
    double silent_s;
  };
  // A whole note lasts 240/T seconds, so T60 with L4 gives 1 s. Each dot multiplies by 1.5: two
  // dots turn 0.5 s into 1.125 s. N34 lies 33 semitones above N1, 65.41 Hz, which is 440 Hz.
  const Case cases[] = {
      {"O2A", 440.0, 0.4375, 0.0625},  // defaults T120 L4 MN: 7/8 of 0.5 s
      {"a", 1760.0, 0.4375, 0.0625},   // lower case, default octave 4
      {"O2C", 261.626, 0.4375, 0.0625},
      {"O1B#", 261.626, 0.4375, 0.0625},  // B sharp is the next octave's C
      {"O2D-", 277.183, 0.4375, 0.0625},
      {"MLO2A8", 440.0, 0.25, 0.0},       // length after the note
      {"MSO2A.", 440.0, 0.5625, 0.1875},  // dot: 1.5 times
      {"MLO2A..", 440.0, 1.125, 0.0},
      {"T60MLO2A", 440.0, 1.0, 0.0},
      {"L1MLO2A", 440.0, 2.0, 0.0},
      {"O2>A", 880.0, 0.4375, 0.0625},
      {"O2<A", 220.0, 0.4375, 0.0625},
      {"O0<A", 110.0, 0.4375, 0.0625},    // octave stays at 0
      {"O6>C", 4186.01, 0.4375, 0.0625},  // and at 6
      {"N34", 440.0, 0.4375, 0.0625},     // N counts from C of octave 0 as 1
      {"ML N1", 65.4064, 0.5, 0.0},       // blanks are skipped
  };
  for (const Case& c : cases) {
    const std::vector<Note> notes = ParseTune(c.mml);
    // Stops the test on a wrong count, since notes[0] need not exist then.
    ASSERT_EQ(notes.size(), 1u) << c.mml;
    EXPECT_NEAR(notes[0].freq_hz, c.freq_hz, 0.01) << c.mml;
    EXPECT_NEAR(notes[0].sound_s, c.sound_s, 1e-9) << c.mml;
    EXPECT_NEAR(notes[0].silent_s, c.silent_s, 1e-9) << c.mml;
  }
}

TEST(ParseTune, RestsAndModes) {
  EXPECT_NEAR(TuneSeconds(ParseTune("P4")), 0.5, 1e-9);
  EXPECT_NEAR(TuneSeconds(ParseTune("P4.")), 0.75, 1e-9);
  EXPECT_NEAR(TuneSeconds(ParseTune("N0")), 0.5, 1e-9);
  EXPECT_TRUE(ParseTune("").empty());
  // Starts as true so that MF has to clear it; in "MBMF" the later mode wins.
  bool background = true;
  ParseTune("MFC", &background);
  EXPECT_FALSE(background);
  ParseTune("MBC", &background);
  EXPECT_TRUE(background);
  ParseTune("MBMFC", &background);
  EXPECT_FALSE(background);
}

TEST(ParseTune, BadTextIsError5) {
  // The numbers lie just past the limits, as T31 and T256 do; C65 shows that a length after a note
  // is limited like L. Others lack a number or use an unknown letter.
  for (const char* mml : {"H", "T31", "T256", "L0", "L65", "O7", "N85", "P", "P0", "MX", "M", "C65",
                          "T", "X", "A=", "O"}) {
    try {
      ParseTune(mml);
      ADD_FAILURE() << mml;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), 5) << mml;
    }
  }
}

class RecordingSink : public AudioSink {
 public:
  // One entry per call, so queued.size() counts calls and not notes.
  void Queue(const std::vector<Note>& notes) override { queued.push_back(notes); }
  std::vector<std::vector<Note>> queued;
};

TEST(Speaker, SoundChecksItsFrequencyAndLogsEveryTone) {
  RecordingSink sink;
  Speaker s(&sink);
  s.Sound(680, 2, 10);
  s.Sound(70, 0, 12);  // length 0: logged, but nothing sounds
  s.Sound(37, 1, 13);
  s.Sound(32767, 1, 14);
  // The neighbours of 37 and 32767, which were accepted above, so both limits are inclusive.
  for (double f : {36.0, 32768.0, -1.0, 0.0}) {
    EXPECT_THROW(s.Sound(f, 1, 15), RunError) << f;
  }
  EXPECT_THROW(s.Sound(440, -1, 15), RunError);
  // Four accepted sounds are logged and the refused ones are not; the sink got three, without the
  // one of length 0.
  ASSERT_EQ(s.log().size(), 4u);
  EXPECT_EQ(s.log()[0].at_ticks, 10u);
  EXPECT_EQ(s.log()[0].what, "680");
  EXPECT_EQ(s.log()[0].len_ticks, 2);
  EXPECT_EQ(s.log()[1].len_ticks, 0);
  ASSERT_EQ(sink.queued.size(), 3u);
  EXPECT_NEAR(sink.queued[0][0].sound_s, 2 / kTicksPerSecond, 1e-12);
}

TEST(Speaker, PlayLogsTheTuneWithItsLengthInTicks) {
  RecordingSink sink;
  Speaker s(&sink);
  s.Play("L6MSO0A+P10L2C+", 40);
  ASSERT_EQ(s.log().size(), 1u);
  EXPECT_EQ(s.log()[0].what, "L6MSO0A+P10L2C+");
  EXPECT_NEAR(s.log()[0].len_ticks, 1.5333333 * kTicksPerSecond, 1e-4);
  ASSERT_EQ(sink.queued.size(), 1u);
  EXPECT_EQ(sink.queued[0].size(), 3u);
  EXPECT_THROW(s.Play("Q", 41), RunError);
  // The refused tune left no entry in the log.
  EXPECT_EQ(s.log().size(), 1u);
}

TEST(Speaker, FrequencyText) {
  EXPECT_EQ(Speaker::FrequencyText(680), "680");
  // A large whole number must come out without an exponent or decimals.
  EXPECT_EQ(Speaker::FrequencyText(11360), "11360");
  EXPECT_EQ(Speaker::FrequencyText(440.5), "440.5");
}

}  // namespace
}  // namespace ds::platform
