/*
 * Tests the Manager, which turns text commands into phases of an update and answers each command
 * with a snapshot of its state. The work itself runs on another thread, so the tests send a
 * command and then poll "status" until the phase changes. ManagerCommands puts a ScriptedUpdater
 * in place of the real one and holds its steps with gates, which makes short phases observable.
 * ManagerEndToEnd runs the real updater and release source against a local HTTPS server and
 * compares folder listings before and after. ManagerHostileArchives reuses that setup for archives
 * that must be refused.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <latch>
#include <nlohmann/json.hpp>

#include "update/manager.h"
#include "update/options.h"
#include "update/release_settings.h"
#include "tests/update/fixture.h"

namespace corvane::update {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::TempDir;
using updater::Release;

TEST(UpdateStateJson, AllFiveMembersInOrder) {
  EXPECT_EQ(ToJson({}), R"({"phase":"","version":"","notes":"","received":0,"total":0})");
  EXPECT_EQ(ToJson({"downloading", "0.1.20", "\"quoted\"", 5, 10}),
            R"({"phase":"downloading","version":"0.1.20","notes":"\"quoted\"","received":5,"total":10})");
}

TEST(DefaultOptions, BuildSettingsAndTestOverrides) {
  auto plain = DefaultOptions();
  EXPECT_EQ(plain.updater->options().running_version, "0.1.19");
  EXPECT_EQ(plain.make_source()->bases().size(), 3u);
  // The checks above hold in both kinds of build; the skip ends the test here when overrides are
  // not compiled in.
  if (!settings::kTestBuild) GTEST_SKIP() << "overrides exist in test builds only";
  ::setenv("CORVANE_TEST_RELEASE_BASES", "https://127.0.0.1:1/p/releases,https://127.0.0.1:1/m/-/releases,https://127.0.0.1:1/clients", 1);
  ::setenv("CORVANE_TEST_UPDATE_KEY", "key", 1);
  ::setenv("CORVANE_TEST_INSTALL_DIR", "/tmp/corvane-install", 1);
  // The variables must be set before this call and are gone again before make_source() runs below,
  // so the test also shows that the overrides are read here and kept in the returned options.
  auto o = DefaultOptions();
  ::unsetenv("CORVANE_TEST_RELEASE_BASES");
  ::unsetenv("CORVANE_TEST_UPDATE_KEY");
  ::unsetenv("CORVANE_TEST_INSTALL_DIR");
  auto bases = o.make_source()->bases();
  std::sort(bases.begin(), bases.end());  // the order follows the local zone
  EXPECT_EQ(bases, (std::vector<std::string>{"https://127.0.0.1:1/clients", "https://127.0.0.1:1/m/-/releases",
                                              "https://127.0.0.1:1/p/releases"}));
  EXPECT_EQ(o.updater->options().update_key, "key");
  EXPECT_EQ(o.updater->options().install_dir, "/tmp/corvane-install");
}

// An updater whose answers the test decides, step by step.
class ScriptedUpdater : public updater::Updater {
 public:
  ScriptedUpdater() : Updater(updater::UpdaterOptions{}) {}
  // Both functions run on the Manager's working thread. Tests replace them only while no check or
  // download is running.
  std::function<Result<std::optional<Release>>(const Context&)> check;
  std::function<Status(const Context&, const Release&, const updater::Progress&)> install;
  // Atomic because the working thread counts while the test thread reads.
  std::atomic<int> checks{0}, installs{0};

  // Check reads through `source`, so the Manager has to set one before it checks.
  void SetSource(std::shared_ptr<updater::Source> s) override { source = std::move(s); }
  Result<std::optional<Release>> Check(const Context& ctx) override {
    ++checks;
    // Use up one place, as a real check does.
    auto [done, cancel] = Context::WithCancel(ctx);
    // The context is cancelled before the request, so the call does not wait for an answer from
    // the network.
    cancel();
    (void)source->Manifest(done, false);
    // The script gets the caller's context, not the one ended above, so it sees a cancel only when
    // the Manager sends one.
    return check(ctx);
  }
  Status Install(const Context& ctx, const Release& r, const updater::Progress& p) override {
    ++installs;
    return install(ctx, r, p);
  }
  std::shared_ptr<updater::Source> source;
};

// A one-shot gate the scripted steps wait on.
struct Gate {
  // The flag stays set, so an Open() that comes before Wait() is not lost.
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    std::lock_guard l(mu);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock l(mu);
    // The 10 s limit turns a gate that nobody opens into a failed expectation instead of a hanging
    // test.
    cv.wait_for(l, 10s, [&] { return open; });
  }
};

Release Offer() { return Release{"0.1.20", "u", "s", "notes", "", 100}; }

class ManagerCommands : public ::testing::Test {
 protected:
  // By default a check offers 0.1.20 and an install succeeds at once without reporting progress;
  // each test replaces just the step it is about.
  ManagerCommands() {
    upd = std::make_shared<ScriptedUpdater>();
    upd->check = [](const Context&) -> Result<std::optional<Release>> { return std::optional<Release>(Offer()); };
    upd->install = [](const Context&, const Release&, const updater::Progress&) -> Status { return {}; };
  }
  Manager& Make() {
    ManagerOptions o;
    o.updater = upd;
    o.make_source = [] {
      release::SourceOptions so;
      // Three places, so that a check which finds nothing on the first has others left to ask.
      so.bases = {"https://127.0.0.1:9/p/releases", "https://127.0.0.1:9/m/-/releases", "https://127.0.0.1:9/clients"};
      return std::make_shared<release::Source>(so);
    };
    o.exe_path = "/opt/corvane/corvane";
    o.work_dir = std::filesystem::current_path();
    // Records the call instead of replacing the test process. It copies two arguments, so argv
    // must hold at least two.
    o.exec = [this](const std::filesystem::path& exe, char** argv) {
      exec_path = exe;
      exec_args.assign(argv, argv + 2);
    };
    m = std::make_unique<Manager>([this] { ++quits; }, std::move(o));
    return *m;
  }
  // Returns the first phase seen other than `phase`. If the wait runs out, it returns `phase`
  // itself, and the caller's comparison then fails with a readable value.
  std::string WaitLeaves(const std::string& phase) {
    std::string now;
    testing::WaitFor([&] { return (now = m->Command("status").phase) != phase; });
    return now;
  }

  std::shared_ptr<ScriptedUpdater> upd;
  std::unique_ptr<Manager> m;
  std::atomic<int> quits{0};
  std::filesystem::path exec_path;
  std::vector<std::string> exec_args;
};

// With no check made yet, "check" is the one command that starts something; the others, unknown
// and empty ones included, return the untouched state.
TEST_F(ManagerCommands, StartsEmptyAndIgnoresWhatThePhaseDoesNotAccept) {
  auto& mgr = Make();
  for (const char* a : {"status", "download", "cancel", "install", "bogus", ""}) {
    auto s = mgr.Command(a);
    EXPECT_EQ(ToJson(s), ToJson({})) << a;
  }
  EXPECT_EQ(upd->checks, 0);
}

// The gates stop the script inside "checking", "downloading" and "verifying" in turn, so each
// phase can be inspected and commands it does not accept can be tried without a race.
TEST_F(ManagerCommands, FullRoadToRelaunch) {
  Gate checking, downloading, verifying;
  upd->check = [&](const Context&) -> Result<std::optional<Release>> {
    checking.Wait();
    return std::optional<Release>(Offer());
  };
  upd->install = [&](const Context&, const Release&, const updater::Progress& p) -> Status {
    p(40, 100);
    downloading.Wait();
    // Received equal to total is what moves the phase from "downloading" to "verifying", while the
    // install call is still running.
    p(100, 100);
    verifying.Wait();
    return {};
  };
  auto& mgr = Make();
  EXPECT_EQ(mgr.Command("check").phase, "checking");
  for (const char* a : {"check", "download", "install"}) EXPECT_EQ(mgr.Command(a).phase, "checking") << a;
  checking.Open();
  EXPECT_EQ(WaitLeaves("checking"), "available");
  auto s = mgr.Command("status");
  EXPECT_EQ(s.version, "0.1.20");
  EXPECT_EQ(s.notes, "notes");
  EXPECT_EQ(mgr.Command("install").phase, "available");

  EXPECT_EQ(mgr.Command("download").phase, "downloading");
  // Progress comes from the working thread, so 40 may not be there yet when "download" returns.
  testing::WaitFor([&] { return mgr.Command("status").received == 40; });
  s = mgr.Command("status");
  EXPECT_EQ(s.total, 100);
  EXPECT_EQ(s.version, "0.1.20");
  for (const char* a : {"check", "download", "install"}) EXPECT_EQ(mgr.Command(a).phase, "downloading") << a;
  downloading.Open();
  EXPECT_EQ(WaitLeaves("downloading"), "verifying");
  EXPECT_EQ(mgr.Command("cancel").phase, "verifying");  // refused: the install runs to its end
  verifying.Open();
  EXPECT_EQ(WaitLeaves("verifying"), "ready");
  EXPECT_EQ(mgr.Command("check").phase, "ready");

  // Writable arrays, since argv is char**, with the closing nullptr that exec functions expect.
  char a0[] = "corvane", a1[] = "--flag";
  char* argv[] = {a0, a1, nullptr};
  mgr.RelaunchIfRequested(2, argv);
  EXPECT_TRUE(exec_path.empty());  // nothing asked for it yet
  // "install" leaves the phase at "ready" and only asks the program to quit. The new program
  // starts in the later RelaunchIfRequested call, which did nothing before this request.
  EXPECT_EQ(mgr.Command("install").phase, "ready");
  EXPECT_EQ(quits, 1);
  mgr.RelaunchIfRequested(2, argv);
  EXPECT_EQ(exec_path, "/opt/corvane/corvane");
  EXPECT_EQ(exec_args, (std::vector<std::string>{"corvane", "--flag"}));
}

TEST_F(ManagerCommands, CheckEndings) {
  struct Case {
    const char* name;
    std::function<Result<std::optional<Release>>(const Context&)> check;
    const char* phase;
  };
  const std::vector<Case> cases = {
      {"update", [](auto&) -> Result<std::optional<Release>> { return std::optional<Release>(Offer()); }, "available"},
      {"not_enabled", [](auto&) -> Result<std::optional<Release>> { return updater::kNotEnabled; }, "disabled"},
      {"error", [](auto&) -> Result<std::optional<Release>> { return release::kNoManifest; }, "failed"},
      {"nothing", [](auto&) -> Result<std::optional<Release>> { return std::optional<Release>(); }, "current"},
  };
  // One Manager goes through all cases, so this also shows that "check" is accepted again from
  // "available", "disabled" and "failed".
  auto& mgr = Make();
  for (const auto& c : cases) {
    upd->check = c.check;
    EXPECT_EQ(mgr.Command("check").phase, "checking") << c.name;
    EXPECT_EQ(WaitLeaves("checking"), c.phase) << c.name;
  }
}

TEST_F(ManagerCommands, NothingOnTheFirstPlaceAsksTheOthers) {
  // Running version first, then a newer one on the next place.
  upd->check = [&](auto&) -> Result<std::optional<Release>> {
    // Check raises the counter before it calls the script, so 1 means the first place. The second
    // place offers 0.1.20 and the third is not asked, hence 2 checks in the end.
    if (upd->checks == 1) return std::optional<Release>();
    return std::optional<Release>(Offer());
  };
  auto& mgr = Make();
  mgr.Command("check");
  EXPECT_EQ(WaitLeaves("checking"), "available");
  EXPECT_EQ(upd->checks, 2);
}

TEST_F(ManagerCommands, DownloadOnlyFromAvailable) {
  auto& mgr = Make();
  upd->check = [](auto&) -> Result<std::optional<Release>> { return std::optional<Release>(); };
  mgr.Command("check");
  ASSERT_EQ(WaitLeaves("checking"), "current");
  EXPECT_EQ(mgr.Command("download").phase, "current");
  upd->check = [](auto&) -> Result<std::optional<Release>> { return release::kNoManifest; };
  mgr.Command("check");
  ASSERT_EQ(WaitLeaves("checking"), "failed");
  EXPECT_EQ(mgr.Command("download").phase, "failed");
  // Gives an install that was started by mistake time to show up in the counter.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(upd->installs, 0);
}

TEST_F(ManagerCommands, CancelAndStartAfresh) {
  Gate g;
  upd->check = [&](const Context&) -> Result<std::optional<Release>> {
    // This check ignores its context, so "cancelling" lasts until the gate opens. The release it
    // then returns is dropped, and the version stays empty.
    g.Wait();
    return std::optional<Release>(Offer());
  };
  auto& mgr = Make();
  mgr.Command("check");
  EXPECT_EQ(mgr.Command("cancel").phase, "cancelling");
  EXPECT_EQ(mgr.Command("check").phase, "cancelling");
  g.Open();
  EXPECT_EQ(WaitLeaves("cancelling"), "cancelled");
  EXPECT_EQ(mgr.Command("status").version, "");

  // A cancelled run does not block the next one, and the new check starts with empty version and
  // notes.
  upd->check = [](auto&) -> Result<std::optional<Release>> { return std::optional<Release>(Offer()); };
  auto s = mgr.Command("check");
  EXPECT_EQ(s.phase, "checking");
  EXPECT_EQ(s.version, "");
  EXPECT_EQ(s.notes, "");
  ASSERT_EQ(WaitLeaves("checking"), "available");

  // A download that notices the cancel ends "cancelled"; one that finished first ends "ready".
  upd->install = [](const Context& ctx, const Release&, const updater::Progress&) -> Status {
    // Waiting for the cancel itself makes this install end through the context's error, whatever
    // the timing.
    testing::WaitFor([&] { return ctx.Done(); });
    return ctx.Err() ? Status(*ctx.Err()) : Status();
  };
  mgr.Command("download");
  EXPECT_EQ(mgr.Command("cancel").phase, "cancelling");
  EXPECT_EQ(WaitLeaves("cancelling"), "cancelled");

  mgr.Command("check");
  ASSERT_EQ(WaitLeaves("checking"), "available");
  Gate finish;
  // The counterpart ignores the cancel and succeeds. Success wins, because an install that has
  // finished is not undone.
  upd->install = [&](const Context&, const Release&, const updater::Progress&) -> Status {
    finish.Wait();
    return {};
  };
  mgr.Command("download");
  EXPECT_EQ(mgr.Command("cancel").phase, "cancelling");
  finish.Open();
  EXPECT_EQ(WaitLeaves("cancelling"), "ready");
}

TEST_F(ManagerCommands, UnknownTotalGoesStraightToTheEnd) {
  std::vector<std::string> seen;
  upd->install = [&](const Context&, const Release&, const updater::Progress& p) -> Status {
    // With total 0, a plain "received >= total" test would take 50 bytes for a complete download.
    // The phase must stay "downloading" until the install returns.
    p(50, 0);
    // Calling Command from inside the install also shows that the Manager holds no lock of its own
    // there that Command needs; otherwise this would hang.
    seen.push_back(m->Command("status").phase);
    return {};
  };
  auto& mgr = Make();
  mgr.Command("check");
  ASSERT_EQ(WaitLeaves("checking"), "available");
  mgr.Command("download");
  EXPECT_EQ(WaitLeaves("downloading"), "ready");
  EXPECT_EQ(seen, std::vector<std::string>{"downloading"});
}

// The real updater and release source against a local HTTPS server.
class ManagerEndToEnd : public ::testing::Test {
 protected:
  // The old tree has lib/old.so and the new one does not, so a correct update must remove files as
  // well as add them. The noise keeps the packed archive large enough to be cut partway.
  ManagerEndToEnd() : bases(testing::BasesOn(server)), install(parent / "app") {
    testing::WriteTree(install, {{"corvane", "old exe"}, {"lib/old.so", "old"}});
    testing::WriteTree(v20.path(), {{"corvane", "exe 0.1.20"}, {"lib/new.so", testing::Noise(150000)}});
  }
  Manager& Make(std::chrono::milliseconds check_limit = 30s) {
    ManagerOptions o;
    auto so = testing::TestSourceOptions(bases);
    // Each call builds a fresh source from the captured options, so places used up by one check
    // are available again to the next.
    o.make_source = [so] { return std::make_shared<release::Source>(so); };
    // The running version is 0.1.19, so 0.1.20 counts as newer and a 0.1.19 release does not.
    o.updater = std::make_shared<updater::Updater>(
        updater::UpdaterOptions{install, "0.1.19", testing::TestKeys().public_key, "corvane"});
    o.check_limit = check_limit;
    o.exec = [](const std::filesystem::path&, char**) {};
    m = std::make_unique<Manager>([] {}, std::move(o));
    return *m;
  }
  // Sends the command and waits for a phase that is neither `busy` nor a passing one, so callers
  // get the final result. Make() has to come first, since it creates `m`.
  std::string Run(const char* action, const char* busy) {
    m->Command(action);
    std::string now;
    testing::WaitFor([&] { return (now = m->Command("status").phase) != busy && now != "verifying" && now != "cancelling"; });
    return now;
  }
  // Turns a full address into the path that On() and Hits() use as a key. The address must begin
  // with the server's base.
  std::string Path(const std::string& address) { return address.substr(server.base().size()); }
  std::string ArchivePath(const std::string& base, const std::string& v) {
    return Path(release::ArchiveAddress(base, bases.server, v, "linux-amd64"));
  }
  // PublishOn sets up the whole archive first, and the handler registered after it takes over that
  // path. Manifest and signature stay valid, so only the transfer fails.
  void CutArchiveOn(const std::string& base, const testing::Built& r) {
    testing::PublishOn(server, bases, base, r);
    server.On(ArchivePath(base, r.version), [&, bytes = r.archive](auto&, httplib::Response& res) {
      // The full length is announced but only half is sent; the second call returns false and ends
      // the answer, so the client sees a body that is too short. The bytes are captured by value
      // because the provider runs after the handler has returned.
      res.set_content_provider(bytes.size(), "application/gzip", [bytes](size_t off, size_t, httplib::DataSink& sink) {
        if (off > 0) return false;
        return sink.write(bytes.data(), bytes.size() / 2);
      });
    });
  }
  // Names whatever lies beside the installation, such as a working folder that was not removed.
  // The lock file is allowed to stay.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(parent.path())) {
      std::string n = e.path().filename().string();
      if (n != "app" && n != ".app.update-lock") out.push_back(n);
    }
    return out;
  }

  // The order of the members matters: `bases` needs the server's port and `install` needs
  // `parent`. The Manager comes last and is therefore destroyed first, while server and folders
  // still exist.
  HttpsServer server;
  release::Bases bases;
  TempDir parent, v20;
  std::filesystem::path install;
  std::unique_ptr<Manager> m;
};

TEST_F(ManagerEndToEnd, InstallsASignedRelease) {
  auto r = testing::MakeRelease(v20.path(), "0.1.20", bases);
  testing::PublishOn(server, bases, bases.primary, r);
  auto& mgr = Make();
  ASSERT_EQ(Run("check", "checking"), "available");
  EXPECT_EQ(mgr.Command("status").notes, "notes 0.1.20");
  ASSERT_EQ(Run("download", "downloading"), "ready");
  auto s = mgr.Command("status");
  EXPECT_EQ(s.received, r.size);
  EXPECT_EQ(s.total, r.size);
  std::string listing = testing::Listing(install);
  // The installation has one entry more than the release folder, the .corvane-installed file. Its
  // line is cut out together with the line break, and the rest must match in names, kinds,
  // permissions and content.
  auto line = listing.find(".corvane-installed ");
  ASSERT_NE(line, std::string::npos);
  listing.erase(line, listing.find('\n', line) + 1 - line);
  EXPECT_EQ(listing, testing::Listing(v20.path()));
}

// The first place answers properly with the running version, and that outweighs the error 500 and
// the place without a release that follow. The result is "current", not "failed".
TEST_F(ManagerEndToEnd, RunningVersionFirstAndFailuresAfterIsCurrent) {
  TempDir v19;
  testing::WriteTree(v19.path(), {{"corvane", "same"}});
  testing::PublishOn(server, bases, bases.primary, testing::MakeRelease(v19.path(), "0.1.19", bases));
  server.On(Path(release::ManifestAddress(bases.mirror, bases.server, "linux-amd64")), [](auto&, auto& res) { res.status = 500; });
  Make();
  EXPECT_EQ(Run("check", "checking"), "current");
}

TEST_F(ManagerEndToEnd, CheckPastItsLimitFails) {
  server.On(Path(release::ManifestAddress(bases.primary, bases.server, "linux-amd64")), [&](auto&, auto& res) {
    server.Stall(5s);
    res.status = 404;
  });
  Make(300ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("check", "checking"), "failed");
  // Far below the 5 s stall, so the 300 ms limit must have ended the check.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(ManagerEndToEnd, InterruptedDownloadIsRetriedOnTheNextPlace) {
  auto r = testing::MakeRelease(v20.path(), "0.1.20", bases);
  CutArchiveOn(bases.primary, r);
  testing::PublishOn(server, bases, bases.mirror, r);
  Make();
  ASSERT_EQ(Run("check", "checking"), "available");
  EXPECT_EQ(Run("download", "downloading"), "ready");
  EXPECT_EQ(testing::ReadFile(install / "corvane"), "exe 0.1.20");
  // One hit each: the broken place is not tried again, and the next one delivers in a single
  // download.
  EXPECT_EQ(server.Hits(ArchivePath(bases.primary, "0.1.20")), 1);
  EXPECT_EQ(server.Hits(ArchivePath(bases.mirror, "0.1.20")), 1);
  EXPECT_TRUE(Leftovers().empty());
}

// The check offered 0.1.20, and the other places hold only 0.1.21. The download has to fail rather
// than install a version that was not offered; zero hits show that the other archive is not even
// requested.
TEST_F(ManagerEndToEnd, ADifferentVersionIsNeverInstalledInstead) {
  auto r = testing::MakeRelease(v20.path(), "0.1.20", bases);
  CutArchiveOn(bases.primary, r);
  TempDir v21;
  testing::WriteTree(v21.path(), {{"corvane", "exe 0.1.21"}});
  auto r21 = testing::MakeRelease(v21.path(), "0.1.21", bases);
  testing::PublishOn(server, bases, bases.mirror, r21);
  testing::PublishOn(server, bases, bases.server, r21);
  const std::string before = testing::Listing(install);
  Make();
  ASSERT_EQ(Run("check", "checking"), "available");
  EXPECT_EQ(Run("download", "downloading"), "failed");
  EXPECT_EQ(testing::Listing(install), before);
  EXPECT_EQ(server.Hits(ArchivePath(bases.mirror, "0.1.21")), 0);
  EXPECT_EQ(server.Hits(ArchivePath(bases.server, "0.1.21")), 0);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ManagerEndToEnd, CancelledDownloadChangesNothing) {
  auto r = testing::MakeRelease(v20.path(), "0.1.20", bases);
  testing::PublishOn(server, bases, bases.primary, r);
  server.On(ArchivePath(bases.primary, "0.1.20"), [&, bytes = r.archive](auto&, httplib::Response& res) {
    res.set_content_provider(bytes.size(), "application/gzip", [&, bytes](size_t off, size_t, httplib::DataSink& sink) {
      if (off > 0) {
        server.Stall(5s);
        return false;
      }
      return sink.write(bytes.data(), 1000);
    });
  });
  const std::string before = testing::Listing(install);
  auto& mgr = Make();
  ASSERT_EQ(Run("check", "checking"), "available");
  mgr.Command("download");
  // The first bytes are in; the rest never come.
  testing::WaitFor([&] { return server.Hits(ArchivePath(bases.primary, "0.1.20")) > 0; });
  // A hit is counted when the request arrives, so this pause gives the first 1000 bytes time to
  // reach the client before the cancel.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(mgr.Command("cancel").phase, "cancelling");
  std::string now;
  testing::WaitFor([&] { return (now = mgr.Command("status").phase) != "cancelling"; });
  EXPECT_EQ(now, "cancelled");
  EXPECT_EQ(testing::Listing(install), before);
  EXPECT_TRUE(Leftovers().empty());
}

// One row of the table: archive entries, the phase the download must end in, and optionally
// another way to sign. An empty `sign` keeps the valid signature.
struct Hostile {
  const char* name;
  std::vector<testing::RawEntry> entries;
  const char* want = "failed";
  // Replaces the publisher's signature of the archive bytes.
  std::function<std::string(const std::string&)> sign = {};
};

std::string Base64(const unsigned char* bytes, std::size_t n) {
  // The length includes the closing NUL that libsodium writes, and pop_back removes it. A 64-byte
  // signature gives 88 characters plus that NUL, so 89 becomes 88.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// A valid signature of the digest, by a key that is not the build's.
std::string SignedByAnotherKey(const std::string& archive) {
  // Static, so one foreign key pair serves all calls.
  static const auto other = publish::GenerateKeyPair();
  return *publish::SignDigest(archive, other.secret_key);
}

// The build's key, but over the archive bytes instead of their SHA-256 digest.
std::string SignedOverTheBytes(const std::string& archive) {
  const std::string& sk64 = testing::TestKeys().secret_key;
  unsigned char sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
  std::size_t len = 0;
  sodium_base642bin(sk, sizeof sk, sk64.data(), sk64.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
  // A correct Ed25519 signature under the right key, but for a different message, so a check over
  // the digest must refuse it.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), sk);
  return Base64(sig, sizeof sig);
}

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ManagerHostileArchives : public ManagerEndToEnd, public ::testing::WithParamInterface<Hostile> {};

TEST_P(ManagerHostileArchives, EndInFailedAndChangeNothing) {
  auto r = testing::ReleaseFromBytes(testing::WriteTar(GetParam().entries), "0.1.20", bases);
  if (GetParam().sign) {
    // The signature stands in the manifest as well as beside it. Both are replaced, so they agree
    // with each other and the refusal has to come from verifying the signature. ordered_json keeps
    // the manifest's members in their order.
    r.signature = GetParam().sign(r.archive);
    auto m = nlohmann::ordered_json::parse(r.manifest);
    m["signature"] = r.signature;
    r.manifest = m.dump();
  }
  testing::PublishOn(server, bases, bases.primary, r);
  const std::string before = testing::Listing(install);
  Make();
  // The check still offers the release, because the bad archive or signature comes to light only
  // in the download.
  ASSERT_EQ(Run("check", "checking"), "available");
  EXPECT_EQ(Run("download", "downloading"), GetParam().want);
  if (std::string(GetParam().want) == "failed") {
    EXPECT_EQ(testing::Listing(install), before);
  }
  EXPECT_TRUE(Leftovers().empty());
}

// File type bits of an entry: regular file, directory and symbolic link.
constexpr unsigned kF = 0100000, kD = 0040000, kL = 0120000;
// The program file that a release needs. Every row but "empty" includes it, so a refusal is due to
// the row's own entry or signature and not to a missing program.
const testing::RawEntry kExe{"corvane", kF, "new exe", "", "", -1, 0755};

// The benign row proves that the setup can succeed: lib/l points to ../corvane, which stays inside
// the tree. "a/../../x" enters a, returns to the root and then leaves it. In link_outside_via_link
// the target "d/up/.." looks like d when read as text, but d/up is a link to the root, so the last
// step leads outside. The huge entry states 9 GiB and carries 3 bytes, so its stated size must be
// enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, ManagerHostileArchives,
    ::testing::Values(Hostile{"control_benign", {kExe, {"lib/", kD}, {"lib/l", kL, "", "../corvane"}}, "ready"},
                      Hostile{"dotdot", {kExe, {"../x", kF, "x"}}}, Hostile{"absolute", {kExe, {"/tmp/corvane-x", kF, "x"}}},
                      Hostile{"climbs_out", {kExe, {"a/../../x", kF, "x"}}}, Hostile{"tree_itself", {{".", kD}, kExe}},
                      Hostile{"tree_itself_slash", {{"./", kD}, kExe}},
                      Hostile{"link_outside", {kExe, {"out", kL, "", "../../x"}}},
                      Hostile{"link_outside_via_link", {kExe, {"d/", kD}, {"d/up", kL, "", ".."}, {"esc", kL, "", "d/up/.."}}},
                      Hostile{"hard_link", {kExe, {"h", kF, "", "", "corvane"}}}, Hostile{"device", {kExe, {"null", 0020000}}},
                      Hostile{"fifo", {kExe, {"pipe", 0010000}}}, Hostile{"empty", {}},
                      Hostile{"claims_over_8_gib", {kExe, {"huge", kF, "abc", "", "", (9ll << 30)}}},
                      Hostile{"signed_by_another_key", {kExe}, "failed", SignedByAnotherKey},
                      Hostile{"signature_over_the_bytes", {kExe}, "failed", SignedOverTheBytes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::update
