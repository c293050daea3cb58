// The save of high.dat as a player meets it: the real program, started in
// a folder of each kind a player's machine has, playing nothing and
// quitting. Each case says what the program ends with, what it writes on
// standard output, and what high.dat and everything beside it hold after.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "falldowns_run.h"
#include "lock_wait.h"

namespace {

using falldowns_run::Result;
using falldowns_run::RunFalldowns;

constexpr uid_t kNobody = 65534;
constexpr uid_t kRoot = 0;

// The score in a form the save never writes, so that "57\r\n" after the
// run shows that the save took place.
const char kOldScore[] = "  $39\r\nold\r\n";

std::string RuntimeError(int code) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n",
                code);
  return pattern;
}

void Own(const fs::path& path, uid_t user, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

// Fills the disk `dir` is on until it takes no more: data, or new files.
void FillDisk(const fs::path& dir, bool inodes) {
  const std::string block(4096, 'x');
  for (int i = 0; i < 100000; ++i) {
    const fs::path name = dir / ("filler" + std::to_string(i));
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;  // no inode left
    if (!inodes)
      while (write(fd, block.data(), block.size()) > 0) {
      }
    close(fd);
    if (!inodes) return;
  }
}

std::string Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name != "fall.pic" && name != "script.txt" && name != "trace.txt" &&
        name.rfind("filler", 0) != 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// A case this machine's file systems cannot make, and why.
struct Unsupported {
  std::string why;
};

// An access list on `path` that lets user `user` read and write it too, in
// the form the kernel keeps it; for a folder, `list` may be the default
// that its new files take.
bool GrantAccess(const fs::path& path, uid_t user,
                 const char* list_name = "system.posix_acl_access") {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct {
    uint32_t version = 2;
    Entry entries[5];
  } list;
  list.entries[0] = {0x01, 6, ~0u};  // the owner
  list.entries[1] = {0x02, 6, user};
  list.entries[2] = {0x04, 4, ~0u};  // the group
  list.entries[3] = {0x10, 6, ~0u};  // the mask
  list.entries[4] = {0x20, 4, ~0u};  // others
  return setxattr(path.c_str(), list_name, &list, sizeof list, 0) == 0;
}

// File flags, as chattr sets them; Unsupported where the file system has none.
void SetFlags(const fs::path& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int now = 0;
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &now) == 0 &&
                   (now |= flags, ioctl(fd, FS_IOC_SETFLAGS, &now) == 0);
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!set) throw Unsupported{"no file flags here: " + std::string(std::strerror(error))};
}

int FlagsOf(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0) ioctl(fd, FS_IOC_GETFLAGS, &flags), close(fd);
  return flags;
}

// A symbolic link at `link` to `target`, made by user `owner`.
void PlantLink(const char* target, const fs::path& link, uid_t owner) {
  fs::create_symlink(target, link);
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << std::strerror(errno);
}

struct Case {
  const char* what;
  std::function<void(const fs::path&)> make;  // makes high.dat and what is beside it
  uid_t user = kRoot;                         // who plays
  int code = 0;
  std::optional<std::string> after;  // what high.dat holds after; none: no file
  std::string listing = "high.dat";  // the folder after, but for the game's own files
  std::function<void(const fs::path&)> check = nullptr;  // anything more to hold after
  std::optional<rlim_t> file_size = std::nullopt;
  // kExt4: a disk image of ext4, which keeps file flags wherever the
  // test's own disk may not (tmpfs keeps only some).
  enum Disk { kDisk, kSmallDisk, kFewFiles, kExt4 } disk = kDisk;
  bool trace = true;        // off where the folder cannot take the trace
  bool needs_root = false;  // to give a file to another user
};

class HighScoreRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.dir().empty());
    // Every case gets a folder that a player of either kind may use.
    fs::permissions(scratch_.dir(), fs::perms::all);
  }
  void TearDown() override {
    // An append-only folder would outlive the scratch folder.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(scratch_.dir(), error)) {
      const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL)) {
        flags &= ~FS_APPEND_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
    for (const fs::path& disk : mounts_) umount(disk.c_str());
  }

  // A folder for one case: on the test's disk, or on a small disk of its
  // own that no other process sees.
  std::optional<fs::path> Folder(const Case& c) {
    const fs::path dir = scratch_.dir() / std::to_string(count_++);
    fs::create_directory(dir);
    if (c.disk != Case::kDisk) {
      if (!namespace_) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
          return std::nullopt;
        namespace_ = true;
      }
      if (c.disk == Case::kExt4) {
        const std::string image = dir.string() + ".img";
        const std::string command = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                    "' && mount -o loop '" + image + "' '" + dir.string() +
                                    "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
          errno = ENODEV;  // no loop device here
          return std::nullopt;
        }
      } else {
        const char* options =
            c.disk == Case::kSmallDisk ? "size=128k,mode=777" : "nr_inodes=8,mode=777";
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) return std::nullopt;
      }
      mounts_.push_back(dir);
      fs::remove_all(dir / "lost+found");
    }
    fs::permissions(dir, fs::perms::all);
    fs::copy_file(FALLDOWNS_PICTURE, dir / "fall.pic");
    fs::permissions(dir / "fall.pic", fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
    return dir;
  }

  Scratch scratch_{Scratch::kEmpty};
  int count_ = 0;
  bool namespace_ = false;
  std::vector<fs::path> mounts_;
};

TEST_F(HighScoreRun, EveryKindOfHighDatEndsAsDesigned) {
  const auto file = [](const std::string& bytes) {
    return [bytes](const fs::path& dir) { WriteFile(dir / "high.dat", bytes); };
  };
  const auto is_link_to = [](const char* target) {
    return [target](const fs::path& dir) {
      EXPECT_EQ(fs::symlink_status(dir / "high.dat").type(), fs::file_type::symlink);
      std::error_code error;
      EXPECT_EQ(fs::read_symlink(dir / "high.dat", error), target) << error.message();
    };
  };
  const auto owned = [](uid_t user, mode_t mode) {
    return [user, mode](const fs::path& dir) {
      struct stat status;
      ASSERT_EQ(stat((dir / "high.dat").c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, user);
      EXPECT_EQ(status.st_gid, user);
      EXPECT_EQ(status.st_mode & 07777, mode);
    };
  };
  // A folder of root's with mode `mode`, where `nobody` made high.dat a
  // link to a file of root's alone.
  const auto planted_in = [](mode_t mode) {
    return [mode](const fs::path& dir) {
      WriteFile(dir / "victim", "secret\r\n");
      Own(dir / "victim", kRoot, 0600);
      PlantLink("victim", dir / "high.dat", kNobody);
      Own(dir, kRoot, mode);
    };
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, kRoot, 0, "0\r\n"},
      {"empty", file(""), kRoot, 0, "0\r\n"},
      {"short: a number with no line end", file("57"), kRoot, 0, "57\r\n"},
      {"in a form the game does not write", file(kOldScore), kRoot, 0, "57\r\n"},
      {"long: 300 blanks before the number", file(std::string(300, ' ') + "57\r\n"), kRoot, 0,
       "0\r\n"},
      {"long: the score, then 100 KB", file("57\r\n" + std::string(100000, 'x')), kRoot, 0,
       "57\r\n"},
      {"unreadable, but writable",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", "57\r\n");
         Own(dir / "high.dat", kNobody, 0200);
       },
       kNobody, 0, "0\r\n", "high.dat", owned(kNobody, 0200)},
      {"write-protected",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kNobody, 0444);
       },
       kNobody, 5, kOldScore, "high.dat", owned(kNobody, 0444)},
      {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "high.dat"); }, kRoot, 5,
       std::nullopt, "high.dat",
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_directory(dir / "high.dat")); }},
      {"a FIFO", [](const fs::path& dir) { mkfifo((dir / "high.dat").c_str(), 0666); }, kRoot, 5,
       std::nullopt, "high.dat",
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(dir / "high.dat")); }},
      {"a symbolic link to a file elsewhere",
       [](const fs::path& dir) {
         fs::create_directory(dir / "scores");
         WriteFile(dir / "scores" / "best", kOldScore);
         fs::create_symlink("scores/best", dir / "high.dat");
       },
       kRoot, 0, "57\r\n", "high.dat scores",
       [&](const fs::path& dir) {
         is_link_to("scores/best")(dir);
         EXPECT_EQ(Listing(dir / "scores"), "best");
       }},
      {"a symbolic link to no file yet",
       [](const fs::path& dir) { fs::create_symlink("best", dir / "high.dat"); }, kRoot, 0, "0\r\n",
       "best high.dat", is_link_to("best")},
      {"a symbolic link that leads to itself",
       [](const fs::path& dir) { fs::create_symlink("high.dat", dir / "high.dat"); }, kRoot, 31,
       std::nullopt, "high.dat", is_link_to("high.dat")},
      {"a second name of the same file",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         fs::create_hard_link(dir / "high.dat", dir / "copy.dat");
       },
       kRoot, 0, "57\r\n", "copy.dat high.dat",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "copy.dat"), "57\r\n"); }},
      {"high.tmp a file of the player's",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         WriteFile(dir / "high.tmp", "mine\r\n");
       },
       kRoot, 0, "57\r\n", "high.dat high.tmp",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "high.tmp"), "mine\r\n"); }},
      {"high.tmp a link to another file",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         WriteFile(dir / "other", "mine\r\n");
         fs::create_symlink("other", dir / "high.tmp");
       },
       kRoot, 0, "57\r\n", "high.dat high.tmp other",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "other"), "mine\r\n"); }},
      {"high.tmp a folder",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         fs::create_directory(dir / "high.tmp");
       },
       kRoot, 0, "57\r\n", "high.dat high.tmp"},
      {"a writable high.dat in a read-only folder",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kNobody, 0644);
         Own(dir, kRoot, 0555);
       },
       kNobody, 0, "57\r\n", "high.dat", owned(kNobody, 0644), std::nullopt, Case::kDisk, false},
      {"a shared high.dat in a sticky folder of another user",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kRoot, 0666);
         Own(dir, kRoot, 01777);
       },
       kNobody, 0, "57\r\n", "high.dat", owned(kRoot, 0666)},
      {"a mode-666 high.dat of another user, saved by an ordinary user",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kRoot, 0666);
       },
       kNobody, 0, "57\r\n", "high.dat", owned(kRoot, 0666)},
      {"a mode-666 high.dat of another user, saved by root",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kNobody, 0666);
       },
       kRoot, 0, "57\r\n", "high.dat", owned(kNobody, 0666), std::nullopt, Case::kDisk, true, true},
      {"an access list that lets another user write it",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         if (!GrantAccess(dir / "high.dat", kNobody)) GTEST_SKIP() << "no access lists here";
       },
       kRoot, 0, "57\r\n", "high.dat",
       [](const fs::path& dir) {
         const ssize_t size =
             getxattr((dir / "high.dat").c_str(), "system.posix_acl_access", nullptr, 0);
         if (size < 0 && errno == EOPNOTSUPP) return;  // skipped above
         EXPECT_GT(size, 0) << "the access list was lost";
       }},
      {"writable, in a read-only folder, under a file-size limit",
       [&](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         Own(dir / "high.dat", kNobody, 0644);
         Own(dir, kRoot, 0555);
       },
       kNobody, 101, kOldScore, "high.dat", nullptr, 1, Case::kDisk, false},
      {"a full disk",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         WriteFile(dir / "script.txt", "1 quit\n");
         FillDisk(dir, false);
       },
       kRoot, 101, kOldScore, "high.dat", nullptr, std::nullopt, Case::kSmallDisk, false},
      {"a disk with no free file left",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         WriteFile(dir / "script.txt", "1 quit\n");
         FillDisk(dir, true);
       },
       kRoot, 0, "57\r\n", "high.dat", nullptr, std::nullopt, Case::kFewFiles, false},
      {"a disk with no free file left, and no high.dat",
       [](const fs::path& dir) {
         WriteFile(dir / "script.txt", "1 quit\n");
         FillDisk(dir, true);
       },
       kRoot, 101, std::nullopt, "", nullptr, std::nullopt, Case::kFewFiles, false},
      {"a file size limit", file(kOldScore), kRoot, 101, kOldScore, "high.dat", nullptr, 1,
       Case::kDisk, false},
      {"a full disk, high.dat already holding the score to save",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", "57\r\n");
         WriteFile(dir / "script.txt", "1 quit\n");
         FillDisk(dir, false);
       },
       kRoot, 0, "57\r\n", "high.dat", nullptr, std::nullopt, Case::kSmallDisk, false},
      // Another user's link in a folder others may write is never followed:
      // it could lead to any file of the player's.
      {"another user's link in a sticky folder", planted_in(01777), kRoot, 32, "secret\r\n",
       "high.dat victim",
       [&](const fs::path& dir) {
         is_link_to("victim")(dir);
         struct stat status;
         ASSERT_EQ(stat((dir / "victim").c_str(), &status), 0);
         EXPECT_EQ(status.st_mode & 07777, 0600u);
       }},
      {"another user's link in a group-writable folder", planted_in(02775), kRoot, 32, "secret\r\n",
       "high.dat victim", is_link_to("victim")},
      {"another user's link to no file yet, in a sticky folder",
       [&](const fs::path& dir) {
         PlantLink("made", dir / "high.dat", kNobody);
         Own(dir, kRoot, 01777);
       },
       kRoot, 32, std::nullopt, "high.dat", is_link_to("made")},
      {"the folder owner's link in a sticky folder",
       [&](const fs::path& dir) {
         WriteFile(dir / "best", kOldScore);
         PlantLink("best", dir / "high.dat", kNobody);
         Own(dir, kNobody, 01777);
       },
       kRoot, 0, "57\r\n", "best high.dat", is_link_to("best")},
      {"extended attributes of the player's",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         if (setxattr((dir / "high.dat").c_str(), "user.note", "mine", 4, 0) != 0)
           throw Unsupported{"no extended attributes here"};
       },
       kRoot, 0, "57\r\n", "high.dat",
       [](const fs::path& dir) {
         char value[8] = {};
         EXPECT_EQ(getxattr((dir / "high.dat").c_str(), "user.note", value, sizeof value), 4);
         EXPECT_STREQ(value, "mine");
       }},
      {"file flags s and S",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         SetFlags(dir / "high.dat", FS_SECRM_FL | FS_SYNC_FL);
       },
       kRoot, 0, "57\r\n", "high.dat",
       [](const fs::path& dir) {
         EXPECT_EQ(FlagsOf(dir / "high.dat") & (FS_SECRM_FL | FS_SYNC_FL),
                   FS_SECRM_FL | FS_SYNC_FL);
       },
       std::nullopt, Case::kExt4},
      {"a folder whose new files take an access list",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         if (!GrantAccess(dir, kNobody, "system.posix_acl_default"))
           throw Unsupported{"no access lists here"};
       },
       kRoot, 0, "57\r\n", "high.dat",
       [](const fs::path& dir) {
         EXPECT_LT(getxattr((dir / "high.dat").c_str(), "system.posix_acl_access", nullptr, 0), 0)
             << "high.dat took the folder's access list";
       }},
      {"an append-only folder",
       [](const fs::path& dir) {
         WriteFile(dir / "high.dat", kOldScore);
         WriteFile(dir / "trace.txt", "");
         SetFlags(dir, FS_APPEND_FL);
       },
       kRoot, 0, "57\r\n", "high.dat", nullptr, std::nullopt, Case::kExt4},
  };

  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.user != kRoot || c.disk != Case::kDisk || c.needs_root) && geteuid() != 0) {
      skipped.push_back(c.what);
      continue;
    }
    const std::optional<fs::path> dir = Folder(c);
    if (!dir) {
      skipped.push_back(std::string(c.what) + " (no disk of its own: " + std::strerror(errno) +
                        ")");
      continue;
    }
    try {
      c.make(*dir);
    } catch (const Unsupported& unsupported) {
      skipped.push_back(std::string(c.what) + " (" + unsupported.why + ")");
      continue;
    }
    falldowns_run::Run run;
    run.trace = c.trace;
    run.file_size = c.file_size;
    if (c.user != kRoot) run.user = c.user;
    const Result result = RunFalldowns(*dir, run);
    ASSERT_NE(result.code, 125) << "the case could not be set up";
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.code == 0) {
      EXPECT_EQ(result.out, "");
    } else {
      EXPECT_TRUE(std::regex_match(result.out, std::regex(RuntimeError(c.code)))) << result.out;
    }
    if (c.after) {
      EXPECT_EQ(ReadFile(*dir / "high.dat"), *c.after);
    } else if (c.code == 0 || c.disk != Case::kDisk) {
      EXPECT_FALSE(fs::exists(*dir / "high.dat"));
    }
    EXPECT_EQ(Listing(*dir), c.listing);
    if (c.check) c.check(*dir);
    // Whatever the end, the machine was put back first.
    if (c.trace) {
      ASSERT_FALSE(result.trace.empty());
      EXPECT_EQ(result.trace.back(), "mode text");
    }
  }
  if (!skipped.empty()) {
    std::string list;
    for (const std::string& what : skipped) list += "\n  " + what;
    GTEST_SKIP() << "needs root (another user, or a small disk), or a file system that has it:"
                 << list;
  }
}

// Waits until another process has the file `fd` open to save it, where it
// waits for the hold on it.
bool WaitForWaiter(int fd) {
  struct stat status;
  fstat(fd, &status);
  for (int i = 0; i < 2000; ++i) {
    if (OpenForSaving(0, status.st_ino)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(HighScoreRun, ACopyEndingWhileAnotherSavesKeepsTheBetterScore) {
  // The test is the other copy: it holds high.dat as a save does while the
  // game ends, and saves its own score, by a new file or in place. The
  // game waits, then finds that score and keeps the better of the two.
  struct Case {
    const char* what;
    bool by_new_file;
    const char* other;  // the other copy's score
    const char* after;
  };
  const Case cases[] = {
      {"a better score, in a new file", true, "500\r\n", "500\r\n"},
      {"a better score, in place", false, "500\r\n", "500\r\n"},
      {"a worse score, in a new file", true, "20\r\n", "57\r\n"},
      {"a worse score, in place", false, "20\r\n", "57\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = scratch_.dir() / std::to_string(count_++);
    fs::create_directory(dir);
    fs::copy_file(FALLDOWNS_PICTURE, dir / "fall.pic");
    const fs::path high = dir / "high.dat";
    WriteFile(high, "57\r\n");
    const int held = open(high.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    Result result;
    std::thread game([&] { result = RunFalldowns(dir, {}); });
    const bool waited = WaitForWaiter(held);
    if (c.by_new_file) {
      // As a save does: the new file is held before it takes the name,
      // and the old one let go after.
      const fs::path other = dir / "other.new";
      WriteFile(other, c.other);
      const int replacement = open(other.c_str(), O_RDWR | O_CLOEXEC);
      flock(replacement, LOCK_EX);
      fs::rename(other, high);
      close(held);
      EXPECT_TRUE(WaitForWaiter(replacement)) << "the game did not look again";
      close(replacement);
    } else {
      ASSERT_EQ(ftruncate(held, 0), 0);
      ASSERT_EQ(pwrite(held, c.other, std::strlen(c.other), 0), ssize_t(std::strlen(c.other)));
      close(held);
    }
    game.join();
    EXPECT_TRUE(waited) << "the game did not wait for the other copy";
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(high), c.after);
    EXPECT_EQ(Listing(dir), "high.dat");
  }
}

TEST_F(HighScoreRun, AnotherUsersHoldOnHighDatDelaysTheSaveOnly) {
  // Anyone who may read high.dat may hold it. The save waits a moment,
  // answering the player's signals meanwhile, then saves without the hold.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  const fs::path dir = scratch_.dir() / "held";
  fs::create_directory(dir);
  fs::copy_file(FALLDOWNS_PICTURE, dir / "fall.pic");
  const fs::path high = dir / "high.dat";
  WriteFile(high, kOldScore);
  Own(high, kRoot, 0644);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(high.c_str(), O_RDONLY);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || fd < 0 ||
        flock(fd, LOCK_SH) != 0 || write(ready[1], "h", 1) != 1)
      _exit(125);
    for (;;) pause();
  }
  char held = 0;
  close(ready[1]);
  ASSERT_EQ(read(ready[0], &held, 1), 1) << "the other user could not hold high.dat";
  close(ready[0]);

  falldowns_run::Run run;
  bool came_to_save = false;
  run.meanwhile = [&](pid_t pid) {
    // A player who finds the game slow to end signals it again, twice.
    struct stat status;
    ASSERT_EQ(stat(high.c_str(), &status), 0);
    for (int i = 0; i < 1000 && !came_to_save; ++i, usleep(10000))
      came_to_save = OpenForSaving(pid, status.st_ino);
    // (A moment apart: two of one signal pending at once are one.)
    for (int i = 0; i < 2; ++i) usleep(200000), kill(pid, SIGTERM);
  };
  const Result result = RunFalldowns(dir, run);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(came_to_save);
  EXPECT_EQ(result.signal, 0) << "a signal killed the waiting game: " << strsignal(result.signal);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile(high), "57\r\n");
  EXPECT_EQ(Listing(dir), "high.dat");
}

TEST_F(HighScoreRun, FaultsOfTheDiskAtTheRenameAndTheFolderSync) {
  // Faults no file system here makes at will, forced into the real
  // program's calls by strace.
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "strace is missing";
    GTEST_SKIP() << "strace is missing";
  }
  struct Case {
    const char* what;
    const char* inject;
    int code;
    const char* err;  // a pattern
  };
  const Case cases[] = {
      // The old file can take the new line where it lies.
      {"the rename refused for want of room", "rename:error=ENOSPC", 0, ""},
      // The new score is in the file; the folder may yet forget its name.
      {"the folder's sync failing", "fsync:error=EIO:when=2", 74,
       "falldowns: high\\.dat holds the best score, but its folder could not be synced .*"
       "\\(exit code 74\\)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = scratch_.dir() / std::to_string(count_++);
    fs::create_directory(dir);
    fs::copy_file(FALLDOWNS_PICTURE, dir / "fall.pic");
    WriteFile(dir / "high.dat", kOldScore);
    WriteFile(dir / "script.txt", "1 quit\n");
    const std::string command = "cd '" + dir.string() +
                                "' && FALLDOWNS_HOST=headless FALLDOWNS_INPUT=script.txt "
                                "strace -qq -o /dev/null -e inject=" +
                                c.inject + " " FALLDOWNS_BINARY " >/dev/null 2>err.txt";
    const int status = std::system(command.c_str());
    if (ReadFile(dir / "err.txt").find("ptrace") != std::string::npos)
      GTEST_SKIP() << "this machine lets no process be traced: " << ReadFile(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code) << ReadFile(dir / "err.txt");
    EXPECT_TRUE(std::regex_match(ReadFile(dir / "err.txt"), std::regex(c.err)))
        << ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "high.dat"), "57\r\n");
    EXPECT_EQ(Listing(dir), "err.txt high.dat");
  }
}

TEST_F(HighScoreRun, TheNewScoreReachesTheDiskBeforeItsNameAndTheFolderAfter) {
  // What a power cut may keep is set by the order of the calls: the new
  // file is on the disk before it takes the name high.dat, and the folder
  // that holds the new name is on the disk before the game ends.
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "strace is missing";
    GTEST_SKIP() << "strace is missing";
  }
  const fs::path dir = scratch_.dir();
  fs::copy_file(FALLDOWNS_PICTURE, dir / "fall.pic");
  WriteFile(dir / "high.dat", kOldScore);
  WriteFile(dir / "script.txt", "1 quit\n");
  const std::string command = "cd '" + dir.string() +
                              "' && FALLDOWNS_HOST=headless FALLDOWNS_INPUT=script.txt "
                              "strace -qq -o calls.txt -e trace=openat,fsync,linkat,rename,"
                              "renameat,renameat2 " FALLDOWNS_BINARY " >/dev/null 2>strace.err";
  const int status = std::system(command.c_str());
  if (status != 0 && ReadFile(dir / "strace.err").find("ptrace") != std::string::npos)
    GTEST_SKIP() << "this machine lets no process be traced: " << ReadFile(dir / "strace.err");
  ASSERT_EQ(status, 0) << ReadFile(dir / "strace.err");
  EXPECT_EQ(ReadFile(dir / "high.dat"), "57\r\n");

  std::vector<std::string> calls;
  std::istringstream lines(ReadFile(dir / "calls.txt"));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  const std::regex new_file(R"re(openat\(AT_FDCWD, "\.", .*O_TMPFILE.*\) *= (\d+))re");
  const std::regex named(R"re(rename\("(high\.dat\.\w{6})", "high\.dat"\) *= 0)re");
  const std::regex folder(R"re(openat\(AT_FDCWD, "\.", .*O_DIRECTORY.*\) *= (\d+))re");
  const auto Synced = [](const std::string& call, const std::string& fd) {
    return std::regex_match(call, std::regex("fsync\\(" + fd + "\\) *= 0"));
  };
  std::smatch match;
  std::string file_fd, folder_fd;
  enum Step { kNewFile, kFileSynced, kRenamed, kFolderOpened, kFolderSynced } step = kNewFile;
  for (const std::string& call : calls) {
    if (step == kNewFile && std::regex_search(call, match, new_file)) {
      file_fd = match[1];
      step = kFileSynced;
    } else if (step == kFileSynced && Synced(call, file_fd)) {
      step = kRenamed;
    } else if (step == kRenamed && std::regex_search(call, match, named)) {
      step = kFolderOpened;
    } else if (step == kFolderOpened && std::regex_search(call, match, folder)) {
      folder_fd = match[1];
      step = kFolderSynced;
    } else if (step == kFolderSynced && Synced(call, folder_fd)) {
      return;
    } else if (step > kFileSynced && step < kFolderSynced && call.find("rename") == 0) {
      ADD_FAILURE() << "a rename out of order: " << call;
    }
  }
  ADD_FAILURE() << "stopped before step " << step << " of the save's calls:\n"
                << ReadFile(dir / "calls.txt");
}

}  // namespace
