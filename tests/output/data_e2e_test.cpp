// The file commands of the I/O and MISC menus, run headless through MAIN: READ, WRITE,
// FREEZE and RESTORE, END PGM with its final drawing, and the internal error's scratch save.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunMain;
using test::RunResult;

// Runs the whole program through MAIN with a scripted list of keys and checks what it left behind.
// Resumed and ThreePoints build the state a run starts from, RunMain plays the keys after an
// optional step that prepares the data folder, and each snap in the script stores a named screen
// and state block for the checks. A start value of 2 opens the I/O menu and 6 the MISC menu.
// Entries in the extra argument replace the defaults of the same name, and a snap must be known to
// exist before its contents are read.
json Resumed(double resumesel, json more = json::object()) {
  json j = {{"FRAMEW", 10}, {"FRAMEH", 7.5}};
  j.update(more);
  return test::ResumedBlock(resumesel, j);
}

// The points are (1, 4), (2, 5) and (3, 6). The lists count from 1, so entry 0 is only a filler.
json ThreePoints(double resumesel, json more = json::object()) {
  json j = {{"M", 3}, {"X", {0, 1, 2, 3}}, {"Y", {0, 4, 5, 6}}};
  j.update(more);
  return Resumed(resumesel, j);
}

// Binary mode keeps the CR LF pairs as given, and the temporary stream closes at the end of the
// statement, so the file is complete before the program starts.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// awk reads the file as CR LF text: the point lines before the end line, the sum of their x.
std::string AwkSummary(const fs::path& file) {
  // NR counts all records, including the end line and what follows it. The record separator has
  // two characters, which needs an awk that accepts more than one.
  const std::string cmd =
      "awk -F, 'BEGIN{RS=\"\\r\\n\"} $0==\"END,END\"{e=1;next} !e{n++;s+=$1} "
      "END{printf \"%d %g %d\", n, s, NR}' '" +
      file.string() + "'";
  // The deleter closes the pipe on each way out of the function, and is not called when popen
  // returned null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  if (!pipe) return "no awk";
  std::array<char, 256> buf{};
  std::string out;
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe.get()) != nullptr)
    out += buf.data();
  return out;
}

TEST(FileCommands, IoReadReplacesTheDrawingAndARefusalShowsTheMenuAgain) {
  const auto prepare = [](const fs::path& data) {
    Put(data / "DWG.DAT", " 1, 2\r\n 3, 4\r\nEND,END\r\n 0  20  -2  8 \r\n 16  11 \r\n");
  };
  // The first R is answered N at the confirmation. The second is confirmed with Y, declines the
  // append with N, passes the mount prompt with x and then names the file.
  const RunResult r = RunMain(ThreePoints(2),
                              "key R\ntype N\nkey Enter\nsnap refused\n"
                              "key R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey x\n"
                              "type DWG\nkey Enter\nsnap read\n",
                              prepare);
  ASSERT_TRUE(r.Has("refused") && r.Has("read")) << r.stderr_text;
  // The menu comes back with its items over the question.
  EXPECT_EQ(r.At("refused", 5, 69, 12), " R = READ   ");
  EXPECT_EQ(r.At("refused", 1, 68, 11), "MENU4 (I/O)");
  EXPECT_EQ(r.Block("refused")["M"], 3);
  const json b = r.Block("read");
  EXPECT_EQ(b["M"], 2);
  EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 3.0f);
  EXPECT_FLOAT_EQ(b["XMAX"].get<float>(), 20.0f);
  EXPECT_FLOAT_EQ(b["FRAMEW"].get<float>(), 16.0f);
  EXPECT_EQ(r.At("read", 1, 68, 11), "MENU4 (I/O)");
}

TEST(FileCommands, IoReadWarnsOfTheLayersBeforeItsQuestion) {
  struct Case {
    std::string layername;
    bool warned;
  };
  // The five lines stand on rows 19 to 23 from column 67.
  const std::array<std::string, 5> warning{" WARNING:     ", " Reading data ", " (w/o append) ",
                                           " turns layers ", " off.       "};
  for (const Case& c : {Case{"LAYER1", true}, Case{"", false}}) {
    SCOPED_TRACE("LAYERNAME '" + c.layername + "'");
    const RunResult r = RunMain(ThreePoints(2, {{"LAYERNAME", c.layername}}),
                                "key R\nsnap asked\ntype N\nkey Enter\n");
    ASSERT_TRUE(r.Has("asked")) << r.stderr_text;
    EXPECT_EQ(r.At("asked", 5, 69, 12), " SURE?      ");
    for (int k = 0; k < 5; ++k) {
      const std::string& line = warning[static_cast<std::size_t>(k)];
      const std::string shown = r.At("asked", 19 + k, 67, static_cast<int>(line.size()));
      if (c.warned)
        EXPECT_EQ(shown, line);
      else
        EXPECT_NE(shown, line);
    }
    // The beep comes before the confirmation's two tones.
    const std::vector<std::string> tones = r.Tones("asked");
    ASSERT_GE(tones.size(), 2u);
    // Counted from the end, the last two tones belong to the confirmation, so a warning beep is
    // the third from last. Without a warning there may be no such tone, or an unrelated one.
    const std::string before = tones.size() >= 3 ? tones[tones.size() - 3] : "";
    EXPECT_EQ(before.find(" 800 ") != std::string::npos, c.warned) << before;
    EXPECT_NE(tones[tones.size() - 2].find(" 700 "), std::string::npos);
  }
}

TEST(FileCommands, IoReadOfAMissingFileKeepsTheDrawing) {
  // The folder needs some file in it, or the read would end before the name is asked.
  const auto prepare = [](const fs::path& data) { Put(data / "OTHER.DAT", "END,END\r\n"); };
  const RunResult r = RunMain(ThreePoints(2),
                              "key R\ntype Y\nkey Enter\ntype Y\nkey Enter\nkey x\n"
                              "type NOPE\nkey Enter\nsnap s\n",
                              prepare);
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  // The append was accepted, so a break had been added as point 4; M at 3 shows it was taken back.
  EXPECT_EQ(r.Block("s")["M"], 3);
  EXPECT_EQ(r.At("s", 1, 68, 11), "MENU4 (I/O)");
}

// A file READ cannot take is the file's fault, not the program's: the message names the
// file, the line and what is wrong and waits for a key; the drawing stays as it was and the
// I/O menu comes back. Never the internal-error panel.
TEST(FileCommands, IoReadOfABadFileNamesTheFileAndTheLine) {
  struct Case {
    std::string name, text, place, what;
  };
  // Empty lines carry the fault past the reader's first 64 KiB.
  std::string late = " 1, 1\r\n";
  for (int i = 0; i < 40000; ++i) late += "\r\n";
  late += " 2, -1E+39\r\nEND,END\r\n 0  20  -2  8 \r\n";
  const std::vector<Case> cases = {
      {"BIG", " 1, 2\r\n 1e39, 1\r\nEND,END\r\n 0  20  -2  8 \r\n", "FILE BIG.DAT LINE 2",
       "NUMBER TOO LARGE"},
      {"LATE", late, "FILE LATE.DAT LINE 40002", "NUMBER TOO LARGE"},
      {"LIMITS", " 1, 2\r\nEND,END\r\n 0  1E39  -2  8 \r\n", "FILE LIMITS.DAT LINE 3",
       "NUMBER TOO LARGE"},
      {"BLANK", "  \r\n\r\n   \r\n", "FILE BLANK.DAT", "NO DATA IN THE FILE"},
      {"CUT", " 1, 2\r\n\r\nEND,END\r\n", "FILE CUT.DAT LINE 3",
       "NO LIMITS LINE AFTER THE END LINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r =
        RunMain(ThreePoints(2),
                "key R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey x\ntype " + c.name +
                    "\nkey Enter\nsnap msg\nkey Enter\nsnap s\n",
                [&](const fs::path& data) { Put(data / (c.name + ".DAT"), c.text); });
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    // Padding to 59 characters covers columns 22 to 80, so leftovers of an earlier screen to the
    // right of the message would fail the check.
    EXPECT_EQ(r.At("msg", 11, 22), c.place + std::string(59 - c.place.size(), ' '));
    EXPECT_EQ(r.At("msg", 13, 22, static_cast<int>(c.what.size())), c.what);
    EXPECT_EQ(r.At("msg", 16, 27, 24), "PRESS RETURN TO CONTINUE");
    EXPECT_EQ(r.Heard("msg", "L6MSO0A+P10L2C+"), 1);
    for (const std::string snap : {"msg", "s"})
      EXPECT_NE(r.At(snap, 2, 67, 10), "  INTERNAL") << snap;
    EXPECT_EQ(r.At("s", 1, 68, 11), "MENU4 (I/O)");
    const json b = r.Block("s");
    // Most of these files hold a good point before the fault, and the append was declined, so a
    // read that stored points as it went would have overwritten the drawing.
    EXPECT_EQ(b["M"], 3);
    EXPECT_FLOAT_EQ(b["X"][3].get<float>(), 3.0f);
    EXPECT_FLOAT_EQ(b["XMAX"].get<float>(), 10.0f);
    EXPECT_FLOAT_EQ(b["FRAMEW"].get<float>(), 10.0f);
  }
}

TEST(FileCommands, IoWriteWritesTheRangeAndRestoresTheGrid) {
  const RunResult r = RunMain(ThreePoints(2, {{"GRIDON", 1}}),
                              "key W\ntype Y\nkey Enter\nkey x\ntype OUT\nkey Enter\n"
                              "type N\nkey Enter\ntype 2\nkey Enter\ntype 3\nkey Enter\n"
                              "type N\nkey Enter\ntype N\nkey Enter\nsnap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  // Points 2 and 3 have x values summing to 5. Two point lines, the end line, the limits and the
  // frame make 5 records.
  EXPECT_EQ(AwkSummary(r.data / "OUT.DAT"), "2 5 5");
  EXPECT_EQ(r.Block("s")["GRIDON"], 1);
}

TEST(FileCommands, FreezeThenRestoreStepsBackAndWraps) {
  const auto prepare = [](const fs::path& data) {
    // Snapshot 1 starts at x = 10 and snapshot 2 at x = 20, so the first x tells which one was
    // restored.
    for (int n = 1; n <= 2; ++n)
      Put(data / ("FREEZE" + std::to_string(n) + ".DAT"),
          " " + std::to_string(10 * n) + ", 1\r\nEND,END\r\n 0  10  0  7.5 \r\n");
  };
  std::string keys = "key F\nsnap frozen\n";
  for (int k = 1; k <= 4; ++k)
    keys += "key R\ntype Y\nkey Enter\nsnap r" + std::to_string(k) + "\n";
  const RunResult r =
      RunMain(ThreePoints(6, {{"FRZTOP", 2}, {"FRZNO", 2}, {"FRZPTS", 1}}), keys, prepare);
  ASSERT_TRUE(r.Has("r4")) << r.stderr_text;
  EXPECT_EQ(r.Block("frozen")["FRZTOP"], 3);
  EXPECT_EQ(r.Block("frozen")["SAVEFILE"], "FREEZE3.DAT");
  // Three points, x sum 6, and 5 records: a snapshot ends with its limits and has no frame line.
  EXPECT_EQ(AwkSummary(r.data / "FREEZE3.DAT"), "3 6 5");
  // Restores go 3, 2, 1 and then wrap to 3. The new snapshot 3 holds the running drawing, whose
  // first x is 1.
  const std::array<float, 4> first_x{1, 20, 10, 1};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(r.Block("r" + std::to_string(k))["X"][1].get<float>(),
                    first_x[static_cast<std::size_t>(k - 1)]);
  }
  // FRZNO is the snapshot the next restore would take: after the wrapped read of 3 it is 2.
  EXPECT_EQ(r.Block("r4")["FRZNO"], 2);
}

TEST(FileCommands, EndProgramSavesTheFinalDrawingOnYes) {
  struct Case {
    std::string answer;
    bool saved;
  };
  for (const Case& c : {Case{"Y", true}, Case{"N", false}}) {
    SCOPED_TRACE(c.answer);
    // The first Y confirms leaving the program, and the second answer decides whether the drawing
    // is saved.
    const RunResult r =
        RunMain(ThreePoints(6), "key E\ntype Y\nkey Enter\ntype " + c.answer + "\nkey Enter\n");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    // The script has no snap of this name; the run itself supplies the closing screen.
    ASSERT_TRUE(r.Has("final"));
    EXPECT_EQ(r.At("final", 12, 30, 15), "A L L   D O N E");
    EXPECT_EQ(fs::exists(r.data / "FINALDWG.DAT"), c.saved);
    if (c.saved) {
      EXPECT_EQ(AwkSummary(r.data / "FINALDWG.DAT"), "3 6 5");
    }
  }
}

TEST(FileCommands, InternalErrorWithAFailedSaveKeepsTheDrawingInMemory) {
  // A folder where the scratch file would go: the save fails, and the old contents of
  // the disk must not replace the drawing on Enter.
  const auto prepare = [](const fs::path& data) { fs::create_directory(data / "SCRATCH.DAT"); };
  // DS_TEST_FAULT makes the S command of the MISC menu fail, which raises the internal error.
  // Enter then leaves the panel, and the program goes on in the DRAW menu.
  const RunResult r = RunMain(ThreePoints(6), "key S\nsnap err\nkey Enter\nsnap after\n", prepare,
                              {{"DS_TEST_FAULT", "MISC:S"}});
  ASSERT_TRUE(r.Has("after")) << r.stderr_text;
  EXPECT_EQ(r.At("err", 2, 67, 10), "  INTERNAL");
  EXPECT_EQ(r.At("after", 1, 68, 12), "MENU1 (DRAW)");
  // Both the count and the last point are checked, since a drawing replaced from disk could still
  // have three points.
  EXPECT_EQ(r.Block("after")["M"], 3);
  EXPECT_FLOAT_EQ(r.Block("after")["Y"][3].get<float>(), 6.0f);
}

}  // namespace
}  // namespace ds
