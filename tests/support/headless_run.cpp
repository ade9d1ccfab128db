/*
 * Runs built programs through the shell in a temporary folder and reads back the files they leave.
 * HeadlessRun lays out the folder, writes the key script and, if asked, a block file, then joins
 * them into one command line of environment settings. The result's reading methods open the snap
 * files anew at each call, so they need the folder to be there still; it lives as long as some
 * copy of the result holds cleanup. BlockAfterNew takes the same route to a block but starts no
 * program on it.
 */
#include "support/headless_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/file_text.h"
#include "support/temp_folder.h"

namespace ds::test {

namespace fs = std::filesystem;

namespace {

int Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  if (rc == -1) return -1;
  // The wait status is unpacked as a shell would: an exit gives its own code, a death by signal 9
  // gives 137.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

fs::path MakeTempDir() {
  try {
    return MakeTempFolder("ds-run");
  } catch (const std::runtime_error&) {
    return {};  // the caller reports the run as failed to start
  }
}

// The environment every helper command of a run gets: nothing of the user's own setup.
std::string BaseEnv(const fs::path& dir) {
  // The text ends in a space because callers append further NAME=value words or the command
  // itself, all of them arguments of this one env.
  return "env -u DS_CONFIG -u DS_PLATFORM_FILE HOME=" + ShellQuote(dir.string()) +
         " XDG_CONFIG_HOME=" + ShellQuote((dir / "config").string()) +
         " XDG_DATA_HOME=" + ShellQuote((dir / "share").string()) + " ";
}

bool MakeBlock(const fs::path& dir, const fs::path& file, const nlohmann::json& changes) {
  const std::string tool = ShellQuote((fs::path(DS_BIN_DIR) / "blocktool").string());
  const std::string env = BaseEnv(dir);
  if (Shell(env + tool + " new " + ShellQuote(file.string())) != 0) return false;
  // Null counts as empty here too, so the set step is skipped for both.
  if (changes.empty()) return true;
  const fs::path json = dir / "changes.json";
  // The unnamed stream closes at the end of this statement, so the JSON is on disk before the
  // shell opens it.
  std::ofstream(json) << changes.dump();
  return Shell(env + tool + " set " + ShellQuote(file.string()) + " < " +
               ShellQuote(json.string())) == 0;
}

}  // namespace

RunResult HeadlessRun(const RunOptions& o) {
  RunResult r;
  r.dir = MakeTempDir();
  if (r.dir.empty()) {
    ADD_FAILURE() << "no temporary folder";
    return r;
  }
  if (!std::getenv("DS_KEEP_RUNS")) {
    const fs::path dir = r.dir;
    // A shared_ptr runs its deleter even for a null pointer, so this one serves purely as a scope
    // guard. The path is captured by value since the result may be moved or gone by then, and the
    // error code keeps the deleter from throwing.
    r.cleanup = std::shared_ptr<void>(nullptr, [dir](void*) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    });
  }
  r.data = r.dir / "data";
  r.out = r.dir / "out";
  fs::create_directories(r.data);
  fs::create_directories(r.out);
  fs::create_directories(r.dir / "config");
  if (o.prepare) o.prepare(r.data);
  const fs::path keys = r.dir / "run.keys";
  std::ofstream(keys) << o.keys;

  std::string env = BaseEnv(r.dir) + "DS_MACHINE=headless DS_KEYS=" + ShellQuote(keys.string()) +
                    " DS_OUT=" + ShellQuote(r.out.string()) +
                    " DS_DATA=" + ShellQuote(r.data.string()) +
                    " DS_BIN=" + ShellQuote(DS_BIN_DIR) + " ";
  if (o.block) {
    const fs::path block = r.dir / "block.bin";
    if (!MakeBlock(r.dir, block, *o.block)) {
      ADD_FAILURE() << "blocktool could not prepare the block";
      return r;
    }
    env += "DS_BLOCK=" + ShellQuote(block.string()) + " ";
  }
  // Added last, since env lets a later setting of the same name win: a test can override any
  // above. Only values are quoted, so names must be plain shell words.
  for (const auto& [k, v] : o.env) env += k + "=" + ShellQuote(v) + " ";
  const fs::path exe = fs::path(DS_BIN_DIR) / o.program;
  const fs::path err = r.dir / "stderr.txt";
  // When the 60 seconds run out, timeout makes the exit code 124.
  r.exit_code = Shell("cd " + ShellQuote(r.dir.string()) + " && " + env + "timeout 60 " +
                      ShellQuote(exe.string()) + " > /dev/null 2> " + ShellQuote(err.string()));
  r.stderr_text = ReadFileText(err);
  return r;
}

bool RunResult::Has(const std::string& snap) const { return fs::exists(out / (snap + ".txt")); }

// The cells of NAME.txt: one UTF-8 character (the dump's form of a code page 437
// character) per column, 25 rows of 80.
static std::vector<std::vector<std::string>> Cells(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ReadFileText(file));
  std::string line;
  while (rows.size() < 25 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    for (unsigned char c : line) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character: in E2 94 80 the first opens a cell
      // and the other two join it, making one column.
      if ((c & 0xC0) == 0x80 && !cells.empty())
        cells.back() += static_cast<char>(c);
      else
        cells.emplace_back(1, static_cast<char>(c));
    }
    cells.resize(80, " ");
    rows.push_back(std::move(cells));
  }
  // A missing file also ends here, as 25 blank rows, so only Has tells it from an empty screen.
  rows.resize(25, std::vector<std::string>(80, " "));
  return rows;
}

std::vector<std::string> RunResult::Rows(const std::string& snap) const {
  std::vector<std::string> rows;
  for (const auto& cells : Cells(out / (snap + ".txt"))) {
    std::string row;
    for (const auto& c : cells) row += c;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string RunResult::At(const std::string& snap, int row, int col, int len) const {
  const auto cells = Cells(out / (snap + ".txt"));
  const auto& r = cells.at(static_cast<std::size_t>(row - 1));
  std::string text;
  // Cut at the right edge: col 78 with len 5 gives min(80, 82), so columns 78 to 80. Length counts
  // cells, and the text may hold more bytes.
  const int end = len < 0 ? 80 : std::min(80, col - 1 + len);
  for (int c = col - 1; c < end; ++c) text += r.at(static_cast<std::size_t>(c));
  return text;
}

nlohmann::json RunResult::Block(const std::string& snap) const {
  const std::string text = ReadFileText(out / (snap + ".json"));
  // A missing dump yields an empty object, while malformed JSON makes parse throw.
  if (text.empty()) return nlohmann::json::object();
  return nlohmann::json::parse(text);
}

std::vector<std::string> RunResult::Tones(const std::string& snap) const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(out / (snap + ".tones")));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

int RunResult::Heard(const std::string& snap, const std::string& what) const {
  int n = 0;
  for (const std::string& line : Tones(snap)) {
    std::istringstream in(line);
    double at = 0;
    std::string w;
    // The second word must match whole: "440" does not count "4400", and a line that doesn't start
    // with a number is passed over.
    if (in >> at >> w && w == what) ++n;
  }
  return n;
}

std::vector<std::string> RunResult::Snaps() const {
  std::vector<std::string> names;
  if (!fs::exists(out)) return names;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
  // Directory order is unspecified, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult RunMain(const nlohmann::json& block, const std::string& keys,
                  std::function<void(const fs::path& data)> prepare,
                  std::map<std::string, std::string> env) {
  RunOptions o;
  o.block = block;
  o.keys = keys;
  o.prepare = std::move(prepare);
  o.env = std::move(env);
  return HeadlessRun(o);
}

nlohmann::json ResumedBlock(double resumesel, const nlohmann::json& more) {
  nlohmann::json j = {{"RESUMESEL", resumesel},
                      {"XMIN", 0},
                      {"XMAX", 10},
                      {"YMIN", 0},
                      {"YMAX", 7.5},
                      {"STEP", 0.25},
                      {"XCUR", 5},
                      {"YCUR", 3.75},
                      {"BLANK", std::string(11, ' ')}};
  // Update replaces whole top-level fields and throws on null, hence the test. Nothing is
  // recomputed: with XMAX changed to 20, XCUR stays 5.
  if (!more.is_null()) j.update(more);
  return j;
}

// Gives an empty object when the block could not be made. The dump is parsed before its folder is
// removed.
nlohmann::json BlockAfterNew(const nlohmann::json& changes) {
  const fs::path dir = MakeTempDir();
  const fs::path file = dir / "block.bin";
  nlohmann::json j = nlohmann::json::object();
  if (MakeBlock(dir, file, changes)) {
    const fs::path dump = dir / "dump.json";
    Shell(BaseEnv(dir) + ShellQuote((fs::path(DS_BIN_DIR) / "blocktool").string()) + " dump " +
          ShellQuote(file.string()) + " > " + ShellQuote(dump.string()));
    j = nlohmann::json::parse(ReadFileText(dump));
  }
  fs::remove_all(dir);
  return j;
}

}  // namespace ds::test
