// Runs one of the system's programs headless, as a user at the keyboard would, and reads
// back what it left: the text screen, the shared block and the tones of each snap.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ds::test {

struct RunOptions {
  std::string program = "MAIN";  // an executable of the build's bin folder
  std::string keys;              // the key script text
  // Changes merged (blocktool set) into a fresh block (blocktool new); none: no DS_BLOCK.
  std::optional<nlohmann::json> block;
  std::map<std::string, std::string> env;  // more environment for the program
  // Puts files into the data folder (drive C:) before the run.
  std::function<void(const std::filesystem::path& data)> prepare;
};

class RunResult {
 public:
  int exit_code = -1;
  std::filesystem::path dir;   // the run's temporary folder
  std::filesystem::path data;  // DS_DATA
  std::filesystem::path out;   // DS_OUT
  std::string stderr_text;

  bool Has(const std::string& snap) const;
  // The 25 rows of NAME.txt, each padded to 80 columns.
  std::vector<std::string> Rows(const std::string& snap) const;
  // Text at (row, col), both from 1, len characters (to the end of the row when omitted).
  std::string At(const std::string& snap, int row, int col, int len = -1) const;
  nlohmann::json Block(const std::string& snap) const;
  std::vector<std::string> Tones(const std::string& snap) const;
  // How many tones of `what` (a frequency or a tune) the snap's tone dump holds.
  int Heard(const std::string& snap, const std::string& what) const;
  // The snaps written, sorted by name.
  std::vector<std::string> Snaps() const;

  // Removes the folder with the last copy of the result.
  std::shared_ptr<void> cleanup;
};

// Runs the program in a fresh temporary folder (removed with the result, unless DS_KEEP_RUNS
// is set). Fails the current test through ADD_FAILURE when the helper tools
// cannot run.
RunResult HeadlessRun(const RunOptions& options);

// MAIN run on the block with the key script; prepare and env as in RunOptions.
RunResult RunMain(const nlohmann::json& block, const std::string& keys,
                  std::function<void(const std::filesystem::path& data)> prepare = {},
                  std::map<std::string, std::string> env = {});

// A block as an earlier run of the editor leaves it to resume at `resumesel`: the limits of
// the default 10 by 7.5 frame, STEP .25, the cursor at their centre and a blank BLANK;
// `more` (an object, or null for nothing) is merged over it.
nlohmann::json ResumedBlock(double resumesel,
                            const nlohmann::json& more = nlohmann::json::object());

// The block file a fresh `blocktool new` writes, with changes merged; for tests that need
// the block but no run.
nlohmann::json BlockAfterNew(const nlohmann::json& changes);

}  // namespace ds::test
