/*
 * Checks which proxy the HTTP client picks for an address, and how its transfers behave against a
 * live HTTPS server on loopback. The proxy choice runs as a table, with environment and system
 * settings passed in as values, so the machine's own settings play no part. The transfer tests
 * build a Client from Opt(), change an option where needed and call Get, which returns once the
 * headers are in; the body then comes through Read. A failure before the headers therefore shows
 * on Get, a later one on Read.
 */
#include <gtest/gtest.h>

#include "shell/http/client.h"
#include "tests/update/fixture.h"

namespace corvane::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;

// The lookup holds its own copy of the map, so it stays valid after the argument is gone. An unset
// name gives nullopt, which differs from a variable set to an empty string.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const std::string& n) -> std::optional<std::string> {
    auto it = vars.find(n);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// An empty `want` means a direct connection. A `system` of nullopt means there are no system
// settings at all, while SystemProxy{} is a present but default one.
struct ProxyCase {
  const char* name;
  const char* url;
  std::map<std::string, std::string> env;
  std::optional<SystemProxy> system;
  const char* want;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyChoice : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyChoice, Decides) {
  const auto& c = GetParam();
  auto url = ParseUrl(c.url);
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(ChooseProxy(*url, Env(c.env), c.system), c.want);
}

const SystemProxy kGnome{true, "sys:3128", "syss:3129", {"localhost", "*.corp.example", "10.0.0.1"}};

// NO_PROXY entries match whole labels: with "a.example", the host b.a.example goes direct, but
// ba.example merely ends in the same letters and still uses p:1. An entry with port 8443 does not
// cover an https address on its default 443. NO_PROXY alone is enough to make the environment
// decide, so kGnome is then not used. Row names become test names and must stay unique, with
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, ProxyChoice,
    ::testing::Values(
        ProxyCase{"loopback_direct_despite_env", "https://127.0.0.1:9/x", {{"HTTPS_PROXY", "http://p:1"}}, kGnome, ""},
        ProxyCase{"ipv6_loopback_direct", "https://[::1]:9/x", {{"ALL_PROXY", "http://p:1"}}, std::nullopt, ""},
        ProxyCase{"https_upper", "https://a.example/x", {{"HTTPS_PROXY", "http://p:1"}}, std::nullopt, "http://p:1"},
        ProxyCase{"https_lower", "https://a.example/x", {{"https_proxy", "http://q:2"}}, std::nullopt, "http://q:2"},
        ProxyCase{"http_ignores_https_var", "http://a.example/x", {{"HTTPS_PROXY", "http://p:1"}}, std::nullopt, ""},
        ProxyCase{"all_proxy_fallback", "https://a.example/x", {{"ALL_PROXY", "socks5://s:1"}}, std::nullopt,
                  "socks5://s:1"},
        ProxyCase{"no_proxy_suffix", "https://b.a.example/x", {{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "a.example"}},
                  std::nullopt, ""},
        ProxyCase{"no_proxy_not_a_suffix", "https://ba.example/x", {{"HTTPS_PROXY", "p:1"}, {"no_proxy", "a.example"}},
                  std::nullopt, "p:1"},
        ProxyCase{"no_proxy_star", "https://a.example/x", {{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "*"}}, std::nullopt, ""},
        ProxyCase{"no_proxy_port_mismatch", "https://a.example/x", {{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "a.example:8443"}},
                  std::nullopt, "p:1"},
        ProxyCase{"only_no_proxy_set_means_env_decides", "https://a.example/x", {{"NO_PROXY", "other"}}, kGnome, ""},
        ProxyCase{"system_manual_https", "https://a.example/x", {}, kGnome, "http://syss:3129"},
        ProxyCase{"system_manual_http", "http://a.example/x", {}, kGnome, "http://sys:3128"},
        ProxyCase{"system_ignore_wildcard", "https://x.corp.example/x", {}, kGnome, ""},
        ProxyCase{"system_none", "https://a.example/x", {}, SystemProxy{}, ""},
        ProxyCase{"no_settings_direct", "https://a.example/x", {}, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpClientTest : public ::testing::Test {
 protected:
  // The empty environment and the empty system settings keep a developer's own proxy out of the
  // tests.
  Options Opt() {
    Options o;
    o.ca_file = testing::TestPki().ca.string();
    o.env = Env({});
    o.system_proxy = [] { return std::optional<SystemProxy>(); };
    return o;
  }
  HttpsServer server;
};

TEST_F(HttpClientTest, StreamsALargeBodyIntact) {
  std::string body(3 * 1024 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, which does not line up with the 1000-byte reads, so a
  // lost or swapped block changes the result.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
  server.Serve("/big", body);
  Client c(Opt());
  auto r = c.Get(Context::Background(), {server.base() + "/big", {}});
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ((*r)->status(), 200);
  EXPECT_EQ((*r)->content_length(), static_cast<std::int64_t>(body.size()));
  // Read slowly in small steps so the transfer pauses and resumes.
  std::string got;
  // 3145735 bytes make 3145 full buffers and a rest of 735, so the end does not fall on a buffer
  // edge. A Read of 0 bytes marks the end.
  char buf[1000];
  for (;;) {
    auto n = (*r)->Read(buf);
    ASSERT_TRUE(n.ok()) << n.error().Message();
    if (*n == 0) break;
    got.append(buf, *n);
  }
  EXPECT_EQ(got, body);
}

// An HTTP error status is still an answer: Get succeeds and the caller has to look at the status.
TEST_F(HttpClientTest, StatusTextAndHeadersOfAnErrorAnswer) {
  Client c(Opt());
  auto r = c.Get(Context::Background(), {server.base() + "/missing", {}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)->status_text(), "404 Not Found");
}

TEST_F(HttpClientTest, UntrustedCertificateFails) {
  // The page exists, so the missing CA is what makes the request fail.
  server.Serve("/x", "x");
  Options o = Opt();
  o.ca_file = "/nonexistent-ca.pem";
  auto r = Client(o).Get(Context::Background(), {server.base() + "/x", {}});
  EXPECT_FALSE(r.ok());
}

TEST_F(HttpClientTest, LateHeadersHitTheHeaderLimit) {
  server.On("/late", [&](const httplib::Request&, httplib::Response& res) {
    server.Stall(3s);
    res.set_content("x", "text/plain");
  });
  Options o = Opt();
  o.header_timeout = 200ms;
  auto start = std::chrono::steady_clock::now();
  auto r = Client(o).Get(Context::Background(), {server.base() + "/late", {}});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Is(r.error(), kHeaderTimeout));
  // The bound lies between the 200 ms limit and the 3 s stall, so it proves that the client gave
  // up by itself instead of waiting for the handler.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(HttpClientTest, StalledBodyHitsTheTotalLimit) {
  server.On("/stall", [&](const httplib::Request&, httplib::Response& res) {
    // Announces 100 bytes, sends 10 and then hangs. The headers arrive, so Get succeeds and the
    // limit has to strike during the body.
    res.set_content_provider(100, "application/octet-stream", [&](size_t off, size_t, httplib::DataSink& sink) {
      if (off == 0) return sink.write("0123456789", 10);
      server.Stall(3s);
      return false;
    });
  });
  Options o = Opt();
  o.total_timeout = 300ms;
  auto r = Client(o).Get(Context::Background(), {server.base() + "/stall", {}});
  ASSERT_TRUE(r.ok());
  auto all = ReadAtMost(**r, 1000);
  ASSERT_FALSE(all.ok());
  EXPECT_TRUE(Is(all.error(), kRequestTimeout));
}

TEST_F(HttpClientTest, CancellationEndsAWaitingRead) {
  server.On("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink&) {
      server.Stall(3s);
      return false;
    });
  });
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  auto r = Client(Opt()).Get(ctx, {server.base() + "/stall", {}});
  ASSERT_TRUE(r.ok());
  // The sleep lets the main thread get into Read before the cancel comes. The jthread joins when
  // the test returns, also after a failed ASSERT.
  std::jthread t([cancel = cancel] {
    std::this_thread::sleep_for(100ms);
    cancel();
  });
  char buf[16];
  auto n = (*r)->Read(buf);
  ASSERT_FALSE(n.ok());
  EXPECT_TRUE(Is(n.error(), kCanceled));
}

TEST_F(HttpClientTest, RedirectsAreResolvedAndShownToTheHook) {
  // The relative target "b/c" seen from /a becomes /b/c, and the hook gets the full address. Its
  // count starts at 1, and an empty Status lets the redirect go on.
  server.On("/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("b/c"); });
  server.On("/b/c", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.base() + "/d", 307); });
  server.Serve("/d", "done");
  std::vector<std::string> seen;
  Options o = Opt();
  o.redirect = [&](int count, const Url& u) -> Status {
    seen.push_back(std::to_string(count) + " " + u.full);
    return {};
  };
  auto r = Client(o).Get(Context::Background(), {server.base() + "/a", {}});
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(*ReadAtMost(**r, 100), "done");
  EXPECT_EQ(seen, (std::vector<std::string>{"1 " + server.base() + "/b/c", "2 " + server.base() + "/d"}));
}

}  // namespace
}  // namespace corvane::http
