// The headless demo as the README offers it: scripts/demo.sh on the build's programs draws,
// writes, reads back and plots, and says where it put each result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "support/bounded_run.h"
#include "support/headless_run.h"
#include "support/temp_folder.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HasPoint(const json& b, float x, float y) {
  for (int i = 1; i <= b["M"].get<int>(); ++i)
    if (b["X"][i].get<float>() == x && b["Y"][i].get<float>() == y) return true;
  return false;
}

TEST(Demo, DrawsWritesReadsBackAndPlotsAndSaysWhere) {
  test::TempFolder folder("ds-demo");
  const fs::path& dir = folder.path();
  const fs::path out = dir / "out";
  test::RunResult r;  // to read the snaps
  r.out = out;
  const test::BoundedResult run = test::RunBounded(
      "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" + dir.string() +
          "/config' '" DS_SOURCE_DIR "/scripts/demo.sh' '" DS_BIN_DIR "' '" + out.string() +
          "' > said.txt",
      120);
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;

  const std::string said = Slurp(dir / "said.txt");
  for (const fs::path& p : {out / "*.png", out / "data" / "DEMO.DAT", out / "demo.plt"})
    EXPECT_NE(said.find(p.string()), std::string::npos) << p << " not named in:\n" << said;

  // The drawing: the outline's corners, the box's, and the points of circle and arc.
  const json drawn = r.Block("drawn");
  for (const auto& [x, y] : {std::pair{7.0f, 5.25f}, {4.0f, 5.25f}, {7.5f, 2.25f}, {9.0f, 3.75f}})
    EXPECT_TRUE(HasPoint(drawn, x, y)) << x << "," << y;
  EXPECT_GT(drawn["M"].get<int>(), 100);
  EXPECT_EQ(r.At("drawn", 1, 68, 12), "MENU1 (DRAW)");

  // Written and read back: the same points to the seven digits a file keeps, drawn again.
  const std::string file = Slurp(out / "data" / "DEMO.DAT");
  EXPECT_EQ(file.rfind(" 5, 3.75\r\n 7, 3.75\r\n", 0), 0u) << file.substr(0, 80);
  EXPECT_NE(file.find("END,END\r\n"), std::string::npos);
  const json read = r.Block("read");
  ASSERT_EQ(read["M"], drawn["M"]);
  for (int i = 1; i <= drawn["M"].get<int>(); ++i) {
    EXPECT_NEAR(read["X"][i].get<double>(), drawn["X"][i].get<double>(), 1e-5) << i;
    EXPECT_NEAR(read["Y"][i].get<double>(), drawn["Y"][i].get<double>(), 1e-5) << i;
  }
  EXPECT_EQ(r.At("read", 11, 67, 14), r.At("drawn", 11, 67, 14));  // " PTS=..."

  // The plot: HPGL from the start to the pen put away, drawing every figure.
  const std::string plot = Slurp(out / "demo.plt");
  EXPECT_EQ(plot.rfind("IN;IP0,0,10160,7620", 0), 0u) << plot.substr(0, 80);
  int strokes = 0;
  for (std::size_t at = plot.find("PD"); at != std::string::npos; at = plot.find("PD", at + 2))
    ++strokes;
  EXPECT_GT(strokes, 4);
  EXPECT_NE(plot.find("SP0;"), std::string::npos);
  if (std::system("command -v hp2xx > /dev/null") == 0) {
    EXPECT_GT(fs::file_size(out / "demo-plot.png"), 100u);
    EXPECT_NE(said.find((out / "demo-plot.png").string()), std::string::npos) << said;
  }
  if (std::getenv("DS_KEEP_RUNS")) folder.Keep();
}

}  // namespace
}  // namespace ds
