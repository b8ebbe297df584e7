/*
 * Replaces an installation's top-level entries by renaming them, with a journal beside the folder
 * that tells a later run how to undo an interrupted swap. SwapIn writes the journal as "swapping",
 * moves old entries out and new ones in, then rewrites it as "committed", which is the point of no
 * return. RecoverLocked reads the same journal: it rolls back the first state and only cleans up
 * after the second. SwapIn and RecoverHeld rely on their caller holding the UpdateLock and do not
 * check it.
 */
#include "shell/updater/swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace corvane::updater {
namespace fs = std::filesystem;
namespace {

struct Journal {
  fs::path work;
  std::string state;  // "swapping" or "committed"
  std::vector<std::string> install, remove;
};

Error SysError(const std::string& what) { return Error::New(what + ": " + std::strerror(errno)); }

// Names from the journal and the installed list are appended to folder paths, where ".." or "a/b"
// would reach something other than a top-level entry.
bool IsPlainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and gets moved like
  // any other entry.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A rename changes the folder, not the file, so the folder needs its own sync. This is best
// effort: one that cannot be opened is skipped.
void SyncDir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes a sibling ".tmp" file and renames it over the target, so readers find the previous
// content or the new one. An error means the rename did not happen and the target is unchanged.
Status WriteFileAtomic(const fs::path& path, const std::string& data) {
  fs::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return SysError("cannot write " + path.filename().string());
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto err = SysError("cannot write " + path.filename().string());
      ::close(fd);
      return err;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return SysError("cannot write " + path.filename().string());
  SyncDir(path.parent_path());
  return {};
}

Status WriteJournal(const fs::path& install_dir, const Journal& j) {
  nlohmann::json doc = {{"work", j.work.string()}, {"state", j.state}, {"install", j.install}, {"remove", j.remove}};
  return WriteFileAtomic(JournalPath(install_dir), doc.dump());
}

Result<Journal> ReadJournal(const fs::path& install_dir) {
  std::ifstream in(JournalPath(install_dir));
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions off, a syntax error or an empty or missing file yields a discarded value. The
  // at() and get() calls below still throw on a missing key or wrong type, hence the try.
  auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
  const Error bad = Error::New("unreadable update journal");
  if (doc.is_discarded() || !doc.is_object()) return bad;
  Journal j;
  try {
    j.work = doc.at("work").get<std::string>();
    j.state = doc.at("state").get<std::string>();
    j.install = doc.at("install").get<std::vector<std::string>>();
    j.remove = doc.at("remove").get<std::vector<std::string>>();
  } catch (const nlohmann::json::exception&) {
    return bad;
  }
  // Only ever a working folder of ours beside the installation, and plain names.
  if (j.work.parent_path() != install_dir.parent_path() || j.work.filename().string().rfind(WorkPrefix(install_dir), 0) != 0) {
    return bad;
  }
  if (j.state != "swapping" && j.state != "committed") return bad;
  for (const auto* list : {&j.install, &j.remove}) {
    if (!std::all_of(list->begin(), list->end(), IsPlainName)) return bad;
  }
  return j;
}

// rename() cannot cross filesystems, which is one reason the working folder sits beside the
// installation.
Status Move(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return SysError("cannot move " + from.filename().string());
  return {};
}

// Puts every entry back where the journal says it came from. Safe to run
// again after a crash in the middle of it.
Status Rollback(const fs::path& install_dir, const Journal& j) {
  // No progress is stored: where a name is found now tells how far its moves got, so each step
  // tests before it acts.
  const fs::path fresh = j.work / "new", old = j.work / "old";
  for (auto it = j.remove.rbegin(); it != j.remove.rend(); ++it) {
    if (Exists(old / *it) && !Exists(install_dir / *it)) {
      if (auto st = Move(old / *it, install_dir / *it); !st) return st;
      CrashPoint("rollback");
    }
  }
  for (auto it = j.install.rbegin(); it != j.install.rend(); ++it) {
    // Gone from new/ but present in the installation means the new entry was moved in; it goes
    // back first and frees the name for the old one. An entry that was only moved out is still in
    // new/, so just the second step runs. An untouched entry matches neither.
    if (!Exists(fresh / *it) && Exists(install_dir / *it)) {
      if (auto st = Move(install_dir / *it, fresh / *it); !st) return st;
      CrashPoint("rollback");
    }
    if (Exists(old / *it) && !Exists(install_dir / *it)) {
      if (auto st = Move(old / *it, install_dir / *it); !st) return st;
      CrashPoint("rollback");
    }
  }
  SyncDir(install_dir);
  return {};
}

void RemoveQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// The journal goes first: without it the working folder is only a stale
// leftover, while a journal whose working folder is gone could not be undone.
void Finish(const fs::path& install_dir, const Journal& j) {
  std::error_code ec;
  fs::remove(JournalPath(install_dir), ec);
  SyncDir(install_dir.parent_path());
  CrashPoint("forget");
  RemoveQuietly(j.work);
  CrashPoint("cleanup");
}

Status RecoverLocked(const fs::path& install_dir) {
  const fs::path journal = JournalPath(install_dir);
  if (Exists(journal)) {
    auto j = ReadJournal(install_dir);
    if (!j) return j.error();  // leave everything as it is for a person to look at
    if (j->state == "swapping") {
      if (auto st = Rollback(install_dir, *j); !st) return st;
    }
    Finish(install_dir, *j);
  }
  std::error_code ec;
  // Left behind when a journal write stopped before its rename.
  fs::path tmp = journal;
  tmp += ".tmp";
  fs::remove(tmp, ec);
  const std::string prefix = WorkPrefix(install_dir);
  // A journal that could not be resolved has returned above, so no folder with this prefix is
  // still needed for a rollback.
  for (const auto& e : fs::directory_iterator(install_dir.parent_path(), ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) RemoveQuietly(e.path());
  }
  return {};
}

// Without a list, as before a first update, the result is empty and SwapIn removes nothing beyond
// the entries it replaces.
std::vector<std::string> ReadInstalledList(const fs::path& install_dir) {
  std::vector<std::string> out;
  std::ifstream in(install_dir / kInstalledList);
  for (std::string line; std::getline(in, line);) {
    if (IsPlainName(line)) out.push_back(line);
  }
  return out;
}

}  // namespace

fs::path JournalPath(const fs::path& install_dir) {
  // "/opt/app" gives "/opt/.app.update-journal". The path must have no trailing slash, since
  // filename() would then be empty.
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".update-journal");
}

fs::path LockPath(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".update-lock");
}

// The "-" after the folder name keeps the journal and the lock, which have a "." there, out of the
// sweep in RecoverLocked.
std::string WorkPrefix(const fs::path& install_dir) { return "." + install_dir.filename().string() + "-update-"; }

Result<std::shared_ptr<UpdateLock>> UpdateLock::Acquire(const fs::path& install_dir, bool wait) {
  int fd = ::open(LockPath(install_dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SysError("cannot open update lock");
  // With wait set, flock blocks until the holder lets go; otherwise a held lock fails at once. A
  // signal can interrupt either, so EINTR tries again.
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return Error::New("another update is running");
  }
  return std::shared_ptr<UpdateLock>(new UpdateLock(fd));
}

// Closing the descriptor drops the lock but leaves the file. Deleting it would let another process
// lock a fresh file of the same name while the old one is still held.
UpdateLock::~UpdateLock() { ::close(fd_); }

Status SwapIn(const fs::path& install_dir, const fs::path& work, const std::string& keep) {
  const fs::path fresh = work / "new", old = work / "old";
  std::error_code ec;

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fresh, ec)) {
    // A list that came with the staged tree is ignored here and overwritten by the generated one
    // below.
    if (e.path().filename() != kInstalledList) names.push_back(e.path().filename().string());
  }
  if (ec) return Error::New("cannot read staged tree: " + ec.message());
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& n : names) list += n + "\n";
  if (auto st = WriteFileAtomic(fresh / kInstalledList, list); !st) return st;

  Journal j;
  j.work = work;
  j.state = "swapping";
  j.install = names;
  // The list is swapped like any other entry, so a rollback brings the old list back together with
  // the old tree.
  j.install.push_back(kInstalledList);
  std::set<std::string> incoming(j.install.begin(), j.install.end());
  for (const auto& n : ReadInstalledList(install_dir)) {
    // If the last update installed "app", "lib" and "old.dat" and the new tree has only "lib",
    // then "old.dat" is removed, and "app" too unless it is keep. Files that the list does not
    // name are left alone.
    if (!incoming.count(n) && n != keep && Exists(install_dir / n)) j.remove.push_back(n);
  }
  fs::create_directory(old, ec);
  if (ec) return Error::New("cannot prepare swap: " + ec.message());
  // The staged tree must be on disk before the journal points at it.
  int wfd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (wfd >= 0) {
    ::syncfs(wfd);
    ::close(wfd);
  }
  if (auto st = WriteJournal(install_dir, j); !st) return st;
  CrashPoint("journal");

  auto undo = [&](const Error& err) -> Status {
    if (auto st = Rollback(install_dir, j); !st) {
      return Error::New("update failed (" + err.Message() + ") and could not be undone: " + st.error().Message());
    }
    Finish(install_dir, j);
    return err;
  };
  for (const auto& n : j.install) {
    // An entry new in this release has nothing to move out. Between the two renames the name is
    // absent from the installation, a gap that Rollback can close.
    if (Exists(install_dir / n)) {
      if (auto st = Move(install_dir / n, old / n); !st) return undo(st.error());
      CrashPoint("move-out");
    }
    if (auto st = Move(fresh / n, install_dir / n); !st) return undo(st.error());
    CrashPoint("move-in");
  }
  for (const auto& n : j.remove) {
    if (auto st = Move(install_dir / n, old / n); !st) return undo(st.error());
    CrashPoint("remove");
  }
  // The folder is synced before the journal says "committed", because recovery no longer undoes
  // the moves after that.
  SyncDir(install_dir);
  j.state = "committed";
  // A failed write leaves the "swapping" journal in place, so undoing here agrees with what a
  // recovery would do.
  if (auto st = WriteJournal(install_dir, j); !st) return undo(st.error());
  CrashPoint("commit");
  Finish(install_dir, j);
  return {};
}

Status Recover(const fs::path& install_dir) {
  auto lock = UpdateLock::Acquire(install_dir, false);
  if (!lock) return {};  // another process is installing; its own run finishes the job
  return RecoverLocked(install_dir);
}

// Used by the updater, which already holds the lock.
Status RecoverHeld(const fs::path& install_dir) { return RecoverLocked(install_dir); }

void CrashPoint(const char* step) {
#ifdef CORVANE_TEST_BUILD
  static std::atomic<int> count{0};
  const char* at = std::getenv("CORVANE_TEST_CRASH_AT");
  if (!at || !*at) return;
  int n = ++count;
  bool hit = (*at >= '0' && *at <= '9') ? std::atoi(at) == n : std::strcmp(at, step) == 0;
  // _exit skips destructors, so the working folder stays on disk as it would after a real crash.
  if (hit) ::_exit(86);
#else
  (void)step;
#endif
}

}  // namespace corvane::updater
