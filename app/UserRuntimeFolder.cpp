#include "UserRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "rvfConst.h"

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;

// A real folder (lstat does not follow a link), ours, that only we may
// read, write or enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == kOwnerOnly;
}

std::string EnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  std::string folder(value);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string FallbackFolder() {
  std::string temporary = EnvironmentFolder("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  const std::string folder =
      (temporary == "/" ? std::string() : temporary) + "/" + ProgramFileName + "-" + std::to_string(::geteuid());
  // mkdir never follows a link at the path and never changes an existing
  // entry: whatever is there already has to pass the check below.
  if (::mkdir(folder.c_str(), kOwnerOnly) == 0) {
    // The umask may have taken the owner's own rights; the folder is new
    // and in a sticky folder, so nobody else can have put it there.
    ::chmod(folder.c_str(), kOwnerOnly);
  } else if (errno != EEXIST) {
    return {};
  }
  return IsPrivateFolder(folder) ? folder : std::string();
}

}  // namespace

std::string UserRuntimeFolder() {
  const std::string runtime = EnvironmentFolder("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsPrivateFolder(runtime)) return runtime;
  return FallbackFolder();
}

std::string UserRuntimePath(const std::string& fileName) {
  const std::string folder = UserRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + fileName;
}
