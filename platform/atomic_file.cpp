// Replacing a file so that it is never seen half-written.
//
// The new contents go to a temporary file in the same folder (a rename only
// replaces atomically within one file system), are flushed to disk, and the
// temporary file is renamed over the old one. Until that rename the old file
// is untouched; after it, the folder is flushed so the rename itself survives
// a crash.
//
// The file is the player's: a symlink is followed and its target replaced, so
// the link stays a link; the new file takes only the old one's read and write
// bits; a file this user may not write stays as it is, though the folder would
// let a rename replace it. Where the folder takes no temporary file but the
// file itself is writable, the file is rewritten in place instead. That is not
// atomic: the old bytes are not touched until the new ones are sure to fit
// (within the file-size limit, their room on the disk reserved), but a failure
// or a kill after the write has begun can leave the new contents, or a mixture
// of new and old while the write and the cut run. Saves of the same file take
// turns, so that one save's cut never falls on another's bytes.
//
// A save's temporary is "<file>.cf-save-<host>-<pid>-XXXXXX". <host> is 16 hex
// digits hashed from this boot's id, the host name and the writer's PID
// namespace; <pid> is the writer's process id in that namespace. Only a name of
// exactly that form, with our own <host>, tells a later save whose file it is
// and whether its writer is gone: a pid means nothing to a process on another
// machine or in another container, even one sharing the folder and the kernel.
// Every other name in the folder is the player's and stays.
#include "platform/runtime_internal.h"
#include "platform/streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// As many links as the kernel itself follows before it gives up (ELOOP).
constexpr int MostLinksFollowed = 40;
constexpr std::size_t MkstempLetters = 6;
constexpr std::size_t HostDigits = 16;
constexpr std::size_t MostPidDigits = 9;
const char TemporaryMarker[] = ".cf-save-";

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

// The file a path names once every symlink on its last component is followed;
// a link's relative text counts from the link's own folder. Empty for a loop.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < MostLinksFollowed; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t n = readlink(current.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return std::string(); // changed meanwhile
    const std::string target(text.data(), static_cast<std::size_t>(n));
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  return std::string();
}

// The file as it stands before the save.
struct OldFile {
  bool exists = false;
  struct stat info {};
};

// False when the file must not be replaced: it is no regular file (a folder,
// a FIFO, a device), or this user may not write it.
bool LookAtOldFile(const std::string& path, OldFile& old) {
  if (lstat(path.c_str(), &old.info) != 0) return errno == ENOENT;
  old.exists = true;
  return S_ISREG(old.info.st_mode) && access(path.c_str(), W_OK) == 0;
}

bool FillAndFlush(int fd, const std::string& contents) {
  return WriteAll(fd, contents) && fsync(fd) == 0;
}

bool WithinFileSizeLimit(std::size_t size) {
  struct rlimit limit {};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || size <= limit.rlim_cur; // RLIM_INFINITY is the largest
}

// Disk room for a file of `size` bytes, taken beyond its `oldSize` bytes
// without making it longer, so that a save killed before its write leaves the
// old contents alone. Where the file system cannot reserve past the end
// (EOPNOTSUPP), glibc's posix_fallocate makes the file longer with zeros
// instead, which the write then covers straight away; if that stops midway (a
// full disk, the file-size limit), the file is cut back to its old length.
bool ReserveRoom(int fd, off_t oldSize, off_t size) {
  if (size <= oldSize) return true;
  int failure = fallocate(fd, FALLOC_FL_KEEP_SIZE, oldSize, size - oldSize) == 0 ? 0 : errno;
  if (failure == EOPNOTSUPP || failure == ENOSYS) failure = posix_fallocate(fd, oldSize, size - oldSize);
  if (failure == 0) return true;
  (void)ftruncate(fd, oldSize); // also gives back what a reservation stopped midway took
  errno = failure;
  return false;
}

// A save that rewrites in place flushes a few hundred bytes, so another one
// holds the file for moments; a holder that keeps it this long is stuck
// (stopped, or on a hung network disk). Writing past it would let its late
// write and cut fall on this save's bytes, so this save gives up instead and
// leaves the file to it.
constexpr int LockWaitSeconds = 10;
constexpr long LockPollNanoseconds = 50 * 1000 * 1000;

double SecondsNow() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The file to this save alone, as far as other saves are concerned: an
// advisory lock, released when `fd` is closed. False when another save held
// it for the whole wait. A file system without locks (ENOLCK on some network
// disks) is written unlocked, as a save there could never be made otherwise.
bool TakeTurn(int fd) {
  const double giveUp = SecondsNow() + LockWaitSeconds;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (SecondsNow() >= giveUp) return false;
    const timespec pause {0, LockPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

// The file's own bytes rewritten, one save at a time: its length read under
// the lock, room reserved, overwritten from the start, cut to the new length,
// and only then flushed, so that the slow flush never runs while the file
// holds new bytes followed by old ones. A file-size limit below the new length
// would stop the write midway even inside the old length, so it is tested
// first.
bool RewriteInPlace(const std::string& path, const std::string& contents) {
  if (!WithinFileSizeLimit(contents.size())) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const off_t size = static_cast<off_t>(contents.size());
  const bool written = TakeTurn(fd) && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ReserveRoom(fd, info.st_size, size) && WriteAll(fd, contents) &&
                       (size >= info.st_size || ftruncate(fd, size) == 0) && fsync(fd) == 0;
  return close(fd) == 0 && written;
}

// Some file systems refuse to flush a folder; the rename has happened by then,
// so that is not reported as a failure.
void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

bool IsMkstempLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string FirstLineOf(const char* path) {
  std::string line;
  if (FILE* file = std::fopen(path, "re")) {
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n' && line.size() < 256;)
      line.push_back(static_cast<char>(c));
    std::fclose(file);
  }
  return line;
}

// Who writes temporaries from here: the <host> of their names, and whether it
// is known well enough to judge other saves' pids by it. The boot id sets this
// machine apart from others sharing the folder (and from its own earlier
// boots, whose pids are reused); the PID namespace's inode sets apart the
// containers on this kernel. Without either, no temporary is judged at all.
struct SaverHost {
  std::string tag;
  bool known = false;
};

SaverHost ThisHost() {
  const std::string boot = FirstLineOf("/proc/sys/kernel/random/boot_id");
  char name[256] = {};
  (void)gethostname(name, sizeof name - 1);
  struct stat pidNamespace {};
  const bool namespaceKnown = stat("/proc/self/ns/pid", &pidNamespace) == 0;
  const std::string identity = boot + "\n" + name + "\n" + std::to_string(pidNamespace.st_dev) + ":" +
                               std::to_string(pidNamespace.st_ino);
  std::uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
  for (const unsigned char c : identity) hash = (hash ^ c) * 1099511628211ull;
  char digits[HostDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return {digits, !boot.empty() && namespaceKnown};
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The writer's pid when `name` is exactly "<prefix><pid>-XXXXXX", else 0.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size() + 2 + MkstempLetters || name.compare(0, prefix.size(), prefix) != 0)
    return 0;
  const std::size_t dash = name.size() - MkstempLetters - 1;
  if (name[dash] != '-') return 0;
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!IsMkstempLetter(name[i])) return 0;
  const std::string pid = name.substr(prefix.size(), dash - prefix.size());
  if (pid.size() > MostPidDigits || pid[0] == '0') return 0;
  for (const char c : pid)
    if (c < '0' || c > '9') return 0;
  return static_cast<pid_t>(std::stol(pid));
}

// Temporaries of this host's saves whose process was killed midway. A name is
// removed, never followed, and only when it is exactly a temporary's name, a
// regular file of this user, and no process has its writer's pid (EPERM from
// kill means a process of another user has it: still a writer).
void RemoveStaleTemporaries(const std::string& path) {
  const SaverHost host = ThisHost();
  if (!host.known) return;
  const std::string prefix = BaseName(path) + TemporaryMarker + host.tag + "-";
  DIR* dir = opendir(FolderOf(path).c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t pid = WriterOf(name, prefix);
    if (pid <= 0) continue;
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid())
      continue;
    if (kill(pid, 0) != 0 && errno == ESRCH) (void)unlinkat(dirFd, name.c_str(), 0);
  }
  closedir(dir);
}

// The new contents in a temporary beside `path`, renamed over it. Sets
// `noRoom` when the folder took no temporary file at all.
bool ReplaceThroughTemporary(const std::string& path, const OldFile& old, const std::string& contents,
                             bool& noRoom) {
  // The name tells a later save whether this one still runs.
  const std::string pattern = SaveTemporaryPrefix(path, getpid()) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    noRoom = errno == EACCES || errno == EPERM || errno == EROFS;
    return false;
  }
  const std::string temporary(name.data());
  if (old.exists) (void)fchown(fd, old.info.st_uid, old.info.st_gid); // works for root or one's own groups
  // Never execute, setuid, setgid or sticky: only the old file's read and write bits.
  const bool filled = fchmod(fd, old.exists ? (old.info.st_mode & 0666) : 0644) == 0 &&
                      FillAndFlush(fd, contents);
  const bool closed = close(fd) == 0;
  if (!filled || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}

} // namespace

std::string SaveTemporaryPrefix(const std::string& path, int pid) {
  return path + TemporaryMarker + ThisHost().tag + "-" + std::to_string(pid) + "-";
}

bool ReplaceFileAtomically(const String& path, const std::string& contents) {
  if (path.empty()) return false;
  const std::string target = FollowLinks(path);
  OldFile old;
  if (target.empty() || !LookAtOldFile(target, old)) return false;
  bool noRoom = false;
  bool saved = ReplaceThroughTemporary(target, old, contents, noRoom);
  if (!saved && noRoom && old.exists) saved = RewriteInPlace(target, contents);
  if (saved) RemoveStaleTemporaries(target);
  return saved;
}
