/*
 * Stops the update helper at one step of an install after another and checks that recovery leaves
 * either the complete old tree or the complete new one. The fixture builds a signed release and
 * records listings of an untouched old tree and of a finished install, which are the two results
 * allowed. The helper runs as a separate process, so its crash does not end the test. Further
 * tests check that recovery respects the update lock and that a program can start itself again.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "shell/updater/swap.h"
#include "tests/update/fixture.h"

namespace corvane::updater {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Runs the helper with extra environment; returns its exit status, or -1.
int RunHelper(const std::vector<std::string>& args, const std::string& crash_at = "") {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The variable is removed explicitly, because a value inherited from this process would stop a
    // run that is meant to finish.
    if (crash_at.empty()) {
      ::unsetenv("CORVANE_TEST_CRASH_AT");
    } else {
      ::setenv("CORVANE_TEST_CRASH_AT", crash_at.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(CORVANE_UPDATE_HELPER)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The helper's error output is discarded. Should execv return, the child leaves through _exit,
    // so it cannot go on running the tests as a second copy.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execv(CORVANE_UPDATE_HELPER, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CrashSafety : public ::testing::Test {
 protected:
  CrashSafety() {
    // The old installation: one entry an earlier update put there and the
    // new release drops, one it replaces, one that is the user's own.
    old_tree = [](const fs::path& d) {
      testing::WriteTree(d, {{"corvane", "old exe"},
                             {"lib/a.so", "old a"},
                             {"retired/x", "x"},
                             {"user.cfg", "mine"},
                             {kInstalledList, "corvane\nlib\nretired\n"}});
    };
    // The trailing slash makes share an empty folder. With retired absent and lib/b.so new, one
    // install has to add, replace and remove entries.
    testing::WriteTree(release_dir.path(), {{"corvane", "new exe"}, {"lib/a.so", "new a"}, {"lib/b.so", "b"}, {"share/", ""}});
    auto built = testing::MakeRelease(release_dir.path(), "0.1.20", {"", "", "https://x/clients"});
    std::ofstream(files / "release.tar.gz", std::ios::binary) << built.archive;
    std::ofstream(files / "manifest.json") << built.manifest;

    // What a complete old and a complete new installation look like.
    TempDir p;
    old_tree(p / "app");
    old_listing = testing::Listing(p / "app");
    // gtest's ASSERT macros cannot be used in a constructor, so a failure here is recorded and the
    // set-up goes on.
    EXPECT_EQ(RunHelper(InstallArgs(p / "app")), 0);
    new_listing = testing::Listing(p / "app");
    EXPECT_NE(old_listing, new_listing);
  }
  std::vector<std::string> InstallArgs(const fs::path& dir) {
    return {"install", dir.string(), (files / "release.tar.gz").string(), (files / "manifest.json").string(),
            testing::TestKeys().public_key};
  }
  // Lists what lies beside the installation apart from the lock file, which may stay; after a
  // recovery the result must be empty.
  static std::vector<std::string> Extras(const fs::path& parent) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(parent)) {
      std::string n = e.path().filename().string();
      if (n != "app" && n != ".app.update-lock") out.push_back(n);
    }
    return out;
  }

  std::function<void(const fs::path&)> old_tree;
  TempDir files, release_dir;
  std::string old_listing, new_listing;
};

TEST_F(CrashSafety, EveryStepOfTheSwapRecoversToAWholeTree) {
  int old_seen = 0, new_seen = 0, step = 1;
  // Each round stops the install one step later, on a fresh old tree, until a run gets through
  // with status 0. The number of steps is therefore not fixed here, and the limit of 100 only
  // keeps the loop from running on.
  for (;; ++step) {
    ASSERT_LT(step, 100) << "the install never finished";
    TempDir p;
    old_tree(p / "app");
    int rc = RunHelper(InstallArgs(p / "app"), std::to_string(step));
    if (rc == 0) {
      EXPECT_EQ(testing::Listing(p / "app"), new_listing);
      break;
    }
    // A run stopped at the chosen step must end with exactly this status, which tells it apart
    // from an install that failed by itself.
    ASSERT_EQ(rc, 86) << "step " << step;
    // The next start recovers; a crash in the middle of that is recovered too.
    RunHelper({"recover", (p / "app").string()}, "1");
    // The recovery before this one was told to stop at its first step, so its status is not
    // checked; this one has no crash point and must succeed.
    ASSERT_EQ(RunHelper({"recover", (p / "app").string()}), 0) << "step " << step;
    std::string now = testing::Listing(p / "app");
    EXPECT_TRUE(now == old_listing || now == new_listing) << "step " << step << ":\n" << now;
    old_seen += now == old_listing;
    new_seen += now == new_listing;
    EXPECT_TRUE(Extras(p.path()).empty()) << "step " << step;
    // And the updater can run again afterwards.
    if (now == old_listing) {
      EXPECT_EQ(RunHelper(InstallArgs(p / "app")), 0) << "step " << step;
    }
  }
  // Both results have to occur, which proves that the crash points lie on either side of the
  // moment the new tree takes over: at least five lead back to the old tree and two on to the new.
  EXPECT_GE(old_seen, 5);
  EXPECT_GE(new_seen, 2);
}

TEST_F(CrashSafety, RecoveryWaitsForALiveInstall) {
  TempDir p;
  old_tree(p / "app");
  auto lock = UpdateLock::Acquire(p / "app", false);
  ASSERT_TRUE(lock.ok());
  // Someone else's working folder must survive while they hold the lock.
  fs::create_directory(p / ".app-update-abc123");
  // A lock held elsewhere is no error for recovery: it reports success and leaves the folder
  // alone.
  EXPECT_TRUE(Recover(p / "app").ok());
  EXPECT_TRUE(fs::exists(p / ".app-update-abc123"));
  // Assigning another result drops the only pointer to the lock held here, which releases it; the
  // error value merely takes its place.
  lock = Result<std::shared_ptr<UpdateLock>>(Error::New("released"));
  EXPECT_TRUE(Recover(p / "app").ok());
  EXPECT_FALSE(fs::exists(p / ".app-update-abc123"));
}

TEST(Relaunch, StartsTheSameExecutableAgain) {
  TempDir d;
  const std::string marker = (d / "runs").string();
  ::setenv("CORVANE_TEST_INSTALL_DIR", (d / "app").c_str(), 1);
  EXPECT_EQ(RunHelper({"relaunch", marker}), 0);
  ::unsetenv("CORVANE_TEST_INSTALL_DIR");
  // One line comes from the first start and one from the restart. Both must be written by the time
  // the forked process ends, since RunHelper waits for that process alone.
  EXPECT_EQ(testing::ReadFile(marker), "run\nrun\n");
}

}  // namespace
}  // namespace corvane::updater
