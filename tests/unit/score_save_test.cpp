// Saving "scores.txt" where the file is not a plain file in a plain folder:
// links, read-only files and folders, a file-size limit, temporaries left by
// killed saves. Each save runs in a child process that ends as the game does
// (a fatal error exits with -1), as an unprivileged user, since root ignores
// the permissions that these cases are about.
#include "game/high_scores.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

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

HighScoreTable NewTable() {
  HighScoreTable table;
  table.created = true;
  for (int i = 0; i < ScoreRows; ++i) {
    table.highScore[i] = 1500 - 100 * i;
    table.highName[i] = "PILOT" + std::to_string(i);
  }
  return table;
}

const std::string NewBytes = ScoreFileBytes(NewTable());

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

// Runs `prepare` and then the game's save of NewTable() in a child process,
// inside `folder`, as an unprivileged user. Root hands the folder to that user
// first; a test that is not run as root already is one.
ChildResult SaveInChild(const std::string& folder, const std::function<bool()>& prepare,
                        const std::function<void()>& beforeSave) {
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
    WriteScoreFile(NewTable());
    std::exit(0);
  }
  close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.errors.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

void LimitFileSize() {
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &limit);
}

void NoLimit() {}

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

std::vector<SaveCase> SaveCases(pid_t dead, pid_t live) {
  const std::string deadTemp = "scores.txt.tmp-" + std::to_string(dead) + "-Ab3xYz";
  const std::string liveTemp = "scores.txt.tmp-" + std::to_string(live) + "-Qq9Rr0";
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
      {"a file-size limit gives the write error and keeps the old file",
       [] { return MakeFile("scores.txt", OldBytes, 0644); }, LimitFileSize, false,
       {"scores.txt"},
       [](const std::string& f) { EXPECT_EQ(ReadBytes(f + "/scores.txt"), OldBytes); }},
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
      {"stale temporaries are removed, live and foreign ones kept",
       [=] {
         return MakeFile("scores.txt", OldBytes, 0644) && MakeFile(deadTemp, "dead", 0600) &&
                MakeFile(liveTemp, "live", 0600) && MakeFile("scores.txt.tmp-Old123", "old", 0600) &&
                AgeBy("scores.txt.tmp-Old123", 3600) && MakeFile("scores.txt.tmp-New456", "new", 0600) &&
                MakeFile("elsewhere", "keep", 0644) &&
                symlink("elsewhere", ("scores.txt.tmp-" + std::to_string(dead) + "-Lnk000").c_str()) == 0 &&
                MakeFile(deadTemp + "x", "longer name", 0600) && mkdir(("scores.txt.tmp-" + std::to_string(dead) + "-Dir000").c_str(), 0755) == 0;
       },
       NoLimit, true,
       {"elsewhere", "scores.txt", deadTemp + "x", "scores.txt.tmp-" + std::to_string(dead) + "-Dir000",
        "scores.txt.tmp-" + std::to_string(dead) + "-Lnk000", liveTemp, "scores.txt.tmp-New456"},
       [](const std::string& f) {
         EXPECT_EQ(ReadBytes(f + "/scores.txt"), NewBytes);
         EXPECT_EQ(ReadBytes(f + "/elsewhere"), "keep");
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

TEST(ScoreSave, HostileFilesAndFoldersAsAnUnprivilegedUser) {
  const std::string writeMessage = "No nyt t\xC3\xA4\xC3\xA4 homma meni kyll\xC3\xA4 aivan l\xC3\xA4skiks.\n";
  CaseFolders folders;
  for (const SaveCase& c : SaveCases(DeadPid(), getpid())) {
    SCOPED_TRACE(c.what);
    const std::string folder = folders.Next();
    const ChildResult result = SaveInChild(folder, c.prepare, c.beforeSave);
    chmod(folder.c_str(), 0755);
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == CannotDropPrivileges)
      GTEST_SKIP() << "cannot run as an unprivileged user here";
    if (!WIFEXITED(result.status)) {
      ADD_FAILURE() << "the save was ended by signal " << WTERMSIG(result.status);
    } else {
      ASSERT_NE(WEXITSTATUS(result.status), SetUpFailed);
      if (c.saves) {
        EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.errors;
        EXPECT_EQ(result.errors, "");
      } else {
        EXPECT_EQ(WEXITSTATUS(result.status), 255);
        EXPECT_EQ(result.errors, writeMessage);
      }
    }
    std::vector<std::string> expected = c.entries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected) << "nothing else, no temporary, is left in the folder";
    c.check(folder);
  }
}

} // namespace
