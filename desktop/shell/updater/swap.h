#pragma once
// Replacing the installation folder's top-level entries so that any start
// after a crash finds the old tree or the new one, complete.
//
// Layout beside the installation folder D (in its parent P):
//   P/.D-update-XXXXXX/        working folder: archive, new/ (staged tree), old/ (moved-out entries)
//   P/.D.update-journal        what the swap is doing; present only while one is unfinished
//   P/.D.update-lock           held while an install or a recovery runs
// and in D itself ".corvane-installed", the top-level names the last update put there.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/http/error.h"

namespace corvane::updater {

inline constexpr const char* kInstalledList = ".corvane-installed";

std::filesystem::path JournalPath(const std::filesystem::path& install_dir);
std::filesystem::path LockPath(const std::filesystem::path& install_dir);
// Prefix of working folder names in the parent folder.
std::string WorkPrefix(const std::filesystem::path& install_dir);

// An exclusive hold on the update lock, released with the object or the process.
class UpdateLock {
 public:
  static Result<std::shared_ptr<UpdateLock>> Acquire(const std::filesystem::path& install_dir, bool wait);
  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  explicit UpdateLock(int fd) : fd_(fd) {}
  int fd_;
};

// Moves the staged tree `work`/new into `install_dir`: its top-level
// entries replace those of the same name; entries the last update installed
// that the new tree lacks are removed, except `keep` (the running
// executable). Removes `work` at the end. On failure the old tree is put
// back. The caller holds the update lock.
Status SwapIn(const std::filesystem::path& install_dir, const std::filesystem::path& work, const std::string& keep);

// Finishes or undoes a swap that a crash interrupted and removes stale
// working folders. Does nothing while another process holds the lock.
Status Recover(const std::filesystem::path& install_dir);

// The same, for a caller that already holds the update lock.
Status RecoverHeld(const std::filesystem::path& install_dir);

// Test builds: CORVANE_TEST_CRASH_AT=N ends the process at the Nth step of
// a swap or recovery (or at the first step of that name).
void CrashPoint(const char* step);

}  // namespace corvane::updater
