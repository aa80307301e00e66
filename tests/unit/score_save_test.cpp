// Saving "scores.txt" where the file is not a plain file in a plain folder:
// links, read-only files and folders, a file-size limit, a full disk, files
// beside it that look like temporaries, games saving at once and a game
// killed while it saves. Each save runs in a child process that
// ends as the game does (a fatal error exits with -1), as an unprivileged user,
// since root ignores the permissions that these cases are about.
#include "game/high_scores.h"
#include "platform/runtime.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A save held at one of its steps, without a hook in the game: this test
// program's own fsync, ftruncate and fallocate, which the game's code linked
// into it calls in place of the C library's. A child that is to be held arms
// the steps in `holdAt`; the first of them that it reaches (a flush or a cut
// before it runs, a reservation after) says so on `stepReached` and waits
// until `stepMayGo` gives a byte or is closed.
namespace {
enum HoldStep : unsigned { AtFlush = 1, AtCut = 2, AfterReserving = 4 };
unsigned holdAt = 0;
int stepReached = -1;
int stepMayGo = -1;

void HoldIfArmed(HoldStep step) {
  if ((holdAt & step) == 0) return;
  holdAt = 0;
  (void)write(stepReached, "h", 1);
  close(stepReached);
  char go = 0;
  while (read(stepMayGo, &go, 1) < 0 && errno == EINTR) {
  }
}
} // namespace

extern "C" int fsync(int fd) {
  HoldIfArmed(AtFlush);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
  HoldIfArmed(AtCut);
  return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  const int result = static_cast<int>(syscall(SYS_fallocate, fd, mode, offset, length));
  const int error = errno;
  HoldIfArmed(AfterReserving);
  errno = error;
  return result;
}

namespace {

constexpr uid_t Nobody = 65534;
constexpr int CannotDropPrivileges = 77;
constexpr int SetUpFailed = 78;

const std::string OldBytes = "100\r\nOLD\r\n";

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

HighScoreTable NewTable(std::size_t nameLength = 0) {
  HighScoreTable table;
  table.created = true;
  for (int i = 0; i < ScoreRows; ++i) {
    table.highScore[i] = 1500 - 100 * i;
    table.highName[i] = "PILOT" + std::to_string(i);
    table.highName[i].resize(std::max(nameLength, table.highName[i].size()), 'L');
  }
  return table;
}

const std::string NewBytes = ScoreFileBytes(NewTable());
// Longer than the new table.
const std::string LongBytes = ScoreFileBytes(NewTable(40));
// A file of more than one 4096-byte page.
const HighScoreTable TwoPageTable = NewTable(400);

// A pid that belonged to a process that has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

struct ChildResult {
  int status = 0;
  std::string errors; // what it wrote to standard error
};

// A save running in a child process; `errors` reads what it writes to
// standard error.
struct RunningSave {
  pid_t pid = -1;
  int errors = -1;
};

// Starts `prepare` and then the game's save of `table` in a child process,
// inside `folder`, as an unprivileged user. Root hands the folder to that user
// first; a test that is not run as root already is one.
RunningSave StartSaveInChild(const std::string& folder, const std::function<bool()>& prepare,
                             const std::function<void()>& beforeSave, const HighScoreTable& table) {
  const bool root = geteuid() == 0;
  if (root && chown(folder.c_str(), Nobody, Nobody) != 0) return {};
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (root && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
      _exit(CannotDropPrivileges);
    if (chdir(folder.c_str()) != 0 || !prepare()) _exit(SetUpFailed);
    ModuleInit();
    beforeSave();
    WriteScoreFile(table);
    std::exit(0);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

ChildResult FinishSave(const RunningSave& save) {
  ChildResult result;
  if (save.pid < 0) return result;
  char buffer[4096];
  for (ssize_t n; (n = read(save.errors, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.errors.append(buffer, static_cast<std::size_t>(n));
  }
  close(save.errors);
  waitpid(save.pid, &result.status, 0);
  return result;
}

ChildResult SaveInChild(const std::string& folder, const std::function<bool()>& prepare,
                        const std::function<void()>& beforeSave,
                        const HighScoreTable& table = NewTable()) {
  return FinishSave(StartSaveInChild(folder, prepare, beforeSave, table));
}

void LimitFileSize() {
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &limit);
}

void NoLimit() {}

// This process's fallocate fails as on a file system that has none, so that
// glibc falls back to writing zeros past the end of the file.
void WithoutFallocate() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
    _exit(SetUpFailed);
}

void LimitFileSizeWithoutFallocate() {
  LimitFileSize();
  WithoutFallocate();
}

bool MakeFile(const std::string& path, const std::string& bytes, mode_t mode) {
  WriteBytes(path, bytes);
  return chmod(path.c_str(), mode) == 0;
}

bool AgeBy(const std::string& path, int seconds) {
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  return utimes(path.c_str(), times) == 0;
}

struct SaveCase {
  const char* what;
  std::function<bool()> prepare;      // in the folder, as the unprivileged user
  std::function<void()> beforeSave;   // in the child, just before the save
  bool saves;                         // else the write fatal error
  std::vector<std::string> entries;   // the folder afterwards
  std::function<void(const std::string& folder)> check;
};

std::vector<SaveCase> SaveCases() {
  return {
      {"a symlinked file: the target is replaced and the link stays",
       [] {
         return mkdir("data", 0755) == 0 && MakeFile("data/real.txt", OldBytes, 0640) &&
                symlink("data/real.txt", "scores.txt") == 0;
       },
       NoLimit, true, {"data", "scores.txt"},
       [](const std::string& f) {
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/scores.txt")));
         std::error_code notALink;
         EXPECT_EQ(fs::read_symlink(f + "/scores.txt", notALink), "data/real.txt");
         EXPECT_EQ(ReadBytes(f + "/data/real.txt"), NewBytes);
         EXPECT_EQ(ModeOf(f + "/data/real.txt") & 07777, 0640u);
         EXPECT_EQ(Entries(f + "/data"), std::vector<std::string>{"real.txt"});
       }},
      {"a link to a setuid file of mode 6777: read and write bits only",
       [] { return MakeFile("target", OldBytes, 06777) && symlink("target", "scores.txt") == 0; },
       NoLimit, true, {"scores.txt", "target"},
       [](const std::string& f) {
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/scores.txt")));
         EXPECT_EQ(ReadBytes(f + "/target"), NewBytes);
         EXPECT_EQ(ModeOf(f + "/target") & 07777, 0666u);
       }},
      {"a first file gets 0644 whatever the umask", [] { umask(077); return true; }, NoLimit, true,
       {"scores.txt"},
       [](const std::string& f) {
         EXPECT_EQ(ReadBytes(f + "/scores.txt"), NewBytes);
         EXPECT_EQ(ModeOf(f + "/scores.txt") & 07777, 0644u);
       }},
      {"a read-only file stays as it is", [] { return MakeFile("scores.txt", OldBytes, 0444); },
       NoLimit, false, {"scores.txt"},
       [](const std::string& f) {
         EXPECT_EQ(ReadBytes(f + "/scores.txt"), OldBytes);
         EXPECT_EQ(ModeOf(f + "/scores.txt") & 07777, 0444u);
       }},
      {"a writable file in a read-only folder is rewritten in place",
       [] { return MakeFile("scores.txt", OldBytes, 0600) && chmod(".", 0555) == 0; }, NoLimit,
       true, {"scores.txt"},
       [](const std::string& f) {
         EXPECT_EQ(ReadBytes(f + "/scores.txt"), NewBytes);
         EXPECT_EQ(ModeOf(f + "/scores.txt") & 07777, 0600u);
       }},
      {"a shorter table rewritten in place is cut to its own length",
       [] { return MakeFile("scores.txt", LongBytes, 0600) && chmod(".", 0555) == 0; }, NoLimit,
       true, {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), NewBytes); }},
      {"a file-size limit gives the write error and keeps the old file",
       [] { return MakeFile("scores.txt", OldBytes, 0644); }, LimitFileSize, false,
       {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), OldBytes); }},
      {"a file-size limit in a read-only folder keeps the old file",
       [] { return MakeFile("scores.txt", OldBytes, 0644) && chmod(".", 0555) == 0; },
       LimitFileSize, false, {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), OldBytes); }},
      {"the same where glibc emulates fallocate by writing",
       [] { return MakeFile("scores.txt", OldBytes, 0644) && chmod(".", 0555) == 0; },
       LimitFileSizeWithoutFallocate, false, {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), OldBytes); }},
      {"a file-size limit below the new and the old length, in a read-only folder",
       [] { return MakeFile("scores.txt", LongBytes, 0644) && chmod(".", 0555) == 0; },
       LimitFileSize, false, {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), LongBytes); }},
      {"a link to a FIFO is no file to replace",
       [] { return mkfifo("pipe", 0644) == 0 && symlink("pipe", "scores.txt") == 0; }, NoLimit,
       false, {"pipe", "scores.txt"},
       [](const std::string& f) {
         EXPECT_TRUE(S_ISFIFO(ModeOf(f + "/pipe")));
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/scores.txt")));
       }},
      {"a loop of links gives the write error",
       [] { return symlink("other", "scores.txt") == 0 && symlink("scores.txt", "other") == 0; },
       NoLimit, false, {"other", "scores.txt"},
       [](const std::string& f) {
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/scores.txt")));
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/other")));
       }},
  };
}

// The cases' folders, handed to the unprivileged user, removed afterwards.
class CaseFolders {
 public:
  CaseFolders() {
    char pattern[] = "/tmp/cf_save_XXXXXX";
    if (mkdtemp(pattern)) top_ = pattern;
    chmod(top_.c_str(), 0755);
  }
  ~CaseFolders() {
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  std::string Next() {
    const std::string folder = top_ + "/case" + std::to_string(count_++);
    mkdir(folder.c_str(), 0755);
    return folder;
  }

 private:
  std::string top_;
  int count_ = 0;
};

bool CouldNotDropPrivileges(const ChildResult& result) {
  return WIFEXITED(result.status) && WEXITSTATUS(result.status) == CannotDropPrivileges;
}

// The child's end: 0 and silence when it saved, else the write fatal error.
void ExpectEnding(const ChildResult& result, bool saves) {
  const std::string writeMessage = "No nyt t\xC3\xA4\xC3\xA4 homma meni kyll\xC3\xA4 aivan l\xC3\xA4skiks.\n";
  if (!WIFEXITED(result.status)) {
    ADD_FAILURE() << "the save was ended by signal " << WTERMSIG(result.status);
    return;
  }
  ASSERT_NE(WEXITSTATUS(result.status), SetUpFailed);
  if (saves) {
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.errors;
    EXPECT_EQ(result.errors, "");
  } else {
    EXPECT_EQ(WEXITSTATUS(result.status), 255);
    EXPECT_EQ(result.errors, writeMessage);
  }
}

TEST(ScoreSave, HostileFilesAndFoldersAsAnUnprivilegedUser) {
  CaseFolders folders;
  for (const SaveCase& c : SaveCases()) {
    SCOPED_TRACE(c.what);
    const std::string folder = folders.Next();
    const ChildResult result = SaveInChild(folder, c.prepare, c.beforeSave);
    chmod(folder.c_str(), 0755);
    if (CouldNotDropPrivileges(result)) GTEST_SKIP() << "cannot run as an unprivileged user here";
    ExpectEnding(result, c.saves);
    std::vector<std::string> expected = c.entries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected) << "nothing else, no temporary, is left in the folder";
    c.check(folder);
  }
}

// A tmpfs of 64 KB on a fresh folder, mounted in a mount namespace of this
// test process's own so that nothing stays mounted if the test dies. `why`
// says what refused it.
class SmallDisk {
 public:
  SmallDisk() {
    char pattern[] = "/tmp/cf_disk_XXXXXX";
    if (!mkdtemp(pattern)) {
      why = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    folder = pattern;
    if (unshare(CLONE_NEWNS) != 0)
      why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      why = std::string("making / private: ") + std::strerror(errno);
    else if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
      why = std::string("mount tmpfs: ") + std::strerror(errno);
    else
      mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder.c_str(), MNT_DETACH);
    rmdir(folder.c_str());
  }
  bool Mounted() const { return mounted_; }

  std::string folder;
  std::string why;

 private:
  bool mounted_ = false;
};

// Fills the disk that holds `path` to its last byte.
void FillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

TEST(ScoreSave, AFullDiskKeepsTheOldTableWhenRewritingInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for the full disk needs root";
  // The old table fills part of one page; the new one needs a second page,
  // which the full disk does not have.
  ASSERT_GT(ScoreFileBytes(TwoPageTable).size(), 4096u);
  const struct {
    const char* what;
    std::function<void()> beforeSave;
  } cases[] = {{"with fallocate", NoLimit}, {"where glibc emulates fallocate by writing", WithoutFallocate}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs for the full disk: " << disk.why;
    const std::string scores = disk.folder + "/scores.txt";
    WriteBytes(scores, OldBytes);
    ASSERT_EQ(chown(scores.c_str(), Nobody, Nobody), 0);
    FillUp(disk.folder + "/ballast");
    // The folder is made read-only, so that the save goes in place.
    const ChildResult result =
        SaveInChild(disk.folder, [] { return chmod(".", 0555) == 0; }, c.beforeSave, TwoPageTable);
    if (CouldNotDropPrivileges(result)) GTEST_SKIP() << "cannot run as an unprivileged user here";
    ExpectEnding(result, false);
    EXPECT_EQ(ReadBytes(scores), OldBytes);
    EXPECT_EQ(Entries(disk.folder), (std::vector<std::string>{"ballast", "scores.txt"}));
  }
}

// The name a save of process `pid` in a new PID namespace gives its temporary;
// empty where no such namespace can be made.
std::string PrefixInAnotherPidNamespace(pid_t pid) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (unshare(CLONE_NEWPID) != 0) _exit(1);
    const pid_t first = fork(); // the first process of the new namespace
    if (first == 0) {
      const std::string prefix = SaveTemporaryPrefix("scores.txt", pid);
      const bool sent = write(pipeFds[1], prefix.data(), prefix.size()) == static_cast<ssize_t>(prefix.size());
      _exit(sent ? 0 : 1);
    }
    int status = 0;
    waitpid(first, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  close(pipeFds[1]);
  std::string prefix;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    prefix.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? prefix : "";
}

enum class Made { File, Link, Folder, OthersFile };

struct FolderEntry {
  std::string name;
  Made made;
  bool removed; // by a successful save
};

std::vector<FolderEntry> EntriesBesideTheScores(pid_t dead, pid_t live) {
  // "scores.txt.cf-save-<16 hex digits of the host>-<pid>-"
  const std::string ours = SaveTemporaryPrefix("scores.txt", dead);
  const std::size_t at = std::string("scores.txt.cf-save-").size();
  const std::string host = ours.substr(at, 16);
  std::string otherHost = ours;
  otherHost.replace(at, 16, host == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef");
  std::vector<FolderEntry> entries = {
      {ours + "Ab3xYz", Made::File, true},
      {ours + "000000", Made::File, true},
      // A player's own files, whatever they look like.
      {"scores.txt.tmp-backup", Made::File, false},
      {"scores.txt.tmp-2019-copy12", Made::File, false},
      {"scores.txt.tmp-" + std::to_string(dead) + "-Ab3xYz", Made::File, false},
      {"scores.txt.bak", Made::File, false},
      // Nearly a temporary's name.
      {ours + "Ab3xYzq", Made::File, false},
      {ours + "Ab3xY", Made::File, false},
      {ours + "Ab3_Yz", Made::File, false},
      {"copy-" + ours + "Ab3xYz", Made::File, false},
      {"other.txt" + ours.substr(std::string("scores.txt").size()) + "Ab3xYz", Made::File, false},
      {"scores.txt.cf-save-" + host + "-0" + std::to_string(dead) + "-Ab3xYz", Made::File, false},
      // A save still running, and saves whose pids we cannot judge.
      {SaveTemporaryPrefix("scores.txt", live) + "Qq9Rr0", Made::File, false},
      {otherHost + "Ab3xYz", Made::File, false},
      // The right name on what is no regular file of ours.
      {ours + "Lnk000", Made::Link, false},
      {ours + "Dir000", Made::Folder, false},
  };
  const std::string otherNamespace = PrefixInAnotherPidNamespace(dead);
  if (!otherNamespace.empty()) {
    EXPECT_NE(otherNamespace, ours);
    entries.push_back({otherNamespace + "Ab3xYz", Made::File, false});
  }
  if (geteuid() == 0) entries.push_back({ours + "Root00", Made::OthersFile, false});
  return entries;
}

TEST(ScoreSave, OnlyTemporariesOfThisHostsEndedSavesAreRemoved) {
  CaseFolders folders;
  const std::string folder = folders.Next();
  const std::vector<FolderEntry> entries = EntriesBesideTheScores(DeadPid(), getpid());
  for (const FolderEntry& e : entries)
    if (e.made == Made::OthersFile) WriteBytes(folder + "/" + e.name, "root's");
  const ChildResult result = SaveInChild(
      folder,
      [&] {
        bool made = MakeFile("scores.txt", OldBytes, 0644) && MakeFile("elsewhere", "keep", 0644);
        for (const FolderEntry& e : entries) {
          if (e.made == Made::File) made = made && MakeFile(e.name, "temp", 0600) && AgeBy(e.name, 3600);
          if (e.made == Made::Link) made = made && symlink("elsewhere", e.name.c_str()) == 0;
          if (e.made == Made::Folder) made = made && mkdir(e.name.c_str(), 0755) == 0;
        }
        return made;
      },
      NoLimit);
  if (CouldNotDropPrivileges(result)) GTEST_SKIP() << "cannot run as an unprivileged user here";
  ExpectEnding(result, true);
  EXPECT_EQ(ReadBytes(folder + "/scores.txt"), NewBytes);
  EXPECT_EQ(ReadBytes(folder + "/elsewhere"), "keep");
  for (const FolderEntry& e : entries)
    EXPECT_EQ(ModeOf(folder + "/" + e.name) == 0, e.removed) << e.name;
}

// Fifteen rows of six-letter names, or, with `best`, the table after a game
// that placed first under that name: the last row drops out.
HighScoreTable SixLetterTable(const std::string& best = "") {
  HighScoreTable table;
  table.created = true;
  for (int i = 0; i < ScoreRows; ++i) {
    table.highScore[i] = 1500 - 100 * i;
    table.highName[i] = (i < 10 ? "PPPP0" : "PPPP") + std::to_string(i);
  }
  if (best.empty()) return table;
  for (int i = ScoreRows - 1; i > 0; --i) {
    table.highScore[i] = table.highScore[i - 1];
    table.highName[i] = table.highName[i - 1];
  }
  table.highScore[0] = 1600;
  table.highName[0] = best;
  return table;
}

// What happens while the first game's save is held.
enum class WhileHeld {
  ItIsKilled,          // the game is killed there
  ASecondGameSaves,    // another game saves meanwhile; the first then goes on
  ItStaysForTheSecond, // the first stays held for as long as the second saves
};

// Games rewriting the table in place, as where the folder takes no temporary
// file. "A" is shorter than the six-letter name it pushes out, so its save
// must cut the file; "BBBBBB" makes the file longer.
TEST(ScoreSave, AnInPlaceSaveLeavesAWholeTableWhenKilledOrMetByAnother) {
  const HighScoreTable six = SixLetterTable();
  const HighScoreTable shorter = SixLetterTable("A");
  const HighScoreTable longer = SixLetterTable("BBBBBB");
  ASSERT_LT(ScoreFileBytes(shorter).size(), ScoreFileBytes(six).size());
  ASSERT_GT(ScoreFileBytes(longer).size(), ScoreFileBytes(six).size());
  const struct {
    const char* what;
    unsigned holdAt;
    WhileHeld whileHeld;
    const HighScoreTable& old;
    const HighScoreTable& first;
    bool secondSaves;            // "BBBBBB"'s save; else it gets the write error
    const HighScoreTable& table; // the file's table at the end
  } cases[] = {
      {"killed inside the flush: its own table, cut to its length", AtFlush, WhileHeld::ItIsKilled, six,
       shorter, false, shorter},
      {"killed when growing, after the room is reserved: the old table", AfterReserving,
       WhileHeld::ItIsKilled, shorter, longer, false, shorter},
      {"a second game waits for the first, then writes its whole table", AtCut | AtFlush,
       WhileHeld::ASecondGameSaves, six, shorter, true, longer},
      {"a second game gives up on a first that keeps the file, which ends whole", AtCut | AtFlush,
       WhileHeld::ItStaysForTheSecond, six, shorter, false, shorter},
  };
  CaseFolders folders;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = folders.Next();
    const std::string oldBytes = ScoreFileBytes(c.old);
    int reached[2];
    int mayGo[2];
    ASSERT_EQ(pipe(reached), 0);
    ASSERT_EQ(pipe(mayGo), 0);
    const RunningSave held = StartSaveInChild(
        folder, [&] { return MakeFile("scores.txt", oldBytes, 0644) && chmod(".", 0555) == 0; },
        [&] {
          close(reached[0]);
          close(mayGo[1]);
          stepReached = reached[1];
          stepMayGo = mayGo[0];
          holdAt = c.holdAt;
        },
        c.first);
    close(reached[1]);
    close(mayGo[0]);
    char byte = 0;
    const bool wasHeld = read(reached[0], &byte, 1) == 1; // else it ended without reaching the step
    close(reached[0]);
    ChildResult secondResult;
    if (wasHeld && c.whileHeld == WhileHeld::ItIsKilled) kill(held.pid, SIGKILL);
    if (wasHeld && c.whileHeld != WhileHeld::ItIsKilled) {
      const RunningSave other = StartSaveInChild(folder, [] { return true; }, NoLimit, longer);
      if (c.whileHeld == WhileHeld::ASecondGameSaves) {
        // Time for the second save to run ahead, if nothing stops it.
        pollfd ended = {other.errors, POLLIN, 0};
        (void)poll(&ended, 1, 2000);
        (void)write(mayGo[1], "g", 1);
      }
      secondResult = FinishSave(other);
    }
    close(mayGo[1]);
    const ChildResult firstResult = FinishSave(held);
    chmod(folder.c_str(), 0755);
    if (CouldNotDropPrivileges(firstResult)) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_TRUE(wasHeld) << "the save never reached the step it is held at: " << firstResult.errors;
    if (c.whileHeld == WhileHeld::ItIsKilled) {
      EXPECT_TRUE(WIFSIGNALED(firstResult.status) && WTERMSIG(firstResult.status) == SIGKILL);
    } else {
      ExpectEnding(firstResult, true);
      ExpectEnding(secondResult, c.secondSaves);
    }
    EXPECT_EQ(ReadBytes(folder + "/scores.txt"), ScoreFileBytes(c.table));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"scores.txt"});
  }
}

} // namespace
