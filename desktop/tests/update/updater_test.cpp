/*
 * Exercises the updater from its small rules up to whole installations. Version comparison, entry
 * name cleaning and archive scanning are checked on tables held in memory. The fixture then builds
 * an installation in a temporary parent folder, feeds an Updater a manifest and an archive from a
 * memory source, and runs Check before Install, since Check yields the release that Install takes.
 * Results are judged by what lies on disk: the installed files, and anything left beside the
 * folder. The last test takes its manifest, archive and key from the command line publisher
 * instead.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "release_source/manifest.h"
#include "shell/updater/archive.h"
#include "shell/updater/swap.h"
#include "shell/updater/updater.h"
#include "shell/updater/version.h"
#include "tests/update/fixture.h"

namespace corvane::updater {
namespace {

using testing::RawEntry;
using testing::TempDir;
// POSIX file type bits in octal, as st_mode holds them; permission bits are given apart, like the
// 0755 in kExe.
constexpr unsigned kFile = 0100000, kDir = 0040000, kLink = 0120000;

// Parts compare as numbers, so 0.1.9 is below 0.1.19 and 0.1.010 equals 0.1.10; a missing part
// counts as zero, and a leading v or a +build suffix changes nothing. A pre-release ranks below
// its release but above the one before, with rc.2 under rc.10 and a numeric label under a word.
// The twenty-digit major exceeds 64 bits and must still win rather than overflow.
TEST(Versions, GeneralRule) {
  struct Case {
    const char *a, *b;
    int want;
  };
  for (const auto& c : std::vector<Case>{
           {"0.1.20", "0.1.19", 1},   {"0.1.19", "0.1.19", 0},  {"0.1.9", "0.1.19", -1}, {"0.2.0", "0.1.99", 1},
           {"1.0.0", "0.999.999", 1}, {"0.1.010", "0.1.10", 0}, {"v0.1.20", "0.1.20", 0}, {"0.1.20+build7", "0.1.20", 0},
           {"0.1.20-rc1", "0.1.20", -1}, {"0.1.20-rc1", "0.1.19", 1}, {"0.1.20-rc.2", "0.1.20-rc.10", -1},
           {"0.1.20-1", "0.1.20-alpha", -1}, {"0.1.x", "0.1.9", 1}, {"0.1", "0.1.0", 0},
           {"99999999999999999999.0.0", "9.0.0", 1}}) {
    int got = CompareVersions(c.a, c.b);
    // Only the sign counts, reduced here to -1, 0 or 1, so CompareVersions may return any
    // magnitude.
    EXPECT_EQ((got > 0) - (got < 0), c.want) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign, so each row tests both directions.
    int back = CompareVersions(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.want) << c.b << " vs " << c.a;
  }
}

// Dots resolve on the text alone: a/../b becomes b, while a/../../x steps one level above the root
// and is refused. Names that come down to nothing, such as a/.. or ./, are refused too, because
// they would mean the root itself.
TEST(EntryNames, AreCleanedOrRefused) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  };
  for (const auto& c : std::vector<Case>{{"corvane", "corvane"},
                                         {"./a/b/", "a/b"},
                                         {"a//./b", "a/b"},
                                         {"a/../b", "b"},
                                         {"../x", std::nullopt},
                                         {"a/../../x", std::nullopt},
                                         {"/etc/passwd", std::nullopt},
                                         {".", std::nullopt},
                                         {"./", std::nullopt},
                                         {"a/..", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(CleanEntryName(c.in), c.want) << c.in;
  }
}

// One row of the table: ok says whether the scan must accept an archive made of these entries.
// Clearing gzip leaves the tar uncompressed.
struct ArchiveCase {
  const char* name;
  std::vector<RawEntry> entries;
  bool ok;
  bool gzip = true;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArchiveCase; without it a failing row would print as raw bytes.
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }

class ArchiveRules : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveRules, Apply) {
  const auto& c = GetParam();
  std::string bytes = testing::WriteTar(c.entries, c.gzip);
  auto r = ScanArchive(bytes.data(), bytes.size());
  EXPECT_EQ(r.ok(), c.ok) << (r.ok() ? "accepted" : r.error().Message());
}

// After name, type and content come the symbolic link target, the hard link target, the claimed
// size and the permission bits. Rows carry this valid entry so that a refusal comes from what
// stands beside it.
const RawEntry kExe{"corvane", kFile, "#!/bin/sh\n", "", "", -1, 0755};

// Links are judged by where they lead once other links are followed. In link_to_link_inside, d/l2
// goes from d up to the root, through l1 into d, and up to the root again, which is inside. In
// escapes_only_through_link the text of d/l2 is the same, but l1 already leads to the root, so the
// last step up leaves the tree. entry_under_link is refused although its link stays inside,
// because d/x would be written through it. The huge entry claims 9 GiB in its header while holding
// three bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveRules,
    ::testing::Values(
        ArchiveCase{"plain", {kExe, {"lib/", kDir}, {"lib/a.so", kFile, "x"}}, true},
        ArchiveCase{"links_inside", {kExe, {"lib/", kDir}, {"lib/a", kFile, "x"}, {"cur", kLink, "", "lib/a"}, {"lib/up", kLink, "", "../corvane"}}, true},
        ArchiveCase{"link_to_link_inside", {kExe, {"d/", kDir}, {"l1", kLink, "", "d"}, {"d/l2", kLink, "", "../l1/.."}}, true},
        ArchiveCase{"escapes_only_through_link", {kExe, {"d/", kDir}, {"l1", kLink, "", "d/.."}, {"d/l2", kLink, "", "../l1/.."}}, false},
        ArchiveCase{"dotdot_name", {kExe, {"../x", kFile, "x"}}, false},
        ArchiveCase{"absolute_name", {kExe, {"/tmp/x", kFile, "x"}}, false},
        ArchiveCase{"climbs_back_out", {kExe, {"a/../../x", kFile, "x"}}, false},
        ArchiveCase{"the_tree_itself", {{".", kDir}, kExe}, false},
        ArchiveCase{"the_tree_itself_slash", {{"./", kDir}, kExe}, false},
        ArchiveCase{"link_outside_direct", {kExe, {"out", kLink, "", "../../etc"}}, false},
        ArchiveCase{"link_absolute", {kExe, {"out", kLink, "", "/etc/passwd"}}, false},
        ArchiveCase{"link_outside_through_link", {kExe, {"d/", kDir}, {"d/up", kLink, "", ".."}, {"esc", kLink, "", "d/up/.."}}, false},
        ArchiveCase{"link_loop", {kExe, {"a", kLink, "", "b"}, {"b", kLink, "", "a"}}, false},
        ArchiveCase{"entry_under_link", {kExe, {"d", kLink, "", "."}, {"d/x", kFile, "x"}}, false},
        ArchiveCase{"hard_link", {kExe, {"h", kFile, "", "", "corvane"}}, false},
        ArchiveCase{"char_device", {kExe, {"null", 0020000}}, false},
        ArchiveCase{"block_device", {kExe, {"disk", 0060000}}, false},
        ArchiveCase{"fifo", {kExe, {"pipe", 0010000}}, false},
        ArchiveCase{"duplicate_file", {kExe, {"corvane", kFile, "other"}}, false},
        ArchiveCase{"empty", {}, false},
        ArchiveCase{"claims_over_8_gib", {kExe, {"huge", kFile, "abc", "", "", (9ll << 30)}}, false},
        ArchiveCase{"not_compressed", {kExe}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveRules, GarbageIsRefused) {
  // No bytes, a bare gzip signature with nothing behind it, and plain text must each come back as
  // an error, not as an empty archive.
  for (std::string bytes : {std::string(), std::string("\x1f\x8b"), std::string(1000, 'z')}) {
    EXPECT_FALSE(ScanArchive(bytes.data(), bytes.size()).ok());
  }
}

// An installation folder beside which the updater works, in its own parent.
class UpdaterTest : public ::testing::Test {
 protected:
  // The starting tree has one file for each fate: the executable, a file inside a folder that some
  // releases also carry, and a file that no release contains. It all lives under one temporary
  // parent, so whatever the updater puts beside the folder is seen by Leftovers.
  UpdaterTest() : install(parent / "app") {
    testing::WriteTree(install, {{"corvane", "old exe"}, {"data/old.txt", "old"}, {"user-notes.txt", "mine"}});
  }
  // Version 0.1.19 counts as running in every updater made here, so a release must be higher than
  // that to be offered, even after an earlier install in the same test.
  Updater Make(const std::string& manifest, const std::string& archive, std::string key = testing::TestKeys().public_key) {
    UpdaterOptions o{install, "0.1.19", std::move(key), "corvane"};
    Updater u(o);
    u.SetSource(std::make_shared<testing::MemorySource>(manifest, archive));
    return u;
  }
  // An empty sig means a signature made over the given archive; passing one lets a test plant a
  // wrong signature. The size is that of the archive, so tests of a wrong size change the JSON
  // afterwards.
  std::string Manifest(const std::string& archive, const std::string& version, std::string sig = "") {
    nlohmann::json m = {{"version", version},
                        {"url", "https://x/clients/a.tar.gz"},
                        {"signature", sig.empty() ? testing::Sign(archive) : sig},
                        {"size", archive.size()},
                        {"notes", "n"},
                        {"date", ""}};
    return m.dump();
  }
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(parent.path())) {
      std::string n = e.path().filename().string();
      // The lock file may stay after an update; anything else beside the folder counts as work
      // left behind.
      if (n != "app" && n != ".app.update-lock") out.push_back(n);
    }
    return out;
  }
  // Must stay declared before install, whose path is built from it, because members are
  // initialized in declaration order.
  TempDir parent;
  std::filesystem::path install;
};

TEST_F(UpdaterTest, CheckOffersOnlyNewerVersions) {
  // 0.1.2 would beat 0.1.19 if compared as text, yet 2 is below 19. An older or equal version is
  // no error: Check succeeds with an empty optional.
  for (auto [version, offered] : std::vector<std::pair<std::string, bool>>{{"0.1.20", true}, {"0.1.19", false}, {"0.1.2", false}}) {
    auto u = Make(Manifest("x", version), "x");
    auto r = u.Check(Context::Background());
    ASSERT_TRUE(r.ok()) << r.error().Message();
    EXPECT_EQ(r->has_value(), offered) << version;
  }
  auto u = Make(R"({"version":"0.1.20","url":"u"})", "");
  EXPECT_FALSE(u.Check(Context::Background()).ok());  // no signature
  auto big = Make(std::string((1 << 20) + 1, ' '), "");
  EXPECT_FALSE(big.Check(Context::Background()).ok());
}

TEST_F(UpdaterTest, NotEnabledWithoutAFolderBesideTheInstallation) {
  // The parent folder does not exist, so the updater has no place to work in. The manifest does
  // offer a newer version, which shows that the refusal is not for want of one.
  UpdaterOptions o{"/nonexistent-corvane-parent/app", "0.1.19", testing::TestKeys().public_key, "corvane"};
  Updater u(o);
  u.SetSource(std::make_shared<testing::MemorySource>(Manifest("x", "0.1.20"), "x"));
  auto r = u.Check(Context::Background());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Is(r.error(), kNotEnabled));
  EXPECT_EQ(r.error().Message(), "updates are not enabled for this build");
}

TEST_F(UpdaterTest, APackageManagedFolderNeverUpdatesItself) {
  testing::WriteTree(install, {{kPackageMarker, "managed\n"}});
  release::Bases bases{"https://p/releases", "https://m/-/releases", "https://x/clients"};
  TempDir fresh;
  testing::WriteTree(fresh.path(), {{"corvane", "new exe"}});
  // A properly built release, so that the marker file alone explains the refusals.
  auto built = testing::MakeRelease(fresh.path(), "0.1.20", bases);
  auto u = Make(built.manifest, built.archive);
  auto r = u.Check(Context::Background());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Is(r.error(), kNotEnabled));
  // Check gives no release here, so one is filled in by hand to reach Install, which must refuse
  // by itself.
  Release rel{"0.1.20", "https://x/clients/a.tar.gz", testing::Sign(built.archive), "", "", built.size};
  EXPECT_TRUE(Is(u.Install(Context::Background(), rel, [](auto, auto) {}).error(), kNotEnabled));
  EXPECT_TRUE(u.Recover().ok());
  EXPECT_EQ(testing::ReadFile(install / "corvane"), "old exe");
  // Not even a lock file beside it.
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(parent.path())) beside.push_back(e.path().filename());
  EXPECT_EQ(beside, std::vector<std::string>{"app"});
}

TEST_F(UpdaterTest, InstallReplacesTopLevelEntriesAndKeepsTheRest) {
  // A first update installs "data" and "extra"; the second drops "extra".
  TempDir v1, v2;
  testing::WriteTree(v1.path(), {{"corvane", "exe 1"}, {"data/new.txt", "1"}, {"extra/x", "x"}});
  testing::WriteTree(v2.path(), {{"corvane", "exe 2"}, {"data/new.txt", "2"}, {"bin/", ""}});
  ::chmod((v2 / "corvane").c_str(), 0750);
  std::filesystem::create_symlink("../corvane", v2 / "bin/corvane");
  release::Bases bases{"https://p/releases", "https://m/-/releases", "https://x/clients"};
  // Each round uses a fresh Updater, so what the second knows of the first, such as having
  // installed "extra", must come from what the first left on disk.
  for (const auto& [dir, version] : {std::pair{v1.path(), "0.1.20"}, std::pair{v2.path(), "0.1.21"}}) {
    auto built = testing::MakeRelease(dir, version, bases);
    auto u = Make(built.manifest, built.archive);
    auto rel = u.Check(Context::Background());
    ASSERT_TRUE(rel.ok() && rel->has_value());
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    // The first star opens the Result, the second the optional inside it; the assertion above has
    // to hold for both.
    auto st = u.Install(Context::Background(), **rel, [&](auto r, auto t) { reports.emplace_back(r, t); });
    ASSERT_TRUE(st.ok()) << st.error().Message();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(built.size, built.size));
  }
  EXPECT_EQ(testing::ReadFile(install / "corvane"), "exe 2");
  EXPECT_EQ(testing::ReadFile(install / "data/new.txt"), "2");
  EXPECT_FALSE(std::filesystem::exists(install / "data/old.txt"));  // "data" was replaced whole
  EXPECT_FALSE(std::filesystem::exists(install / "extra"));         // installed earlier, gone now
  EXPECT_EQ(testing::ReadFile(install / "user-notes.txt"), "mine");  // never installed by us
  EXPECT_EQ(std::filesystem::read_symlink(install / "bin/corvane"), "../corvane");
  struct stat st{};
  ::stat((install / "corvane").c_str(), &st);
  // 0750 differs from the common 0755, so a fixed default would not pass.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(UpdaterTest, RunningExecutableIsNeverRemoved) {
  // The list claims corvane as installed earlier and the new release lacks it, which is the
  // situation in which "extra" gets deleted in the test above. The executable's own name is the
  // exception.
  testing::WriteTree(install, {{kInstalledList, "corvane\ndata\n"}});
  TempDir v;
  testing::WriteTree(v.path(), {{"data/x", "x"}});
  auto built = testing::MakeRelease(v.path(), "0.1.20", {"", "", "https://x/clients"});
  auto u = Make(built.manifest, built.archive);
  ASSERT_TRUE(u.Install(Context::Background(), **u.Check(Context::Background()), {}).ok());
  EXPECT_EQ(testing::ReadFile(install / "corvane"), "old exe");
}

TEST_F(UpdaterTest, ProgressCadence) {
  std::string archive = testing::WriteTar({kExe, {"blob", kFile, testing::Noise(300000)}});
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  const auto size = static_cast<std::int64_t>(archive.size());
  {
    // The last option spaces out the progress reports. An hour is longer than the test runs, so
    // none falls due by time.
    UpdaterOptions o{install, "0.1.19", testing::TestKeys().public_key, "corvane", std::chrono::hours(1)};
    Updater u(o);
    u.SetSource(std::make_shared<testing::MemorySource>(Manifest(archive, "0.1.20"), archive));
    ASSERT_TRUE(u.Install(Context::Background(), **u.Check(Context::Background()), [&](auto r, auto t) { reports.emplace_back(r, t); }).ok());
  }
  // Only at the size and at the end of data.
  EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{size, size}, {size, size}}));

  reports.clear();
  {
    // With no interval, intermediate reports appear as well, so more than the two above are
    // expected, and the received count must not go back.
    UpdaterOptions o{install, "0.1.19", testing::TestKeys().public_key, "corvane", std::chrono::milliseconds(0)};
    Updater u(o);
    u.SetSource(std::make_shared<testing::MemorySource>(Manifest(archive, "0.1.21"), archive));
    ASSERT_TRUE(u.Install(Context::Background(), **u.Check(Context::Background()), [&](auto r, auto t) { reports.emplace_back(r, t); }).ok());
  }
  ASSERT_GT(reports.size(), 3u);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
}

TEST_F(UpdaterTest, RefusedDownloadsLeaveTheInstallationAsItWas) {
  std::string archive = testing::WriteTar({kExe});
  unsigned char bad[64] = {0};
  // 64 bytes make 88 base64 characters and a terminating zero, 89 in all, so 100 is enough.
  char bad64[100];
  sodium_bin2base64(bad64, sizeof bad64, bad, sizeof bad, sodium_base64_VARIANT_ORIGINAL);
  // Ed25519 over the archive bytes themselves instead of their digest.
  std::string sk_b64 = testing::TestKeys().secret_key;
  unsigned char sk[64];
  std::size_t len = 0;
  sodium_base642bin(sk, sizeof sk, sk_b64.data(), sk_b64.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
  unsigned char sig[64];
  // The secret key is the right one and the signature is genuine, so only the skipped digest step
  // can make it fail.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), sk);
  char sig64[100];
  sodium_bin2base64(sig64, sizeof sig64, sig, sizeof sig, sodium_base64_VARIANT_ORIGINAL);
  // Its public key goes to the updater in one case, while the archive stays signed as usual.
  auto other = publish::GenerateKeyPair();

  struct Case {
    const char* name;
    std::string manifest, archive, key;
  };
  const std::string key = testing::TestKeys().public_key;
  nlohmann::json longer = nlohmann::json::parse(Manifest(archive, "0.1.20"));
  // Signature and archive stay good in both variants; the stated size is off by one byte, once
  // above and once below.
  longer["size"] = archive.size() + 1;
  nlohmann::json shorter = nlohmann::json::parse(Manifest(archive, "0.1.20"));
  shorter["size"] = archive.size() - 1;
  const std::vector<Case> cases = {
      {"zero_signature", Manifest(archive, "0.1.20", bad64), archive, key},
      {"signature_over_bytes", Manifest(archive, "0.1.20", sig64), archive, key},
      {"other_key", Manifest(archive, "0.1.20"), archive, other.public_key},
      {"fewer_bytes_than_size", longer.dump(), archive, key},
      {"more_bytes_than_size", shorter.dump(), archive, key},
  };
  // One listing serves all cases: they run in turn on the same folder, so each must leave it
  // exactly as it found it.
  const std::string before = testing::Listing(install);
  for (const auto& c : cases) {
    auto u = Make(c.manifest, c.archive, c.key);
    auto rel = u.Check(Context::Background());
    // Check succeeds even for these, as the manifest alone is well formed; the refusal has to come
    // from Install.
    ASSERT_TRUE(rel.ok() && rel->has_value()) << c.name;
    EXPECT_FALSE(u.Install(Context::Background(), **rel, {}).ok()) << c.name;
    EXPECT_EQ(testing::Listing(install), before) << c.name;
    EXPECT_TRUE(Leftovers().empty()) << c.name;
  }
}

}  // namespace
}  // namespace corvane::updater

namespace corvane::updater {
namespace {

// Runs the publisher as a separate program and installs what it wrote, so packing, signing and
// manifest are tested against the updater's own reading of them.
TEST_F(UpdaterTest, PublisherToolMakesAnInstallableRelease) {
  TempDir work;
  testing::WriteTree(work / "tree", {{"corvane", "published exe"}, {"share/doc.txt", "d"}});
  const std::string tool = CORVANE_PUBLISH_TOOL, w = work.path().string();
  ASSERT_EQ(std::system((tool + " keygen " + w + "/sk " + w + "/pk >/dev/null").c_str()), 0);
  struct stat st{};
  ::stat((work / "sk").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(std::system((tool + " pack --key " + w + "/sk --version 0.1.20 --server https://x/clients --notes hi " + w +
                         "/tree " + w + "/out >/dev/null")
                            .c_str()),
            0);
  // No --target was given, so the tool names the files after its own build platform, expected here
  // to be linux-amd64.
  std::string manifest = testing::ReadFile(work / "out/update-linux-amd64.json");
  std::string archive = testing::ReadFile(work / "out/corvane-0.1.20-linux-amd64.tar.gz");
  // What it writes passes the release source's own check.
  EXPECT_TRUE(release::CheckManifest(manifest, "https://x/clients", "linux-amd64", "0.1.20").ok());
  std::string key = testing::ReadFile(work / "pk");
  // WriteKeyPair ends the file with a newline, which is not part of the key.
  key.pop_back();
  auto u = Make(manifest, archive, key);
  auto rel = u.Check(Context::Background());
  ASSERT_TRUE(rel.ok() && rel->has_value());
  EXPECT_EQ((*rel)->notes, "hi");
  ASSERT_TRUE(u.Install(Context::Background(), **rel, {}).ok());
  EXPECT_EQ(testing::ReadFile(install / "corvane"), "published exe");
  // A bad version is refused by the tool.
  EXPECT_NE(std::system((tool + " pack --key " + w + "/sk --version v1.2 --server https://x/clients " + w + "/tree " + w +
                         "/out2 2>/dev/null")
                            .c_str()),
            0);
}

}  // namespace
}  // namespace corvane::updater
