// Plot files: one file per buffer part, named by the first seven characters and the part
// number, holding the buffer lines; every file is read by hp2xx as clean HPGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "commands/io_menu.h"
#include "picture_fixture.h"

namespace ds::test {
namespace {

struct PlotCase {
  const char* name;  // typed base name
  int points;        // of one zigzag polyline
  int plot_lines;    // PLOTBUFMAX
  std::vector<std::string> files;
};

class PlotFiles : public PictureFixture, public ::testing::WithParamInterface<PlotCase> {
 protected:
  void SetUp() override {
    const PlotCase& c = GetParam();
    Init(9, 0, c.plot_lines);
    for (int i = 1; i <= c.points; ++i) {
      b.X[i] = 0.5f + 9.0f * static_cast<Single>(i) / static_cast<Single>(c.points);
      b.Y[i] = i % 2 ? 1.25f : 6.5f;
    }
    b.M = static_cast<Single>(c.points);
    // One file beside, so the dialogue's listing has something to show.
    machine->files().Bsave("OLD.PIC", 0, 0, {1, 2, 3});
  }
  // The lines of a plot file, each without its CR LF.
  std::vector<std::string> Lines(const std::string& file) {
    const std::string text = Slurp(file);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << file << ": last line without CR LF";
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  // hp2xx's statistics count ignored commands and unexpected events; both must be 0.
  void ExpectHp2xxAccepts(const std::string& file) {
    const std::filesystem::path log = dir / "hp2xx.log";
    const std::string cmd = "hp2xx -m eps -f '" + (dir / "out.eps").string() + "' '" +
                            Host(file).string() + "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    const std::string out{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(rc, 0) << file << ":\n" << out;
    const std::regex counted(R"((ignored|Unexpected event\(s\)):\s*(\d+))");
    int counts = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), counted), end; it != end; ++it) {
      ++counts;
      EXPECT_EQ((*it)[2].str(), "0") << file << ": " << (*it)[0].str() << "\n" << out;
    }
    EXPECT_GT(counts, 0) << "hp2xx printed no statistics:\n" << out;
    EXPECT_GT(std::filesystem::file_size(dir / "out.eps"), 0u);
  }
};

TEST_P(PlotFiles, PartsNamedAndFilled) {
  const PlotCase& c = GetParam();
  Type({c.name});
  editor->WritePlotFiles();
  std::vector<std::string> want = c.files;
  std::sort(want.begin(), want.end());
  ASSERT_EQ(machine->files().List("*.PLT"), want);

  const std::string enda = b.PlotText(15) + b.PlotText(14) + b.PlotText(17);
  const std::string init = b.PlotText(16);
  for (std::size_t part = 0; part < c.files.size(); ++part) {
    const std::vector<std::string> lines = Lines(c.files[part]);
    ASSERT_FALSE(lines.empty()) << c.files[part];
    EXPECT_EQ(lines.back(), "^") << c.files[part];
    std::string all;
    for (const std::string& l : lines) all += l;
    EXPECT_EQ(all.find(enda) != std::string::npos, part + 1 == c.files.size()) << c.files[part];
    EXPECT_EQ(all.find(init), std::string::npos) << c.files[part];
    EXPECT_NE(all.find(b.PlotText(8)), std::string::npos) << c.files[part] << ": no draws";
  }
  // The last part is still in the buffer: the file holds its lines 0 to PLOTBUFN.
  const std::vector<std::string> last = Lines(c.files.back());
  ASSERT_EQ(last.size(), static_cast<std::size_t>(b.PLOTBUFN) + 1);
  for (std::size_t i = 0; i < last.size(); ++i) EXPECT_EQ(last[i], b.PLOTBUF[i]) << i;
  for (const std::string& f : c.files) ExpectHp2xxAccepts(f);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PlotFiles,
    ::testing::Values(PlotCase{"ONE", 12, 20, {"ONE.PLT"}},
                      PlotCase{"PLOTTEST", 90, 3, {"PLOTTEST.PLT", "PLOTTES1.PLT", "PLOTTES2.PLT"}},
                      PlotCase{"AB", 90, 3, {"AB.PLT", "AB1.PLT", "AB2.PLT"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PictureFixture, EmptyPlotNameWritesNothing) {
  Init(8, 0);
  machine->files().Bsave("OLD.PIC", 0, 0, {1});
  Type({""});
  editor->WritePlotFiles();
  EXPECT_TRUE(machine->files().List("*.PLT").empty());
  EXPECT_EQ(editor->io.PARTNO, 0);
}

}  // namespace
}  // namespace ds::test
