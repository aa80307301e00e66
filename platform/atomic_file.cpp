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
// file itself is writable, the file is rewritten in place instead, which is
// not atomic but saves the entry.
#include "platform/runtime_internal.h"
#include "platform/streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

namespace {

// As many links as the kernel itself follows before it gives up (ELOOP).
constexpr int MostLinksFollowed = 40;
// Temporaries without a writer's pid come from older builds; one that has
// not changed for this long belongs to no save in progress.
constexpr time_t UnnamedTemporaryAge = 10 * 60;
constexpr std::size_t MkstempLetters = 6;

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

// The file's own bytes rewritten: truncated, written and flushed.
bool RewriteInPlace(const std::string& path, const std::string& contents) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool written = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) == 0 &&
                       FillAndFlush(fd, contents);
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

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// What a temporary's name says about its writer.
enum class Writer { NotATemporary, Named, Unnamed };

// "<base>.tmp-<pid>-XXXXXX" names its writer; "<base>.tmp-XXXXXX" does not.
Writer WriterOf(const std::string& name, const std::string& prefix, pid_t& pid) {
  if (name.size() < prefix.size() + MkstempLetters || name.compare(0, prefix.size(), prefix) != 0)
    return Writer::NotATemporary;
  for (std::size_t i = name.size() - MkstempLetters; i < name.size(); ++i)
    if (!IsMkstempLetter(name[i])) return Writer::NotATemporary;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - MkstempLetters);
  if (middle.empty()) return Writer::Unnamed;
  if (middle.back() != '-' || !AllDigits(middle.substr(0, middle.size() - 1))) return Writer::NotATemporary;
  pid = static_cast<pid_t>(std::stol(middle.substr(0, middle.size() - 1)));
  return pid > 0 ? Writer::Named : Writer::NotATemporary;
}

bool IsStale(Writer writer, pid_t pid, const struct stat& info) {
  // EPERM means the process lives under another user: still a writer.
  if (writer == Writer::Named) return kill(pid, 0) != 0 && errno == ESRCH;
  return writer == Writer::Unnamed && info.st_mtime + UnnamedTemporaryAge < time(nullptr);
}

// Temporaries of saves whose process was killed midway. Only regular files
// with exactly a temporary's name go, and a link is removed as a name, never
// followed.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    pid_t pid = 0;
    const Writer writer = WriterOf(name, prefix, pid);
    if (writer == Writer::NotATemporary) continue;
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (IsStale(writer, pid, info)) (void)unlinkat(dirFd, name.c_str(), 0);
  }
  closedir(dir);
}

// The new contents in a temporary beside `path`, renamed over it. Sets
// `noRoom` when the folder took no temporary file at all.
bool ReplaceThroughTemporary(const std::string& path, const OldFile& old, const std::string& contents,
                             bool& noRoom) {
  // The writer's pid in the name tells a later save whether this one still runs.
  const std::string pattern = path + ".tmp-" + std::to_string(getpid()) + "-XXXXXX";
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
