#include "Installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <string>
#include <vector>

#include "Registry.h"
#include "RegistryValueError.h"
#include "Settings.h"
#include "ShellIntegration.h"
#include "rvfConst.h"

bool SetupCompleted = false;
bool PackageManaged = false;
std::function<void(const QString& programPath)> RunInstaller;

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// A descriptor closed on every way out; closing keeps errno, so a failure
// reported by the caller keeps its cause.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool IsValid() const { return fd_ >= 0; }
  // The result of close(2), which may report a failed write.
  bool Close() {
    if (fd_ < 0) return true;
    const int savedErrno = errno;
    const bool closed = ::close(fd_) == 0;
    if (closed) errno = savedErrno;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// Removes the temporary copy unless it took the target's place.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(std::string path) : path_(std::move(path)) {}
  ~TemporaryCopy() {
    if (path_.empty()) return;
    const int savedErrno = errno;
    ::unlink(path_.c_str());
    errno = savedErrno;
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

// Like `mkdir -p`; an existing non-folder in the way fails with ENOTDIR.
bool MakeFolders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0) {
      if (errno != EEXIST) return false;
      struct stat status {};
      if (::stat(part.c_str(), &status) != 0) return false;
      if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
    }
    if (end == std::string::npos) return true;
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyBytes(int from, int to) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t count = ::read(from, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(count))) return false;
  }
}

// The path as the file system resolves it; for a file that does not exist,
// its absolute path cleaned of "." and "..".
QString ResolvedPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool IsSameFile(const QString& a, const QString& b) { return ResolvedPath(a) == ResolvedPath(b); }

// A record that is not text counts as absent: it must not keep the program
// from starting.
QString ReadRecord(const char* name) {
  try {
    return ReadRegValue(QString::fromLatin1(name));
  } catch (const RegistryValueError&) {
    return {};
  }
}

// A setup file that is already gone counts as deleted.
bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT; }

void DeleteSetupFileWhenAsked(const QString& runningProgramPath) {
  const QString setupFile = ReadRecord(InstallerRecordName);
  if (setupFile.isEmpty() || ReadRecord(DeleteSetupRecordName) != QStringLiteral("1")) return;
  if (IsSameFile(setupFile, runningProgramPath) || !DeleteFile(setupFile)) return;
  DeleteRegValue(QString::fromLatin1(InstallerRecordName));
  DeleteRegValue(QString::fromLatin1(DeleteSetupRecordName));
}

// `base` and below it the registry key path as folders: .../Korvane/ruvowf.
QString BelowKeyPath(const QString& base) {
  return QDir::cleanPath(base + u'/' + QString(GetRegistryKeyPath()).replace(u'\\', u'/'));
}

}  // namespace

QString InstallationFolder() { return BelowKeyPath(GetSpecialFolder(SpecialFolder::ProgramFiles)); }

QString InstallationTarget() { return InstallationFolder() + u'/' + GetProgramFileName(); }

QString PackageMarkerPath(const QString& programPath) {
  return QDir::cleanPath(QFileInfo(programPath).absolutePath() + QStringLiteral("/../share/") +
                         QString::fromUtf8(ProgramFileName) + QStringLiteral("/package-managed"));
}

bool IsPackageManaged(const QString& programPath) { return QFileInfo(PackageMarkerPath(programPath)).isFile(); }

QString ConfigurationFolder() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return BelowKeyPath(config);
}

bool CopyProgramFile(const QString& source, const QString& target) {
  const QFileInfo targetInfo(target);
  const std::string folder = QFile::encodeName(targetInfo.absolutePath()).toStdString();
  const std::string targetPath = QFile::encodeName(targetInfo.absoluteFilePath()).toStdString();
  if (!MakeFolders(folder)) return false;

  FileDescriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!input.IsValid() || ::fstat(input.Get(), &status) != 0) return false;

  // Next to the target, so the final rename stays within one file system.
  std::string temporaryPath = folder + "/." + QFile::encodeName(targetInfo.fileName()).toStdString() + ".XXXXXX";
  FileDescriptor output(::mkostemp(temporaryPath.data(), O_CLOEXEC));
  if (!output.IsValid()) return false;
  TemporaryCopy temporary(temporaryPath);

  const mode_t mode = (status.st_mode & (S_IRWXG | S_IRWXO) & ~(S_IWGRP | S_IWOTH)) | S_IRWXU;
  if (!CopyBytes(input.Get(), output.Get()) || ::fchmod(output.Get(), mode) != 0 || ::fsync(output.Get()) != 0 ||
      !output.Close() || ::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
    return false;
  }
  temporary.Keep();
  return true;
}

bool CheckInstallation(const std::function<void()>& releaseInstanceLock, const QString& runningProgramPath) {
  PackageManaged = IsPackageManaged(runningProgramPath);
  if (PackageManaged) {
    // A folder that cannot be made shows when the settings cannot be saved.
    QDir().mkpath(ConfigurationFolder());
    SetInstallFolder(ConfigurationFolder());
    return true;
  }
  SetInstallFolder(InstallationFolder());
  if (IsSameFile(runningProgramPath, InstallationTarget())) {
    DeleteSetupFileWhenAsked(runningProgramPath);
    return true;
  }
  if (RunInstaller) RunInstaller(runningProgramPath);
  if (SetupCompleted) {
    // The installed copy must find the lock free to become the first
    // instance.
    if (releaseInstanceLock) releaseInstanceLock();
    const QString installed = ReadRecord(PathRecordName);
    if (!installed.isEmpty()) QProcess::startDetached(installed, {});
  }
  return false;
}
