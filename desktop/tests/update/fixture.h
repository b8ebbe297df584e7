#pragma once
// Shared test fixtures: temporary folders, a throwaway CA with a loopback
// HTTPS server, release archives made by the publisher, hostile archives
// written by hand, and tree listings to compare installations.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "release_source/source.h"
#include "tools/publish.h"

namespace corvane::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

struct Pki {
  fs::path ca, cert, key;
};
// Made once per test process with the openssl command.
const Pki& TestPki();

// The signing keys of the test releases, made once per process.
const publish::KeyPair& TestKeys();

class HttpsServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  HttpsServer();
  ~HttpsServer();
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  void On(const std::string& path, Handler h);
  void Serve(const std::string& path, std::string body, std::string type = "application/octet-stream");
  int Hits(const std::string& path);
  // Ends every handler that waits in Stall().
  void Release();
  // Waits up to `limit` or until Release().
  void Stall(std::chrono::milliseconds limit);

 private:
  httplib::SSLServer svr_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::map<std::string, Handler> routes_;
  std::map<std::string, int> hits_;
};

// Three release places on one server.
release::Bases BasesOn(const HttpsServer& s);
// Source options for tests: the test CA, no zone surprises, short limits.
release::SourceOptions TestSourceOptions(const release::Bases& bases);

struct Built {
  std::string version, archive, manifest, signature, url;
  std::int64_t size = 0;
};
// Packs `folder` with the publisher into a signed release.
Built MakeRelease(const fs::path& folder, const std::string& version, const release::Bases& bases,
                  const std::string& target = "linux-amd64");
// Puts a release on the place `base` in its address form.
void PublishOn(HttpsServer& s, const release::Bases& bases, const std::string& base, const Built& r,
               const std::string& target = "linux-amd64");

// Bytes that do not compress, so archives keep their size.
std::string Noise(std::size_t n, unsigned seed = 1);

// Writes files (name → content); names ending in "/" are folders.
void WriteTree(const fs::path& dir, const std::map<std::string, std::string>& files);
std::string ReadFile(const fs::path& p);
// One line per entry: name, kind, permission bits and content hash or link target.
std::string Listing(const fs::path& dir);

struct RawEntry {
  std::string name;
  unsigned type = 0100000;  // AE_IFREG
  std::string data;
  std::string link;        // symlink target
  std::string hardlink;    // hard link target
  std::int64_t claimed = -1;  // stated size; -1: data size
  unsigned mode = 0644;
};
// A tar archive, gzip-compressed unless `gzip` is false, written entry by entry.
std::string WriteTar(const std::vector<RawEntry>& entries, bool gzip = true);
// The signature the publisher would make for these bytes.
std::string Sign(const std::string& bytes);
// A manifest for arbitrary archive bytes, signed with the test key.
Built ReleaseFromBytes(const std::string& bytes, const std::string& version, const release::Bases& bases);

// A release place in memory, for the updater alone.
class MemorySource final : public updater::Source {
 public:
  MemorySource(std::string manifest, std::string archive) : manifest_(std::move(manifest)), archive_(std::move(archive)) {}
  Result<std::unique_ptr<Reader>> Manifest(const Context&, bool) override { return StringReader(manifest_); }
  Result<std::unique_ptr<Reader>> Open(const Context&, const std::string&) override { return StringReader(archive_); }

 private:
  std::string manifest_, archive_;
};

// Waits until `pred` holds or `limit` passes.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace corvane::testing
