// Disk conditions that root does not meet by itself (a full disk, a read-only folder) made
// real in a forked child, with a user and mount namespace of its own where it may mount.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace ds::test {

// The child's exit code when the kernel refused the namespace, a mount or a user change.
inline constexpr int kRefused = 99;

// Runs body in a forked child and returns its exit code: body's result, 98 when it threw,
// 97 when the child did not exit by itself.
int RunChild(const std::function<int()>& body);

// In the child: a user and mount namespace of its own. False when the kernel refuses.
bool PrivateMounts();
// In the child, after PrivateMounts: folder becomes an empty tmpfs of `size` ("16k").
bool MountSmallDisk(const std::filesystem::path& folder, const std::string& size);
// In the child, after PrivateMounts: folder stays readable but can no longer be written.
bool MountReadOnly(const std::filesystem::path& folder);

// In the test: skipped when the child was refused, else the child must have exited with 0.
void ExpectChild(int code, const char* what);

}  // namespace ds::test
