// Replacing a file so that it is never seen half-written.
//
// The new contents go to a temporary file in the same folder (a rename only
// replaces atomically within one file system), are flushed to disk, and the
// temporary file is renamed over the old one. Until that rename the old file
// is untouched; after it, the folder is flushed so the rename itself survives
// a crash.
#include "platform/runtime_internal.h"
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The new file keeps the old one's permissions; a first file gets the usual 0644.
void CopyPermissions(int fd, const std::string& path) {
  struct stat old {};
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  (void)fchmod(fd, mode);
}

bool FillTemporary(int fd, const std::string& path, const std::string& contents) {
  CopyPermissions(fd, path);
  if (!WriteAll(fd, contents)) return false;
  return fsync(fd) == 0;
}

// Some file systems refuse to flush a folder; the rename has happened by then,
// so that is not reported as a failure.
void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

} // namespace

bool ReplaceFileAtomically(const String& path, const std::string& contents) {
  if (path.empty()) return false;
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const std::string temporary(name.data());

  const bool filled = FillTemporary(fd, path, contents);
  const bool closed = close(fd) == 0;
  if (!filled || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}
