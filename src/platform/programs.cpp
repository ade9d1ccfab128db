#include "platform/programs.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

extern char** environ;

namespace ds::platform {

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A program name is a bare file name: nothing that could climb out of the search folders.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

bool IsExecutableFile(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  return ::access(p.c_str(), X_OK) == 0;
}

// Outside programs may start the system again, which may start outside programs: each
// start hands its depth down in the environment, so a chain that loops ends here.
constexpr const char* kDepthVariable = "DS_NESTING";

int InheritedDepth() {
  const char* text = std::getenv(kDepthVariable);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long depth = std::strtol(text, &end, 10);
  // A depth that cannot be read counts as the limit: a loop must not restart at zero.
  if (*end != '\0' || depth < 0 || depth > Programs::kMaxNesting) return Programs::kMaxNesting;
  return static_cast<int>(depth);
}

// The executable of this process by file identity: a symbolic or hard link to it, under
// any name, is still this system, never an outside program.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool known = false;
};

FileId IdOf(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino;
}

// The exit status of a child as a shell would report it.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

Programs::Programs(const Settings& settings) : settings_(settings), depth_(InheritedDepth()) {}

Programs::~Programs() = default;

void Programs::RegisterBuiltIn(std::string_view name) { builtin_.insert(Upper(name)); }

bool Programs::IsBuiltIn(std::string_view name) const {
  return builtin_.find(Upper(name)) != builtin_.end();
}

std::filesystem::path Programs::FindOutside(std::string_view name) const {
  if (!PlainName(name)) return {};
  const std::string wanted = Upper(name);
  const FileId self = IdOf("/proc/self/exe");
  std::vector<std::filesystem::path> dirs = settings_.program_path;
  if (!settings_.bin.empty()) dirs.push_back(settings_.bin);
  for (const std::filesystem::path& dir : dirs) {
    std::error_code ec;
    std::vector<std::filesystem::path> matches;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::filesystem::path& p = it->path();
      if (Upper(p.filename().string()) == wanted && IsExecutableFile(p) &&
          !SameFile(IdOf(p.c_str()), self))
        matches.push_back(p);
    }
    if (!matches.empty()) {
      // Several spellings in one folder: the same one every time.
      std::sort(matches.begin(), matches.end());
      return matches.front();
    }
  }
  return {};
}

void Programs::Start(std::string_view name) const {
  const std::string upper = Upper(name);
  if (IsBuiltIn(upper)) throw HandOver{upper, {}};
  std::filesystem::path exe = FindOutside(name);
  if (exe.empty()) throw RunError(ErrorCode::kFileNotFound, "program " + upper);
  throw HandOver{upper, std::move(exe)};
}

OutsideResult Programs::RunOutside(const std::filesystem::path& exe,
                                   const std::filesystem::path& block_file) const {
  if (depth_ >= kMaxNesting) {
    throw RunError(ErrorCode::kOutOfMemory,
                   "outside programs are nested " + std::to_string(depth_) +
                       " deep, the most allowed: " + exe.string() + " is not started");
  }
  const std::filesystem::path next_file = PrivateDir() / "next";
  std::error_code ec;
  std::filesystem::remove(next_file, ec);

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "DS_BLOCK=", 9) == 0 || std::strncmp(*e, "DS_NEXT=", 8) == 0 ||
        std::strncmp(*e, "DS_NESTING=", 11) == 0)
      continue;
    env.emplace_back(*e);
  }
  env.push_back(std::string(kDepthVariable) + "=" + std::to_string(depth_ + 1));
  env.push_back("DS_BLOCK=" + block_file.string());
  env.push_back("DS_NEXT=" + next_file.string());
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = exe.string();
  char* argv[] = {arg0.data(), nullptr};

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data());
  if (rc != 0) {
    const ErrorCode code = rc == ENOENT   ? ErrorCode::kFileNotFound
                           : rc == EACCES ? ErrorCode::kPermissionDenied
                                          : ErrorCode::kPathFileAccess;
    throw RunError(code, exe.string() + ": " + std::strerror(rc));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw RunError(ErrorCode::kDeviceIo, "waitpid: " + std::string(std::strerror(errno)));
  }

  OutsideResult result;
  result.exit_code = ExitCode(status);
  result.next = "MAIN";
  std::ifstream in(next_file);
  std::string line;
  if (in && std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    if (first != std::string::npos) result.next = Upper(line.substr(first, last - first + 1));
  }
  return result;
}

const std::filesystem::path& Programs::PrivateDir() const {
  if (private_dir_) return private_dir_->path();
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    std::error_code ec;
    if (std::filesystem::is_directory(xdg, ec)) base = xdg;
  }
  // Mode 0700, named and swept by the temporaries' rule, so a killed start leaves none.
  private_dir_ = std::make_unique<ScratchFolder>("draftstation", base);
  return private_dir_->path();
}

}  // namespace ds::platform
