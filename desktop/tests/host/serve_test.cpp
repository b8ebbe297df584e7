// `corvane --serve`, the command line and the process entry, against the
// real executable.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "main/cli.h"
#include "main/serve.h"
#include "process.h"

namespace corvane::app {
namespace {

using testing_support::Env;
using testing_support::RunProgram;
using testing_support::Running;

TEST(ServeAddress, LoopbackOnly) {
  struct Case {
    const char* text;
    const char* bind;  // nullptr: refused
    int port;
  };
  const Case table[] = {
      {"127.0.0.1:5790", "127.0.0.1", 5790}, {"127.1.2.3:80", "127.1.2.3", 80},
      {"127.255.255.254:1", "127.255.255.254", 1}, {"localhost:8080", "127.0.0.1", 8080},
      {"LocalHost:8080", "127.0.0.1", 8080}, {"[::1]:9000", "::1", 9000}, {"127.0.0.1:0", "127.0.0.1", 0},
      {"0.0.0.0:5790", nullptr, 0}, {"192.168.1.2:80", nullptr, 0}, {"10.0.0.1:80", nullptr, 0},
      {"[::]:80", nullptr, 0}, {"[::ffff:127.0.0.1]:80", nullptr, 0}, {"example.com:80", nullptr, 0},
      {"localhost.example.com:80", nullptr, 0}, {"128.0.0.1:80", nullptr, 0}, {"127.0.0.1.5:80", nullptr, 0},
      {"127.0.0:80", nullptr, 0}, {"127.000.0.1:80", nullptr, 0}, {"127.0.0.256:80", nullptr, 0},
      {"::1:80", nullptr, 0}, {":80", nullptr, 0}, {"127.0.0.1", nullptr, 0}, {"127.0.0.1:", nullptr, 0},
      {"127.0.0.1:65536", nullptr, 0}, {"127.0.0.1:http", nullptr, 0}, {"", nullptr, 0},
  };
  for (const Case& c : table) {
    auto r = ParseServeAddress(c.text);
    ASSERT_EQ(bool(r), c.bind != nullptr) << c.text;
    // A refused address has no host or port to compare.
    if (!r) continue;
    EXPECT_EQ(r->bind_host, c.bind) << c.text;
    EXPECT_EQ(r->port, c.port) << c.text;
  }
}

TEST(CommandLine, Modes) {
  auto serve = ParseCommandLine({"--serve", "127.0.0.1:1"});
  ASSERT_TRUE(serve);
  EXPECT_EQ(serve->mode, CommandLine::Mode::kServe);
  EXPECT_EQ(serve->serve_address, "127.0.0.1:1");
  EXPECT_EQ(ParseCommandLine({"--serve=[::1]:2"})->serve_address, "[::1]:2");
  // A request for the version wins even when a valid --serve stands beside it.
  EXPECT_EQ(ParseCommandLine({"--version", "--serve", "127.0.0.1:1"})->mode, CommandLine::Mode::kVersion);
  auto window = ParseCommandLine({"--automation", "--display=:5"});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->mode, CommandLine::Mode::kWindow);
  EXPECT_TRUE(window->automation);
  // An option that this parser does not use itself is handed on unchanged in rest.
  EXPECT_EQ(window->rest, std::vector<std::string>{"--display=:5"});
  EXPECT_FALSE(ParseCommandLine({"--serve"}));
  EXPECT_FALSE(ParseCommandLine({"--serve="}));
}

// Must expand to a path that can be started as it stands, because Spawn does not search PATH.
const std::string kExe = CORVANE_EXE;

TEST(Entry, VersionAndArgumentErrors) {
  // Env lists the variables to set first and those to unset second. With both display variables
  // gone, this run and the next show that the answer comes without a display being opened.
  auto version = RunProgram({kExe, "--version"}, Env{{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Corvane 0.1.19\n");

  auto unknown = RunProgram({kExe, "--no-such-option"}, Env{{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
  // Argument errors end with status 2 and a message on standard error; a failed start of the
  // window ends with status 1, as the next test shows.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown argument \"--no-such-option\""), std::string::npos) << unknown.err;
}

TEST(Entry, NoDisplayIsFatal) {
  auto r = RunProgram({kExe}, Env{{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("corvane: fatal: cannot open display"), std::string::npos) << r.err;
}

// RunProgram waits for the program to end, so a server that did start would be killed at the time
// limit and give -1 instead of 2. The empty standard output shows that no address was announced.
TEST(Serve, RefusesAddressesOffLoopback) {
  for (const char* addr : {"0.0.0.0:0", "192.168.0.1:8080", "[::]:0", "example.com:80"}) {
    auto r = RunProgram({kExe, "--serve", addr});
    EXPECT_EQ(r.status, 2) << addr;
    EXPECT_NE(r.err.find("loopback"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << addr;
  }
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// gtest makes a new fixture object for each test, so each test has its own server process, which
// ends when server_ is destroyed.
class ServeRunning : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the chosen
    // number comes from the first line printed.
    server_ = std::make_unique<Running>(std::vector<std::string>{kExe, "--serve", "127.0.0.1:0"});
    std::string line = server_->ReadLine();
    const std::string prefix = "serving http://127.0.0.1:";
    ASSERT_TRUE(line.starts_with(prefix) && line.ends_with("/")) << "first line: " << line;
    port_ = std::stoi(line.substr(prefix.size()));
  }
  // Each call gives a separate client that reuses its connection between requests. The read limit
  // of 10 seconds turns a hanging server into a failed request.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_keep_alive(true);
    c.set_read_timeout(10, 0);
    return c;
  }
  std::unique_ptr<Running> server_;
  int port_ = 0;
  const std::filesystem::path dist_ = CORVANE_WEB_DIST;
};

TEST_F(ServeRunning, ServesTheEmbeddedTree) {
  const std::string index = ReadFile(dist_ / "index.html");
  auto c = Client();
  // Routes without an extension, also with a query attached, must return index.html exactly as it
  // lies in the web build folder.
  for (const char* path : {"/", "/connect", "/status", "/projects/prj_1?range=24h"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_EQ(r->body, index) << path;
  }
  // Similar refusals are checked on the page tree alone in its own test; here the paths pass
  // through the HTTP client and server first.
  for (const char* path : {"/missing.js", "/assets/missing.css", "/../index.html", "/%2e%2e/index.html",
                           "/assets%2f..%2findex.html", "/..%5cindex.html"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
  // Every file of the tree comes back byte for byte with its type.
  int scripts = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dist_)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses forward slashes, so the file assets/app.js below dist_ is asked for as
    // "/assets/app.js".
    std::string rel = "/" + std::filesystem::relative(entry.path(), dist_).generic_string();
    auto r = c.Get(rel.c_str());
    ASSERT_TRUE(r) << rel;
    EXPECT_EQ(r->status, 200) << rel;
    EXPECT_EQ(r->body, ReadFile(entry.path())) << rel;
    if (entry.path().extension() == ".js") {
      ++scripts;
      EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript; charset=utf-8") << rel;
    }
  }
  // Without this, a folder with no scripts in it would let the loop pass without checking a single
  // script type.
  EXPECT_GT(scripts, 0);
  auto head = c.Head("/connect");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
  auto post = c.Post("/", "x", "text/plain");
  ASSERT_TRUE(post);
  // The path exists, so the refusal has to be about the method (405) and not about a missing page
  // (404).
  EXPECT_EQ(post->status, 405);
}

TEST_F(ServeRunning, ManyClientsAtOnceOnKeptConnections) {
  const std::string index = ReadFile(dist_ / "index.html");
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  // Twelve threads, each with its own client, alternate between a missing script on even turns and
  // the page on odd ones. An answer that reached the wrong request would have the wrong status and
  // not be counted.
  for (int t = 0; t < 12; ++t) {
    clients.emplace_back([&] {
      auto c = Client();
      for (int i = 0; i < 40; ++i) {
        auto r = c.Get(i % 2 ? "/connect" : "/missing.js");
        // The counter is atomic because the threads share it. They only count; the single check
        // after the joins expects 12 * 40 = 480.
        if (r && r->status == (i % 2 ? 200 : 404) && (i % 2 == 0 || r->body == index)) ++good;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(good.load(), 12 * 40);
}

}  // namespace
}  // namespace corvane::app
