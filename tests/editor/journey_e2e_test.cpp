// A new user's session from BENDER's cold start, run headless: drawing in the DRAW menu,
// the pen selection row, a data file written, the system started again and the file read
// back, and the drawing plotted to the printer port with the default HPGL profile.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::HeadlessRun;
using test::RunOptions;
using test::RunResult;

RunResult ColdStart(const std::string& keys, std::function<void(const fs::path&)> prepare = {}) {
  RunOptions o;
  o.program = "BENDER";
  o.keys = keys;
  o.prepare = std::move(prepare);
  return HeadlessRun(o);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// From the cursor's start at (5, 3.75), STEP .25: a polyline of four vertices, two
// isolated points and a box; nothing but whole and quarter units, so the file texts are
// exact.
const std::string kDrawing =
    "key L\nkey Right x8\nkey L\nkey Up x6\nkey L\nkey Left x4\nkey L\n"
    "key Down x10\nkey P\nkey Right x3\nkey P\n"
    "key Right x4\nkey B\nkey Right x6\nkey Down x4\nkey B\ntype Y\nkey Enter\n";

const std::string kDrawingFile =
    " 5, 3.75\r\n 7, 3.75\r\n 7, 5.25\r\n 6, 5.25\r\n"
    " 999990, 999990\r\n 6, 2.75\r\n 999990, 999990\r\n 6.75, 2.75\r\n"
    " 999990, 999990\r\n 7.75, 2.75\r\n 7.75, 1.75\r\n 9.25, 1.75\r\n 9.25, 2.75\r\n"
    " 7.75, 2.75\r\n"
    "END,END\r\n"
    " 0             10            0             7.5 \r\n"
    " 10            7.5 \r\n";

// I/O W of the whole list under NAME, no plot file, no picture.
std::string WriteAs(const std::string& name) {
  return "key F4\nkey W\ntype Y\nkey Enter\nkey Space\ntype " + name +
         "\nkey Enter\nkey Enter\ntype N\nkey Enter\ntype N\nkey Enter\n";
}

TEST(Journey, DrawnDrawingIsWrittenAndReadBackAfterARestart) {
  const RunResult w = ColdStart(kDrawing + "snap drawn\n" + WriteAs("MYDWG") + "snap written\n");
  ASSERT_TRUE(w.Has("written")) << w.stderr_text;
  EXPECT_EQ(w.At("drawn", 11, 67, 14), "    PTS=14    ");
  EXPECT_EQ(Slurp(w.data / "MYDWG.DAT"), kDrawingFile);
  EXPECT_EQ(w.At("written", 1, 68, 11), "MENU4 (I/O)");

  const std::string file = Slurp(w.data / "MYDWG.DAT");
  const RunResult r = ColdStart(
      "key F4\nkey R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Space\n"
      "type MYDWG\nkey Enter\nsnap read\n",
      [&](const fs::path& data) { std::ofstream(data / "MYDWG.DAT", std::ios::binary) << file; });
  ASSERT_TRUE(r.Has("read")) << r.stderr_text;
  const json before = w.Block("drawn");
  const json after = r.Block("read");
  ASSERT_EQ(after["M"], before["M"]);
  for (int i = 1; i <= before["M"].get<int>(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after["X"][i], before["X"][i]);
    EXPECT_EQ(after["Y"][i], before["Y"][i]);
    // The redraw after the read puts every point where the drawing had it (break records
    // have no place of their own).
    if (before["X"][i].get<double>() < 999990) {
      EXPECT_EQ(after["SX"][i], before["SX"][i]);
      EXPECT_EQ(after["SY"][i], before["SY"][i]);
    }
  }
  for (const char* k : {"XMIN", "XMAX", "YMIN", "YMAX", "FRAMEW", "FRAMEH"})
    EXPECT_EQ(after[k], before[k]) << k;
  EXPECT_EQ(r.At("read", 11, 67, 14), "    PTS=14    ");
}

struct SelectCase {
  std::string name;
  std::string keys;  // from the DRAW menu, ending at the "L=" question
  std::string row;   // row 10 from column 70, 6 characters
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class JourneySelect : public testing::TestWithParam<SelectCase> {};

// The typed pen stays on the row while the line type is asked; the blank after it clears
// what is left of a longer number shown before.
TEST_P(JourneySelect, TypedPenStaysOnTheRow) {
  const SelectCase& c = GetParam();
  const RunResult r = ColdStart("key L\nkey Right x4\nkey L\n" + c.keys + "snap ask\n");
  ASSERT_TRUE(r.Has("ask")) << r.stderr_text;
  EXPECT_EQ(r.At("ask", 10, 70, 6), c.row);
  EXPECT_EQ(r.At("ask", 10, 76, 2), "L=");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, JourneySelect,
    testing::Values(SelectCase{"OneDigit", "key S\ntype 2\nkey Enter\n", "C= 2  "},
                    SelectCase{"TwoDigits", "key S\ntype 12\nkey Enter\n", "C= 12 "},
                    SelectCase{"EmptyKeepsThePen", "key S\nkey Enter\n", "C= 1  "},
                    SelectCase{"ShorterThanTheShownPen",
                               "key S\ntype 12\nkey Enter\ntype 1\nkey Enter\n"
                               "key S\ntype 3\nkey Enter\n",
                               "C= 3  "}),
    [](const testing::TestParamInfo<SelectCase>& i) { return i.param.name; });

// The plot as a plotter reads it: instructions split at ";" and carriage returns.
std::vector<std::string> Instructions(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (const char ch : text) {
    if (ch == ';' || ch == '\r' || ch == '\n') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// I/O P, no box frame, one copy.
const std::string kPlot =
    "key F4\nkey P\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Enter\n"
    "type N\nkey Enter\nsnap plotted\n";

TEST(Journey, PolylinePlotsAsHpglToThePrinterPort) {
  const RunResult r = ColdStart("key L\nkey Right x8\nkey L\nkey Up x6\nkey L\n" + kPlot);
  ASSERT_TRUE(r.Has("plotted")) << r.stderr_text;
  EXPECT_EQ(Slurp(r.data / "LPT1.PRN"),
            "IN;IP0,0,10160,7620PU0,0;\r\n"
            "SP1;\rPU5080,3810;\rPD7112,3810,7112,5334;PU;\rPU;SP0;\r;\r\r\n"
            "SP0;\r\r\n");
  EXPECT_EQ(r.At("plotted", 1, 68, 11), "MENU4 (I/O)");
}

bool Numbers(const std::string& params, std::vector<long>& out) {
  out.clear();
  std::stringstream s(params);
  std::string f;
  while (std::getline(s, f, ',')) {
    if (f.empty() || f.find_first_not_of("0123456789") != std::string::npos) return false;
    out.push_back(std::stol(f));
  }
  return true;
}

// A drawing with points, a box, a pen and line-type change and a circle: every instruction
// is one a plotter knows, with whole, in-frame coordinates, and the job ends with the pen
// lifted and put away.
TEST(Journey, WholeDrawingPlotsAsValidHpgl) {
  const RunResult r =
      ColdStart(kDrawing + "key Left x12\nkey S\ntype 2\nkey Enter\ntype 3\nkey Enter\n" +
                "key C\nkey Right x3\nkey C\ntype Y\nkey Enter\n" + kPlot);
  ASSERT_TRUE(r.Has("plotted")) << r.stderr_text;
  const std::vector<std::string> ins = Instructions(Slurp(r.data / "LPT1.PRN"));
  ASSERT_GE(ins.size(), 6u);
  EXPECT_EQ(ins[0], "IN");
  EXPECT_EQ(ins[1], "IP0,0,10160,7620PU0,0");
  EXPECT_EQ(ins[ins.size() - 3], "PU");
  EXPECT_EQ(ins[ins.size() - 2], "SP0");
  EXPECT_EQ(ins.back(), "SP0");
  int draws = 0, pens = 0, types = 0;
  std::vector<long> n;
  for (std::size_t k = 2; k < ins.size(); ++k) {
    SCOPED_TRACE(ins[k]);
    const std::string op = ins[k].substr(0, 2);
    ASSERT_TRUE(Numbers(ins[k].substr(2), n) || ins[k].size() == 2);
    if (op == "PU" || op == "PD") {
      ASSERT_EQ(n.size() % 2, 0u);
      for (std::size_t j = 0; j < n.size(); j += 2) {
        EXPECT_LE(n[j], 10160);
        EXPECT_LE(n[j + 1], 7620);
      }
      if (op == "PD") draws += static_cast<int>(n.size() / 2);
    } else if (op == "SP") {
      ASSERT_EQ(n.size(), 1u);
      EXPECT_LE(n[0], 8);
      ++pens;
    } else if (op == "LT") {
      EXPECT_EQ(ins[k], "LT2,2");
      ++types;
    } else {
      EXPECT_EQ(ins[k], "PA");
    }
  }
  // Three polyline strokes, five box strokes and the circle's.
  EXPECT_GT(draws, 8 + 50);
  EXPECT_EQ(pens, 4);  // SP1, SP2, SP0 at the end of the pass and of the job
  EXPECT_EQ(types, 1);
}

// The largest drawings: BENDER's max_points raised to 32,000, a file of as many points
// read, redrawn, written under another name, read back and plotted.
TEST(Journey, ThirtyTwoThousandPointsGoThroughReadWriteRedrawAndPlot) {
  constexpr int kPoints = 32000;
  // A serpentine over the frame in quarter units, as the system writes them (".25"): the
  // copy it writes must be the same text.
  const auto at = [](int i) {
    const int col = i % 41, row = (i / 41) % 31;
    return std::pair<int, int>{(row % 2 == 0) ? col : 40 - col, row};  // in quarters
  };
  const auto text = [](int quarters) {
    std::ostringstream t;
    t << quarters / 4.0;
    const std::string s = t.str();
    return s.rfind("0.", 0) == 0 ? s.substr(1) : s;
  };
  std::string file;
  for (int i = 0; i < kPoints; ++i) {
    const auto [x, y] = at(i);
    file += " " + text(x) + ", " + text(y) + "\r\n";
  }
  file += "END,END\r\n 0             10            0             7.5 \r\n 10            7.5 \r\n";
  RunOptions o;
  o.program = "BENDER";
  o.prepare = [&](const fs::path& data) {
    std::ofstream(data / "BIG.DAT", std::ios::binary) << file;
    std::ofstream(data.parent_path() / "bender.toml") << "max_points = 32000\n";
  };
  o.env["DS_CONFIG"] = "bender.toml";  // the run's folder is the working folder
  const std::string read = "key F4\nkey R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Space\n";
  o.keys = "snap cold\n" + read + "type BIG\nkey Enter\nsnap read\n" + WriteAs("COPY") + read +
           "type COPY\nkey Enter\nsnap reread\n" + kPlot;
  const RunResult r = HeadlessRun(o);
  ASSERT_TRUE(r.Has("plotted")) << r.stderr_text;
  EXPECT_EQ(r.Block("cold")["MAXPTS"], kPoints);
  const std::string copy = Slurp(r.data / "COPY.DAT");
  EXPECT_TRUE(copy == file) << "COPY.DAT has " << copy.size() << " bytes, BIG.DAT " << file.size()
                            << "; COPY.DAT begins " << copy.substr(0, 80);
  for (const char* snap : {"read", "reread"}) {
    SCOPED_TRACE(snap);
    const json b = r.Block(snap);
    ASSERT_EQ(b["M"], kPoints);
    EXPECT_EQ(r.At(snap, 11, 67, 14), "    PTS=32000 ");
    // The redraw put the last point on the screen where the first read had it.
    EXPECT_EQ(b["X"][kPoints], r.Block("read")["X"][kPoints]);
    EXPECT_EQ(b["SX"][kPoints], r.Block("read")["SX"][kPoints]);
    EXPECT_EQ(b["SY"][kPoints], r.Block("read")["SY"][kPoints]);
    EXPECT_GT(b["SX"][kPoints].get<int>(), 0);
  }
  // The pen goes down through every point in turn (a full plot buffer may start a new
  // instruction at the point reached) and ends on the last one.
  std::vector<std::pair<long, long>> path;
  std::vector<long> n;
  for (const std::string& ins : Instructions(Slurp(r.data / "LPT1.PRN"))) {
    if (ins.rfind("PD", 0) != 0 || !Numbers(ins.substr(2), n)) continue;
    for (std::size_t j = 0; j + 1 < n.size(); j += 2) {
      if (path.empty() || path.back() != std::pair<long, long>{n[j], n[j + 1]})
        path.emplace_back(n[j], n[j + 1]);
    }
  }
  ASSERT_EQ(path.size(), static_cast<std::size_t>(kPoints - 1));
  for (int i = 1; i < kPoints; i += 997) {
    const auto [x, y] = at(i);
    // 1016 plotter units to the inch, a quarter inch per quarter unit.
    EXPECT_EQ(path[static_cast<std::size_t>(i - 1)], (std::pair<long, long>{x * 254, y * 254}))
        << i;
  }
  const auto [lx, ly] = at(kPoints - 1);
  EXPECT_EQ(path.back(), (std::pair<long, long>{lx * 254, ly * 254}));
}

}  // namespace
}  // namespace ds
