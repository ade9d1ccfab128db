// A folder of a test's own below the system's temporary folder: a fresh name every time
// (tests of several processes run side by side), removed with all it holds when the helper
// goes, read-only folders included.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace ds::test {

// A new empty folder named prefix-XXXXXX; the caller removes it.
inline std::filesystem::path MakeTempFolder(std::string_view prefix) {
  std::string leaf(prefix);
  std::replace(leaf.begin(), leaf.end(), '/', '_');  // a case of a parameterised table
  std::string name = (std::filesystem::temp_directory_path() / (leaf + "-XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary folder: " + name);
  return name;
}

// Removes a folder and all below it, giving back the owner's rights a test took away.
inline void RemoveTempFolder(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
}

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "ds-test") : path_(MakeTempFolder(prefix)) {}
  ~TempFolder() {
    if (!keep_) RemoveTempFolder(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Left in place, for a person to look at what a failed case wrote.
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace ds::test
