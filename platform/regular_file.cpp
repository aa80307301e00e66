// Regular files only, opened without blocking and read within a size limit.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

void Note(FileProblem* problem, FileProblem::Kind kind, int error = 0) {
  if (problem) *problem = FileProblem{kind, error};
}

FileProblem::Kind KindOfOpenError(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR: // a folder on the way is a file: the file cannot be there
    return FileProblem::Missing;
  case ENXIO: // a socket, or a device with nothing behind it
  case ENODEV:
    return FileProblem::NotRegular;
  default:
    return FileProblem::Unreadable;
  }
}

} // namespace

int OpenRegularFile(const std::string& path, struct stat& info, FileProblem* problem) {
  // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a
  // writer; O_NOCTTY keeps a terminal named here from becoming ours.
  int fd;
  do fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    Note(problem, KindOfOpenError(error), error);
    return -1;
  }
  if (fstat(fd, &info) != 0) {
    Note(problem, FileProblem::Unreadable, errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    Note(problem, FileProblem::NotRegular);
    close(fd);
    return -1;
  }
  // Regular files ignore O_NONBLOCK today; clearing it keeps reads plain
  // should a file system ever honour it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Note(problem, FileProblem::Unreadable, errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadAndClose(int fd, const struct stat& info, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                  FileProblem* problem) {
  bytes.clear();
  if (fd < 0) return false;
  if (info.st_size < 0 || info.st_size > maxBytes) {
    Note(problem, FileProblem::TooLarge);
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
        Note(problem, FileProblem::TooLarge);
        ok = false;
        break;
      }
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, std::size_t(maxBytes) + 1));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Note(problem, FileProblem::Unreadable, errno);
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
                     struct stat* info, FileProblem* problem) {
  struct stat opened {};
  const int fd = OpenRegularFile(path, opened, problem);
  if (info) *info = opened;
  return ReadAndClose(fd, opened, maxBytes, bytes, problem);
}

std::string DescribeFileProblem(const FileProblem& problem) {
  switch (problem.kind) {
  case FileProblem::None:
    break;
  case FileProblem::Missing:
    return "missing";
  case FileProblem::NotRegular:
    return "not a regular file";
  case FileProblem::TooLarge:
    return "too large";
  case FileProblem::Unreadable:
    return problem.error ? std::string("cannot be read (") + std::strerror(problem.error) + ")" : "cannot be read";
  case FileProblem::Damaged:
    return "damaged";
  }
  return "cannot be read";
}

void ReportUnloadableFile(const std::string& path, const FileProblem& problem) {
  // Every world loads all its files again: without the memory of what was
  // told, a missing folder would repeat its lines at each world.
  static std::mutex guard;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (!told.insert(path).second) return;
  }
  const std::string line = "cannot load " + path + ": " + DescribeFileProblem(problem) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
