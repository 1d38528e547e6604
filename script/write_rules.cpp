// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
//
// Each folder a script may write beneath is opened, and the name is walked from it one
// component at a time with openat and O_NOFOLLOW: a symbolic link anywhere on the way, put
// there before the script ran or swapped in while it runs, stops the walk instead of leading it
// out, and what is opened is the file found by that one walk (no check before the open that the
// open could then miss). The walk works on every Linux kernel; openat2's RESOLVE_BENEATH would
// also follow links that stay inside, which a shared folder has no need of.
#include "script/write_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "evaluate/host.h"
#include "script/state.h"
#include "settings/settings_file.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

enum class Outcome {
  Opened,   // `fd` is the file
  Outside,  // not beneath the folder, or a link on the way: the rules do not cover it
  Failed,   // beneath the folder, but it cannot be opened (no such folder, a FIFO ...)
  Refused,  // a settings file
};

struct Opening {
  Outcome outcome;
  int fd = -1;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The settings folders and the settings files in them, as they are now.
class SettingsFiles {
 public:
  explicit SettingsFiles(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
      struct stat status {};
      if (::stat(folder.c_str(), &status) == 0) folders_.push_back(IdentityOf(status));
      for (const char* name : kNames)
        if (::stat((folder / name).c_str(), &status) == 0) files_.push_back(IdentityOf(status));
    }
  }

  // Is `name` in the folder open as `directory` a settings file, or about to become one?
  // Letter case is ignored: another spelling is still no script's business there.
  bool Names(int directory, const fs::path& name) const {
    struct stat status {};
    if (::fstat(directory, &status) != 0) return true;
    if (!Holds(folders_, IdentityOf(status))) return false;
    const Text lowered = Lower(FromUtf8(name.string()));
    for (const char* settingsName : kNames)
      if (lowered == FromUtf8(settingsName)) return true;
    return false;
  }
  // Is the open file a settings file (reached by a hard link, say)?
  bool Is(int fd) const {
    struct stat status {};
    return ::fstat(fd, &status) != 0 || Holds(files_, IdentityOf(status));
  }

 private:
  static constexpr const char* kNames[] = {kProfileFileName, kDefinitionsFileName, kDataFileName};
  static bool Holds(const std::vector<Identity>& list, Identity id) {
    for (const Identity& entry : list)
      if (entry == id) return true;
    return false;
  }

  std::vector<Identity> folders_;
  std::vector<Identity> files_;
};

bool IsLink(int directory, const fs::path& name) {
  struct stat status {};
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(status.st_mode);
}

// A regular file or a character device, and no settings file; otherwise closed.
Opening Checked(int fd, const SettingsFiles& settings) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISCHR(status.st_mode))) {
    ::close(fd);
    return {Outcome::Failed};
  }
  if (settings.Is(fd)) {
    ::close(fd);
    return {Outcome::Refused};
  }
  return {Outcome::Opened, fd};
}

// Flags of every open for writing. O_NONBLOCK: a FIFO must not hold the run until a reader
// comes (it is then refused as not regular). No O_TRUNC: the file is emptied, where the mode
// asks for it, only after it has passed every check.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// `relative` (lexically normal, no "..") beneath `root`, through no link.
Opening OpenBeneath(const fs::path& root, const fs::path& relative, const SettingsFiles& settings) {
  Descriptor directory(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return {Outcome::Failed};
  const std::vector<fs::path> parts(relative.begin(), relative.end());
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // With O_PATH and O_NOFOLLOW a link is opened as itself: fstat tells it from a folder.
    const int next = ::openat(directory.get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return {Outcome::Failed};
    directory.Reset(next);
    struct stat status {};
    if (::fstat(directory.get(), &status) != 0) return {Outcome::Failed};
    if (S_ISLNK(status.st_mode)) return {Outcome::Outside};
    if (!S_ISDIR(status.st_mode)) return {Outcome::Failed};
  }
  const fs::path& last = parts.back();
  if (settings.Names(directory.get(), last)) return {Outcome::Refused};
  const int fd = ::openat(directory.get(), last.c_str(), kWriteFlags, 0666);
  if (fd < 0) return {IsLink(directory.get(), last) ? Outcome::Outside : Outcome::Failed};
  return Checked(fd, settings);
}

// Beneath the first of `roots` that holds `path` (absolute, lexically normal); Outside when
// none does.
Opening OpenBeneathAny(const std::vector<fs::path>& roots, const fs::path& path,
                       const SettingsFiles& settings, fs::path& opened) {
  for (const fs::path& root : roots) {
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
    opened = root / relative;
    return OpenBeneath(root, relative, settings);
  }
  return {Outcome::Outside};
}

bool HasDotDot(const fs::path& name) {
  for (const fs::path& part : name)
    if (part == "..") return true;
  return false;
}

// Where `path` really leads: every link resolved, a link to a file not made yet included
// (std::filesystem::weakly_canonical leaves that one as it is).
fs::path Resolved(fs::path path, std::error_code& error) {
  constexpr int kMostLinks = 40;  // as the kernel's own limit
  for (int links = 0; links < kMostLinks; ++links) {
    path = fs::weakly_canonical(path, error);
    std::error_code missing;  // a file not made yet is no link
    if (error || !fs::is_symlink(fs::symlink_status(path, missing))) return path;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

// Is `path` (absolute, links resolved) a settings file, existing or not?
bool NamesSettingsFile(const fs::path& path, const SettingsFiles& settings) {
  Descriptor parent(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return parent && settings.Names(parent.get(), path.filename());
}

}  // namespace

int OpenScriptFile(const Text& fileName, std::vector<fs::path>& allowedThisRun, fs::path& opened) {
  const ScriptWriteRules& rules = CurrentState().scriptWrites;
  std::error_code error;
  const fs::path folder = rules.scriptFolder.empty() ? fs::current_path(error) : rules.scriptFolder;
  if (error) return -1;
  const fs::path name(ToUtf8(fileName));
  const fs::path wanted = folder / name;  // an absolute name stays as it is
  const SettingsFiles settings(rules.settingsFolders);

  // A character device is written wherever it is: /dev/null, /dev/full, a terminal.
  if (struct stat status{}; ::stat(wanted.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
    const int fd = ::open(wanted.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat now {};
      if (::fstat(fd, &now) == 0 && S_ISCHR(now.st_mode)) {
        opened = wanted;
        return fd;
      }
      ::close(fd);
    }
  }

  // Each folder as named and, when a link on its own path makes that differ, as it really is,
  // so that a name whose links were resolved is still known to be beneath it.
  std::vector<fs::path> roots;
  auto addRoot = [&](const fs::path& root) {
    roots.push_back(root.lexically_normal());
    std::error_code ignored;
    const fs::path real = fs::weakly_canonical(root, ignored);
    if (!ignored && real != roots.back()) roots.push_back(real);
  };
  addRoot(folder);
  for (const fs::path& granted : rules.grantedFolders) addRoot(granted);
  auto result = [](const Opening& opening) {
    return opening.outcome == Outcome::Opened ? opening.fd : -1;
  };

  // The name as written; then, when that meets a link or leaves the folder, where it really
  // leads, which may still be beneath one of the folders.
  if (!HasDotDot(name)) {
    const Opening opening = OpenBeneathAny(roots, wanted.lexically_normal(), settings, opened);
    if (opening.outcome != Outcome::Outside) return result(opening);
  }
  const fs::path real = Resolved(wanted, error);
  if (error) return -1;
  {
    const Opening opening = OpenBeneathAny(roots, real, settings, opened);
    if (opening.outcome != Outcome::Outside) return result(opening);
  }

  if (NamesSettingsFile(real, settings)) return -1;
  bool allowed = false;
  for (const fs::path& file : allowedThisRun) allowed = allowed || file == real;
  if (!allowed) {
    if (!CurrentHost().AllowScriptWrite(rules.scriptName, FromUtf8(real.string()))) return -1;
    allowedThisRun.push_back(real);
  }
  // The file shown to the person, and no link put in its place since.
  const int fd = ::open(real.c_str(), kWriteFlags, 0666);
  if (fd < 0) return -1;
  opened = real;
  return result(Checked(fd, settings));
}

}  // namespace zorvane
