// Regular files only, opened without blocking and read within a size limit.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

int OpenRegularFile(const std::string& path, struct stat& info) {
  // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a
  // writer; O_NOCTTY keeps a terminal named here from becoming ours.
  int fd;
  do fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  // Regular files ignore O_NONBLOCK today; clearing it keeps reads plain
  // should a file system ever honour it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadAndClose(int fd, const struct stat& info, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (fd < 0) return false;
  if (info.st_size < 0 || info.st_size > maxBytes) {
    close(fd);
    return false;
  }
  // The size at open is only a first guess: the file may grow or shrink while
  // it is read, and it is read to its end as long as the end comes within the
  // limit.
  bytes.resize(std::size_t(info.st_size) + 1);
  std::size_t got = 0;
  bool ok = true;
  for (;;) {
    if (got == bytes.size()) {
      if (std::int64_t(got) > maxBytes) {
        ok = false;
        break;
      }
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, std::size_t(maxBytes) + 1));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    got += std::size_t(n);
  }
  close(fd);
  if (!ok) {
    bytes = {};
    return false;
  }
  bytes.resize(got);
  return true;
}

bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     struct stat* info) {
  struct stat opened {};
  const int fd = OpenRegularFile(path, opened);
  if (info) *info = opened;
  return ReadAndClose(fd, opened, maxBytes, bytes);
}
