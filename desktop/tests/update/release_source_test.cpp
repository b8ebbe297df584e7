/*
 * Checks how release files are named, in which order the download places are tried, which
 * manifests are accepted, and how a Source fetches them. The naming, ordering and manifest tests
 * call plain functions on made-up addresses and need no network. The SourceTest cases run against
 * a local HTTPS server: a test registers handlers on it, builds a Source through Make, and looks
 * at results, errors and hit counts. Order matters there, since Manifest picks the place and
 * version that a later Open depends on.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "release_source/source.h"
#include "tests/update/fixture.h"

namespace corvane::release {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using nlohmann::ordered_json;

// Three different hosts, so an expected address shows which base it was built from. The members
// are filled in order: primary, mirror, server.
const Bases kBases{"https://code.example/corvane/desktop/releases", "https://mirror.example/corvane/desktop/-/releases",
                   "https://download.example/clients"};

TEST(ReleaseNames, FollowThePlatform) {
  EXPECT_EQ(NamesFor(Platform::kLinuxAmd64).target, "linux-amd64");
  EXPECT_EQ(NamesFor(Platform::kLinuxAmd64).exe, "corvane");
  EXPECT_EQ(NamesFor(Platform::kWindowsAmd64).target, "windows-amd64");
  EXPECT_EQ(NamesFor(Platform::kWindowsAmd64).exe, "Corvane.exe");
  // The manifest name carries no version, so its address stays the same from one release to the
  // next; the archive name does carry one.
  EXPECT_EQ(ManifestName("windows-amd64"), "update-windows-amd64.json");
  EXPECT_EQ(ArchiveName("0.1.20", "windows-amd64"), "corvane-0.1.20-windows-amd64.tar.gz");
}

// The second argument says which base is the server. When the first equals it, files sit directly
// under the base; otherwise the manifest is under latest/download and the archive under
// download/v<version>. The "v" belongs to that directory only, not to the file name.
TEST(ReleaseNames, AddressForms) {
  const std::string t = "windows-amd64";
  EXPECT_EQ(ManifestAddress(kBases.server, kBases.server, t), "https://download.example/clients/update-windows-amd64.json");
  EXPECT_EQ(ManifestAddress(kBases.primary, kBases.server, t),
            "https://code.example/corvane/desktop/releases/latest/download/update-windows-amd64.json");
  EXPECT_EQ(ArchiveAddress(kBases.mirror, kBases.server, "0.1.20", t),
            "https://mirror.example/corvane/desktop/-/releases/download/v0.1.20/corvane-0.1.20-windows-amd64.tar.gz");
  EXPECT_EQ(ArchiveAddress(kBases.server, kBases.server, "0.1.20", t),
            "https://download.example/clients/corvane-0.1.20-windows-amd64.tar.gz");
  // The canonical address is the server's form, and it is what a manifest's "url" must hold
  // whichever place handed the manifest out.
  EXPECT_EQ(CanonicalArchiveAddress(kBases.server, "0.1.20", t), ArchiveAddress(kBases.server, kBases.server, "0.1.20", t));
}

// Offsets are in seconds and compared for equality: 28800 puts the mirror first, 28801 does not.
// The server comes last in both orders.
TEST(ReleaseNames, MirrorFirstOnlyAtExactlyUtcPlus8) {
  const std::vector<std::string> mirror_first{kBases.mirror, kBases.primary, kBases.server};
  const std::vector<std::string> primary_first{kBases.primary, kBases.mirror, kBases.server};
  EXPECT_EQ(BaseOrder(kBases, 8 * 3600), mirror_first);
  // Includes a half-hour zone (19800), a single second past the match, and the negative of the
  // matching offset, which would slip through if the sign were lost.
  for (long off : {9 * 3600L, 5 * 3600L + 1800L, 8 * 3600L + 1, 0L, -8 * 3600L}) {
    EXPECT_EQ(BaseOrder(kBases, off), primary_first) << off;
  }
}

// A valid manifest for kBases and target "linux-amd64", then changed by the case.
ordered_json ValidManifest(const std::string& version = "0.1.20") {
  // The bytes left out are zero. This is no real signature, but CheckManifest is given no key and
  // can judge only its form and length.
  unsigned char sig[64] = {1, 2, 3};
  // 64 bytes encode to 88 characters plus the closing NUL, 89 in all, so 100 is enough.
  char b64[100];
  sodium_bin2base64(b64, sizeof b64, sig, sizeof sig, sodium_base64_VARIANT_ORIGINAL);
  // "url" is built from the same version, because the check compares the two. A case that needs
  // another valid version must pass it in here rather than edit "version" afterwards.
  return {{"version", version},
          {"url", CanonicalArchiveAddress(kBases.server, version, "linux-amd64")},
          {"signature", b64},
          {"size", 1000},
          {"notes", "n"},
          {"date", "2025-01-02T03:04:05Z"}};
}

// Gives the padded base64 text of n bytes. 65 bytes encode to 88 characters, just as 64 do, so the
// signature_65 case can be told apart only by its decoded length.
std::string SigOfLength(std::size_t n) {
  std::vector<unsigned char> b(n, 7);
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), b.data(), n, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the closing NUL, which would otherwise end up inside the JSON
  // string.
  out.pop_back();
  return out;
}

// A body of exactly `n` bytes, padded through "notes".
std::string ManifestOfSize(std::size_t n) {
  auto m = ValidManifest();
  m["notes"] = "";
  std::string base = m.dump();
  // Each 'x' needs no escaping and adds exactly one byte. n must not be smaller than the body with
  // empty notes, or the unsigned subtraction wraps to a huge length.
  m["notes"] = std::string(n - base.size(), 'x');
  return m.dump();
}

struct ManifestCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Called when the test runs, so no manifest is built while the table is being set up.
  std::function<std::string()> body;
  // The version the manifest must have; empty accepts whichever valid version it states.
  std::string required;
  bool accepted;
};

// Failure lines and test listings name the case, not its bytes.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class ManifestRules : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestRules, Apply) {
  const auto& c = GetParam();
  auto m = CheckManifest(c.body(), kBases.server, "linux-amd64", c.required);
  // Compares only the verdict, not the reason. The error is read only when there is one, and shows
  // why a manifest expected to pass was refused.
  EXPECT_EQ(m.ok(), c.accepted) << (m.ok() ? "accepted" : m.error().Message());
}

// Wraps an edit to a valid manifest as a body function. The captures are copies because the
// returned lambda outlives this call. The three_nines case passes its version here so that "url"
// changes along with it.
auto With(std::function<void(ordered_json&)> change, const std::string& version = "0.1.20") {
  return [change, version] {
    auto m = ValidManifest(version);
    change(m);
    return m.dump();
  };
}

// Limits are tested from both sides: 134217728 (128 * 1024 * 1024) is an accepted size and one
// more is not; 65536 bytes of body pass and 65537 do not. The number in size_huge does not fit in
// 64 bits, so the JSON parser keeps it as a floating-point value.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestRules,
    ::testing::Values(
        ManifestCase{"valid", With([](auto&) {}), "", true},
        ManifestCase{"three_nines", With([](auto&) {}, "999.999.999"), "", true},
        ManifestCase{"two_groups", With([](auto& m) { m["version"] = "0.1"; }), "", false},
        ManifestCase{"leading_v", With([](auto& m) { m["version"] = "v0.1.20"; }), "", false},
        ManifestCase{"hyphen_suffix", With([](auto& m) { m["version"] = "0.1.20-beta"; }), "", false},
        ManifestCase{"four_digits", With([](auto& m) { m["version"] = "1000.1.1"; }), "", false},
        ManifestCase{"trailing_newline", With([](auto& m) { m["version"] = "0.1.20\n"; }), "", false},
        ManifestCase{"version_number", With([](auto& m) { m["version"] = 1; }), "", false},
        ManifestCase{"size_zero", With([](auto& m) { m["size"] = 0; }), "", false},
        ManifestCase{"size_max", With([](auto& m) { m["size"] = 134217728; }), "", true},
        ManifestCase{"size_over_max", With([](auto& m) { m["size"] = 134217729; }), "", false},
        ManifestCase{"size_negative", With([](auto& m) { m["size"] = -5; }), "", false},
        ManifestCase{"size_fraction", With([](auto& m) { m["size"] = 10.5; }), "", false},
        ManifestCase{"size_text", With([](auto& m) { m["size"] = "1000"; }), "", false},
        ManifestCase{"size_huge", [] { return std::string(R"({"version":"0.1.20","size":99999999999999999999})"); }, "", false},
        ManifestCase{"url_on_mirror",
                     With([](auto& m) { m["url"] = ArchiveAddress(kBases.mirror, kBases.server, "0.1.20", "linux-amd64"); }),
                     "", false},
        ManifestCase{"url_other_version", With([](auto& m) { m["url"] = CanonicalArchiveAddress(kBases.server, "0.1.21", "linux-amd64"); }),
                     "", false},
        ManifestCase{"signature_63", With([](auto& m) { m["signature"] = SigOfLength(63); }), "", false},
        ManifestCase{"signature_65", With([](auto& m) { m["signature"] = SigOfLength(65); }), "", false},
        ManifestCase{"signature_unpadded", With([](auto& m) {
                       // 64 bytes leave one over after 21 groups of three, so the text ends in
                       // "==". Dropping two characters leaves 86 that still carry all the data,
                       // and missing padding alone must be refused.
                       std::string s = m["signature"];
                       m["signature"] = s.substr(0, s.size() - 2);
                     }),
                     "", false},
        ManifestCase{"signature_missing", With([](auto& m) { m.erase("signature"); }), "", false},
        ManifestCase{"members_any_case", With([](auto& m) {
                       // The renamed members go into a second object, as keys cannot be changed
                       // while walking m. "version" becomes "VERSION" and must still be found.
                       ordered_json o;
                       for (auto& [k, v] : m.items()) {
                         std::string up = k;
                         for (auto& ch : up) ch = static_cast<char>(std::toupper(ch));
                         o[up] = v;
                       }
                       // Only after the loop, since k and v refer into m.
                       m = o;
                     }),
                     "", true},
        ManifestCase{"unknown_members_ignored", With([](auto& m) { m["deltas"] = ordered_json::array({1, 2}); }), "", true},
        ManifestCase{"notes_not_text", With([](auto& m) { m["notes"] = 5; }), "", false},
        ManifestCase{"not_an_object", [] { return std::string("[1,2]"); }, "", false},
        ManifestCase{"not_json", [] { return std::string("<html>"); }, "", false},
        ManifestCase{"required_version_met", With([](auto&) {}), "0.1.20", true},
        ManifestCase{"required_version_missed", With([](auto&) {}), "0.1.21", false},
        ManifestCase{"exactly_64_kib", [] { return ManifestOfSize(65536); }, "", true},
        ManifestCase{"one_byte_over_64_kib", [] { return ManifestOfSize(65537); }, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What is handed on is written anew from the checked fields, not passed through: the unknown
// "extra" is gone.
TEST(ManifestRules, HandsOnACleanCopy) {
  auto m = ValidManifest();
  m["extra"] = "dropped";
  auto got = CheckManifest(m.dump(), kBases.server, "linux-amd64", "");
  ASSERT_TRUE(got.ok());
  // Parsed as ordered_json because plain json sorts its keys and would hide the order being
  // checked.
  auto out = ordered_json::parse(ManifestJson(*got));
  std::vector<std::string> keys;
  for (auto& [k, v] : out.items()) keys.push_back(k);
  // "size" comes last here but stands before "notes" in the input, so the order is ManifestJson's
  // own.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "url", "signature", "notes", "date", "size"}));
  EXPECT_TRUE(out["size"].is_number_integer());
}

class SourceTest : public ::testing::Test {
 protected:
  // Reads the running server's address, so server must be declared before bases: members are
  // constructed in order of declaration.
  SourceTest() : bases(testing::BasesOn(server)) {}
  // The tweak changes this test's own options before the Source is built from them. An empty
  // function tests false and leaves the defaults.
  std::unique_ptr<Source> Make(std::function<void(SourceOptions&)> tweak = {}) {
    auto o = testing::TestSourceOptions(bases);
    if (tweak) tweak(o);
    return std::make_unique<Source>(o);
  }
  // Cuts by length without comparing, so the address must begin with the server's base.
  std::string Path(const std::string& address) { return address.substr(server.base().size()); }
  std::string ManifestPath(const std::string& base) { return Path(ManifestAddress(base, bases.server, "linux-amd64")); }
  std::string ArchivePath(const std::string& base, const std::string& v) {
    return Path(ArchiveAddress(base, bases.server, v, "linux-amd64"));
  }
  // Only builds the archive and its manifest; nothing can be fetched until a test publishes or
  // serves them.
  testing::Built Release(const std::string& version, std::size_t bytes = 20000) {
    std::string data(bytes, 'a');
    return testing::ReleaseFromBytes(testing::WriteTar({{"corvane", 0100000, data}}), version, bases);
  }

  HttpsServer server;
  Bases bases;
};

TEST_F(SourceTest, FirstRequestFollowsTheZone) {
  auto r = Release("0.1.20");
  testing::PublishOn(server, bases, bases.primary, r);
  testing::PublishOn(server, bases, bases.mirror, r);
  for (long off : {8 * 3600L, 9 * 3600L, 5 * 3600L + 1800L}) {
    // The server and its counters live through all three rounds, so each round compares against
    // the counts it started with.
    int before_m = server.Hits(ManifestPath(bases.mirror)), before_p = server.Hits(ManifestPath(bases.primary));
    auto s = Make([&](SourceOptions& o) { o.utc_offset = off; });
    ASSERT_TRUE(s->Manifest(Context::Background(), false).ok());
    // Both places hold a good manifest. The one not chosen must get no request at all, which shows
    // that places are asked in turn and not side by side.
    bool mirror = off == 8 * 3600;
    EXPECT_EQ(s->selected(), mirror ? bases.mirror : bases.primary) << off;
    EXPECT_EQ(server.Hits(ManifestPath(bases.mirror)) - before_m, mirror ? 1 : 0) << off;
    EXPECT_EQ(server.Hits(ManifestPath(bases.primary)) - before_p, mirror ? 0 : 1) << off;
  }
}

TEST_F(SourceTest, EveryFailureMovesOnToTheNextPlace) {
  server.On(ManifestPath(bases.primary), [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  // The body is a valid manifest, so only its content type can rule it out. That has to be
  // recognised despite the capitals and the charset parameter.
  server.On(ManifestPath(bases.mirror), [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(Release("0.1.20").manifest, "TEXT/HTML; charset=UTF-8");
  });
  // A different version from the mirror's, so the result shows whose manifest was used. Primary
  // and mirror both fail, so their order does not matter here.
  auto r = Release("0.1.21");
  testing::PublishOn(server, bases, bases.server, r);
  auto s = Make();
  auto m = s->Manifest(Context::Background(), false);
  ASSERT_TRUE(m.ok()) << m.error().Message();
  EXPECT_EQ(s->selected(), bases.server);
  EXPECT_EQ(s->version(), "0.1.21");
  // The server is the last place in the order, so none remains after it.
  EXPECT_FALSE(s->HasBases());
  auto json = nlohmann::json::parse(*ReadAtMost(**m, 1 << 20));
  EXPECT_EQ(json["version"], "0.1.21");
  EXPECT_EQ(json["size"], r.size);
}

TEST_F(SourceTest, AnswersThatAreRefused) {
  struct Case {
    const char* name;
    std::function<void()> serve;
  };
  // Each case sets the primary's manifest path again, so they run one after another on one server.
  // The 302 carries no Location, and 70000 bytes of notes alone exceed the 65536 limit.
  const std::vector<Case> cases = {
      {"html_in_capitals", [&] { server.Serve(ManifestPath(bases.primary), Release("0.1.20").manifest, "TEXT/HTML"); }},
      {"not_found", [&] { server.On(ManifestPath(bases.primary), [](auto&, auto& res) { res.status = 404; }); }},
      {"redirect_status", [&] { server.On(ManifestPath(bases.primary), [](auto&, auto& res) { res.status = 302; }); }},
      {"over_64_kib",
       [&] {
         auto m = nlohmann::json::parse(Release("0.1.20").manifest);
         m["notes"] = std::string(70000, 'x');
         server.Serve(ManifestPath(bases.primary), m.dump(), "application/json");
       }},
      {"url_on_the_primary",
       [&] {
         auto m = nlohmann::json::parse(Release("0.1.20").manifest);
         // An address that does lead to the primary's archive is still refused, as "url" must be
         // the canonical one even when the primary serves the manifest.
         m["url"] = ArchiveAddress(bases.primary, bases.server, "0.1.20", "linux-amd64");
         server.Serve(ManifestPath(bases.primary), m.dump(), "application/json");
       }},
  };
  for (const auto& c : cases) {
    c.serve();
    // No other place has a manifest to give, so refusing the primary's answer must end in the
    // general error and not in that answer's own.
    auto s = Make([&](SourceOptions& o) { o.bases.mirror = server.base() + "/none/-/releases"; });
    auto m = s->Manifest(Context::Background(), false);
    ASSERT_FALSE(m.ok()) << c.name;
    EXPECT_TRUE(Is(m.error(), kNoManifest)) << c.name;
    EXPECT_EQ(m.error().Message(), "no client update manifest available");
  }
}

// The exactly_64_kib row checks the parser's limit; this one checks that reading the response does
// not cut off or refuse the last permitted byte.
TEST_F(SourceTest, ManifestOfExactly64KiBOverTheWire) {
  auto m = nlohmann::ordered_json::parse(Release("0.1.20").manifest);
  m["notes"] = "";
  std::string base = m.dump();
  m["notes"] = std::string(65536 - base.size(), 'x');
  server.Serve(ManifestPath(bases.primary), m.dump(), "application/json");
  EXPECT_TRUE(Make()->Manifest(Context::Background(), false).ok());
}

TEST_F(SourceTest, SlowPlacesAreLeftBehind) {
  // Headers that never come, then a body that stalls past the attempt limit.
  server.On(ManifestPath(bases.primary), [&](auto&, auto& res) {
    server.Stall(5s);
    res.set_content("{}", "application/json");
  });
  // Headers and a first byte arrive at once, so the header limit is met and only the limit on the
  // whole attempt can end this one.
  server.On(ManifestPath(bases.mirror), [&](auto&, auto& res) {
    res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
      sink.write("{", 1);
      server.Stall(5s);
      return false;
    });
  });
  testing::PublishOn(server, bases, bases.server, Release("0.1.20"));
  auto s = Make([](SourceOptions& o) {
    // Giving up costs about 200 ms on the primary and 400 ms on the mirror. The 3 s bound below
    // leaves room for a slow machine, yet is shorter than a single 5 s stall.
    o.header_limit = 200ms;
    o.attempt_limit = 400ms;
  });
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(s->Manifest(Context::Background(), false).ok());
  EXPECT_EQ(s->selected(), bases.server);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(SourceTest, EndedContextIsReturned) {
  testing::PublishOn(server, bases, bases.primary, Release("0.1.20"));
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  // Cancelled before the call, with a good manifest published. The caller must get the
  // cancellation itself, not the error for having found no manifest.
  cancel();
  auto m = Make()->Manifest(ctx, false);
  ASSERT_FALSE(m.ok());
  EXPECT_TRUE(Is(m.error(), kCanceled));
}

TEST_F(SourceTest, RedirectRule) {
  // /r/<n>/... redirects n more times, then serves "ok".
  server.On("/final", [](auto&, auto& res) { res.set_content("ok", "text/plain"); });
  // /r5 passes through r4, r3, r2 and r1 to /final, five redirects, and is allowed; /r6 needs a
  // sixth. The last hop uses a full address and the others a bare path, so both forms are
  // followed.
  for (int n = 1; n <= 6; ++n) {
    server.On("/r" + std::to_string(n), [this, n](auto&, auto& res) {
      res.set_redirect(n == 1 ? server.base() + "/final" : "/r" + std::to_string(n - 1));
    });
  }
  // Takes the port from after the last colon of the base, so host, port and path stay right and
  // only the scheme is at fault. The next handler does the same with a user name and password.
  server.On("/to-http", [this](auto&, auto& res) { res.set_redirect("http://127.0.0.1:" + server.base().substr(server.base().rfind(':') + 1) + "/final"); });
  server.On("/to-userinfo", [this](auto&, auto& res) {
    res.set_redirect("https://user:pw@127.0.0.1:" + server.base().substr(server.base().rfind(':') + 1) + "/final");
  });
  struct Case {
    const char* path;
    bool ok;
  };
  for (const auto& c : {Case{"/r5", true}, Case{"/r6", false}, Case{"/to-http", false}, Case{"/to-userinfo", false}}) {
    auto r = Make()->Get(Context::Background(), server.base() + c.path);
    EXPECT_EQ(r.ok(), c.ok) << c.path;
    if (!r.ok()) {
      EXPECT_TRUE(Is(r.error(), kInvalidRedirect)) << c.path;
      EXPECT_EQ(r.error().Message(), "invalid release redirect");
    }
  }
}

// "identity" asks for no content coding. With one, the bytes on the wire would no longer match the
// length and content of the stored file.
TEST_F(SourceTest, GetAsksForTheBytesAsStored) {
  std::string asked;
  server.On("/plain", [&](const httplib::Request& req, httplib::Response& res) {
    asked = req.get_header_value("Accept-Encoding");
    res.set_content("ok", "application/json");
  });
  auto r = Make()->Get(Context::Background(), server.base() + "/plain");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(*ReadAtMost(**r, 100), "ok");
  EXPECT_EQ(asked, "identity");
}

// No handler is registered for this path, so the server answers 404. Get turns that into an error
// with code and reason instead of returning the body.
TEST_F(SourceTest, GetNamesTheStatus) {
  auto r = Make()->Get(Context::Background(), server.base() + "/nothing");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "release unavailable: 404 Not Found");
}

TEST_F(SourceTest, OpenOnlyTheCanonicalArchiveAfterAManifest) {
  auto r = Release("0.1.20");
  testing::PublishOn(server, bases, bases.mirror, r);
  auto s = Make([](SourceOptions& o) { o.utc_offset = 8 * 3600; });
  // Even the right address is refused at first: until a manifest has been accepted there is no
  // version or place to hold it against.
  auto early = s->Open(Context::Background(), r.url);
  ASSERT_FALSE(early.ok());
  EXPECT_TRUE(Is(early.error(), kUnexpectedArchive));

  ASSERT_TRUE(s->Manifest(Context::Background(), false).ok());
  // This is where the bytes will really come from, yet callers may name only the canonical
  // address.
  auto wrong = s->Open(Context::Background(), ArchiveAddress(bases.mirror, bases.server, "0.1.20", "linux-amd64"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().Message(), "unexpected archive");

  // The canonical address is opened on the place that served the manifest.
  auto body = s->Open(Context::Background(), r.url);
  ASSERT_TRUE(body.ok()) << body.error().Message();
  EXPECT_EQ(*ReadAtMost(**body, 1 << 20), r.archive);
  // One hit in total also shows that the two refused calls sent no request to the mirror.
  EXPECT_EQ(server.Hits(ArchivePath(bases.mirror, "0.1.20")), 1);
  EXPECT_EQ(server.Hits(ArchivePath(bases.server, "0.1.20")), 0);
}

TEST_F(SourceTest, ArchiveFaultsAreInterruptions) {
  auto r = Release("0.1.20", 200000);
  const std::string manifest_path = ManifestPath(bases.primary), archive_path = ArchivePath(bases.primary, "0.1.20");
  struct Case {
    const char* name;
    httplib::Server::Handler archive;
    bool open_fails;  // fails in Open, before any byte is read
  };
  // The handlers below refer to these bytes, so r must live as long as they can be called.
  const std::string& bytes = r.archive;
  // Open can catch a bad status, a stated length that differs from the manifest's size, and a
  // wrong start of file; "PK" replaces two bytes and keeps the length. The last two cases look
  // right at first and fail only while reading.
  const std::vector<Case> cases = {
      {"missing", [](auto&, auto& res) { res.status = 404; }, true},
      {"stated_length_one_short",
       [&](auto&, auto& res) {
         res.set_content_provider(bytes.size() - 1, "application/gzip", [&](size_t off, size_t len, httplib::DataSink& sink) {
           return sink.write(bytes.data() + off, len);
         });
       },
       true},
      {"not_gzip", [&](auto&, auto& res) { res.set_content("PK" + bytes.substr(2), "application/gzip"); }, true},
      {"cut_midway",
       [&](auto&, auto& res) {
         res.set_content_provider(bytes.size(), "application/gzip", [&](size_t off, size_t, httplib::DataSink& sink) {
           // The full length has been promised, but the second call, at the halfway offset, breaks
           // off the transfer.
           if (off >= bytes.size() / 2) return false;
           return sink.write(bytes.data() + off, bytes.size() / 2);
         });
       },
       false},
      {"short_without_length",
       [&](auto&, auto& res) {
         res.set_chunked_content_provider("application/gzip", [&](size_t off, httplib::DataSink& sink) {
           // Sends all but 10 bytes, then ends the chunked body properly. With no stated length
           // and no broken connection, only the size from the manifest reveals the gap.
           if (off == 0) sink.write(bytes.data(), bytes.size() - 10);
           else sink.done();
           return true;
         });
       },
       false},
  };
  server.Serve(manifest_path, r.manifest, "application/json");
  for (const auto& c : cases) {
    server.On(archive_path, c.archive);
    auto s = Make();
    ASSERT_TRUE(s->Manifest(Context::Background(), false).ok());
    auto body = s->Open(Context::Background(), r.url);
    // Joins both stages into one result, so a failure in Open and one during reading are held to
    // the same error and message.
    Result<std::string> all = body.ok() ? ReadAtMost(**body, 1 << 20) : Result<std::string>(body.error());
    EXPECT_EQ(!body.ok(), c.open_fails) << c.name;
    ASSERT_FALSE(all.ok()) << c.name;
    EXPECT_TRUE(Is(all.error(), kInterrupted)) << c.name;
    EXPECT_EQ(all.error().Message(), "interrupted release download");
  }
}

// Each Wrap puts its text in front, so the outermost step reads first. Is goes by the error's
// identity: a new error with the same words does not match.
TEST(InterruptedError, IsRecognisedThroughWrapping) {
  Error e = kInterrupted.Wrap("download").Wrap("install");
  EXPECT_TRUE(Is(e, kInterrupted));
  EXPECT_EQ(e.Message(), "install: download: interrupted release download");
  EXPECT_FALSE(Is(Error::New("interrupted release download"), kInterrupted));
}

}  // namespace
}  // namespace corvane::release
