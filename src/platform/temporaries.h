// Temporaries: the hidden files output goes to before it replaces a file, and the
// programs' scratch folders; named so that a later start can tell a dead maker's from a
// living one's.
#pragma once

#include <filesystem>
#include <string_view>

namespace ds::platform {

// One naming rule for every temporary our programs make: ".~NAME.<pid>.<n>", NAME the file
// it becomes (or the program's scratch folder's name), locked while its maker lives.
//
// Removes the temporaries in folder whose maker is gone, as a killed program leaves them:
// files, and with folders set also scratch folders (only the system's temporary folder
// holds those); nothing else, nothing of another user and nothing a living maker still
// holds. Files does this for every drive when it is made, ReplaceHostFile for the folder
// it writes in, ScratchFolder for its parent.
void SweepTemporaries(const std::filesystem::path& folder, bool folders = false);

// A new temporary file beside target, open for writing and locked: its descriptor, or -1
// with errno set. temp receives its name.
int CreateTemporaryFile(const std::filesystem::path& target, std::filesystem::path& temp);

// A folder of mode 0700 of the rule's name in parent (default: the system's temporary
// folder), removed with its contents when this ends. Throws RunError when it cannot be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name, std::filesystem::path parent = {});
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;  // holds the lock
};

}  // namespace ds::platform
