#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// The file a symbolic link leads to (the name itself when it is none or leads nowhere yet).
std::string ResolvedTarget(const std::string& nativePath) {
  char resolved[PATH_MAX];
  if (::realpath(nativePath.c_str(), resolved)) return resolved;
  return nativePath;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// The directory's entry of the renamed file reaches the disk too; a file system that cannot
// flush a directory is not a failure.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int ReplaceFileContents(const std::string& nativePath, std::string_view contents, unsigned newFileMode) {
  const std::string target = ResolvedTarget(nativePath);
  mode_t mode = static_cast<mode_t>(newFileMode);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return EISDIR;
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return errno;
  }

  const std::string dir = DirectoryOf(target);
  std::string pattern = dir + "/." + target.substr(target.find_last_of('/') + 1) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // made with mode 0600
  if (fd < 0) return errno;
  const std::string temporary(name.data());

  int error = WriteAll(fd, contents);
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  SyncDirectory(dir);
  return 0;
}

}  // namespace platform
