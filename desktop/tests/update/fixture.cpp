/*
 * Builds what the update tests work with: temporary folders, a test certificate authority, signing
 * keys, a local HTTPS server, signed releases, file trees and hand-made tar files. Certificates
 * and keys are made on first use and then shared for the life of the process. In a typical run
 * MakeRelease packs a folder, PublishOn places the result on an HttpsServer, and TestSourceOptions
 * gives the client settings that accept that server's certificate. WriteTree and Listing create
 * installations and turn them into text that can be compared.
 */
#include "tests/update/fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>

namespace corvane::testing {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "corvane-test-XXXXXX").string();
  // mkdtemp replaces the X characters inside tmpl, so the string holds the real folder name
  // afterwards.
  if (!::mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The form with an error code does not throw when removal fails, which matters in a destructor.
  fs::remove_all(path_, ec);
}

const Pki& TestPki() {
  // The folder is static because the certificate files must last as long as the paths in pki are
  // used. The initializer of pki runs once, even if several threads make the first call.
  static TempDir dir;
  static const Pki pki = [] {
    Pki p{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n";
    const std::string d = dir.path().string();
    // Makes a self-signed authority, then a server key with its request, and has the authority
    // sign that request. The steps are joined with "&&", so the first failure gives a nonzero
    // status and ends the process below.
    const std::string cmd =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj '/CN=Corvane Test CA' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf";
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) std::abort();
    return p;
  }();
  return pki;
}

// One pair serves the whole process, so whatever MakeRelease or Sign has signed can be checked
// with the same public key.
const publish::KeyPair& TestKeys() {
  static const publish::KeyPair keys = publish::GenerateKeyPair();
  return keys;
}

HttpsServer::HttpsServer() : svr_(TestPki().cert.c_str(), TestPki().key.c_str()) {
  // Connections close after one request, so an idle one does not keep a worker thread busy while
  // the server shuts down.
  svr_.set_keep_alive_max_count(1);
  svr_.set_read_timeout(std::chrono::seconds(2));
  svr_.set_write_timeout(std::chrono::seconds(2));
  svr_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    // The handler is copied under the lock but called without it. Stall takes mu_ itself, so a
    // handler that calls it would otherwise deadlock. The lookup happens per request, which lets
    // On add or replace routes while the server runs, and hits count even for unknown paths.
    Handler h;
    {
      std::lock_guard lock(mu_);
      hits_[req.path]++;
      auto it = routes_.find(req.path);
      if (it != routes_.end()) h = it->second;
    }
    if (h) {
      h(req, res);
    } else {
      res.status = 404;
    }
  });
  // Binding comes before the thread starts, so the port is known at once; the wait then gives the
  // listener up to five seconds to come up.
  port_ = svr_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { svr_.listen_after_bind(); });
  WaitFor([this] { return svr_.is_running(); }, std::chrono::seconds(5));
}

HttpsServer::~HttpsServer() {
  // Handlers held in Stall must be let go first, or the shutdown would have to wait for their time
  // limits.
  Release();
  svr_.stop();
  thread_.join();
}

void HttpsServer::On(const std::string& path, Handler h) {
  std::lock_guard lock(mu_);
  routes_[path] = std::move(h);
}

void HttpsServer::Serve(const std::string& path, std::string body, std::string type) {
  On(path, [body = std::move(body), type = std::move(type)](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, type.c_str());
  });
}

int HttpsServer::Hits(const std::string& path) {
  std::lock_guard lock(mu_);
  // A path that was never requested gets a zero entry here, so the answer is 0.
  return hits_[path];
}

void HttpsServer::Release() {
  std::lock_guard lock(mu_);
  released_ = true;
  cv_.notify_all();
}

// Holds a handler until Release is called or the limit passes. The wait gives up mu_ meanwhile, so
// other requests still get through; after Release, calls return at once.
void HttpsServer::Stall(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, limit, [this] { return released_; });
}

release::Bases BasesOn(const HttpsServer& s) {
  return {s.base() + "/p/releases", s.base() + "/m/-/releases", s.base() + "/clients"};
}

release::SourceOptions TestSourceOptions(const release::Bases& bases) {
  release::SourceOptions o;
  o.bases = bases;
  o.target = "linux-amd64";
  o.http.ca_file = TestPki().ca.string();
  // Empty answers for the environment and the system proxy keep the machine's own proxy settings
  // from leading requests away from the local server.
  o.http.env = [](const std::string&) { return std::optional<std::string>(); };
  o.http.system_proxy = [] { return std::optional<http::SystemProxy>(); };
  o.utc_offset = 0;
  // The limits are staggered: 1.5 seconds for the headers, 2 for an attempt and 5 for the whole
  // request, so a stalled server meets the shortest one first.
  o.attempt_limit = std::chrono::milliseconds(2000);
  o.header_limit = std::chrono::milliseconds(1500);
  o.request_limit = std::chrono::milliseconds(5000);
  return o;
}

std::string Noise(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  // The xorshift steps below would yield nothing but zeros from a zero state; with the added 1,
  // seed 0 starts at 1. The same size and seed give the same bytes, and gzip can hardly shrink
  // them.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Built MakeRelease(const fs::path& folder, const std::string& version, const release::Bases& bases,
                  const std::string& target) {
  // The folder goes away on return, so the archive and manifest are read into the result as
  // contents, not kept as paths.
  TempDir out;
  publish::ReleaseInfo info{version, target, bases.server, "notes " + version, "2025-01-02T03:04:05Z"};
  auto p = publish::Publish(folder, out.path(), TestKeys().secret_key, info);
  if (!p) std::abort();
  return Built{version, ReadFile(p->archive), ReadFile(p->manifest), p->signature, p->url, p->size};
}

void PublishOn(HttpsServer& s, const release::Bases& bases, const std::string& base, const Built& r,
               const std::string& target) {
  // Needs an address that begins with the server's base, and cuts that off: the base followed by
  // "/clients/x" leaves "/clients/x", the form in which routes are stored.
  auto path = [&](const std::string& address) { return address.substr(s.base().size()); };
  s.Serve(path(release::ManifestAddress(base, bases.server, target)), r.manifest, "application/json");
  s.Serve(path(release::ArchiveAddress(base, bases.server, r.version, target)), r.archive, "application/gzip");
}

// A name ending in "/" makes an empty folder and its content is ignored. For other names the
// parent folders are made as needed, so "lib/a.so" needs no entry for "lib".
void WriteTree(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::create_directories(dir);
  for (const auto& [name, content] : files) {
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(dir / name);
      continue;
    }
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << content;
  }
}

// Gives one line per entry with its relative path, octal mode and kind, plus the link target or
// the SHA-256 of the data. Owners and times are left out, so two installs made at different
// moments can be equal. A folder that does not exist gives an empty string.
std::string Listing(const fs::path& dir) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Filled by lstat, which describes a link itself and not its target; with stat the link branch
    // below would not be reached.
    struct stat st{};
    ::lstat(it->path().c_str(), &st);
    std::string rel = it->path().lexically_relative(dir).string();
    std::ostringstream line;
    line << rel << " " << std::oct << (st.st_mode & 07777) << std::dec << " ";
    if (S_ISLNK(st.st_mode)) {
      line << "link " << fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      line << "dir";
    } else {
      std::string data = ReadFile(it->path());
      unsigned char h[crypto_hash_sha256_BYTES];
      crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(data.data()), data.size());
      line << "file ";
      // Writes the high four bits and then the low four: the byte 0xa3 becomes "a3".
      for (unsigned char c : h) line << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    }
    lines.push_back(line.str());
  }
  // Directories are walked in no fixed order, so without sorting equal trees could give different
  // text.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

namespace {

// Write callback for libarchive: out is the string given to archive_write_open, and returning n
// reports that the whole block was taken.
la_ssize_t AppendTo(struct archive*, void* out, const void* data, size_t n) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), n);
  return static_cast<la_ssize_t>(n);
}

// The raw format adds no header of its own, so the single entry's bytes come out as a plain gzip
// stream.
std::string Gzip(const std::string& bytes) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_raw(a);
  archive_write_set_bytes_per_block(a, 0);
  archive_write_open(a, &out, nullptr, AppendTo, nullptr);
  struct archive_entry* en = archive_entry_new();
  archive_entry_set_filetype(en, AE_IFREG);
  archive_entry_set_size(en, static_cast<la_int64_t>(bytes.size()));
  archive_write_header(a, en);
  archive_write_data(a, bytes.data(), bytes.size());
  archive_entry_free(en);
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

}  // namespace

std::string WriteTar(const std::vector<RawEntry>& entries, bool gzip) {
  std::string tar;
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  // A block size of 0 turns off output blocking, so the result is not padded up to a full block.
  archive_write_set_bytes_per_block(a, 0);
  archive_write_open(a, &tar, nullptr, AppendTo, nullptr);
  bool truncated = false;
  for (const auto& e : entries) {
    struct archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_filetype(en, e.type);
    archive_entry_set_perm(en, e.mode);
    if (!e.link.empty()) archive_entry_set_symlink(en, e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(en, e.hardlink.c_str());
    if (e.type == AE_IFCHR || e.type == AE_IFBLK) archive_entry_set_rdev(en, makedev(1, 3));
    // A claimed size of zero or more goes into the header in place of the real one: 3 bytes of
    // data with 100 claimed promise 100 bytes. A negative value means the real length.
    if (e.type == AE_IFREG) archive_entry_set_size(en, e.claimed >= 0 ? e.claimed : static_cast<la_int64_t>(e.data.size()));
    archive_write_header(a, en);
    if (!e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(en);
    // A size claimed beyond the data: stop here, without the padding.
    if (e.claimed > static_cast<std::int64_t>(e.data.size())) {
      truncated = true;
      break;
    }
  }
  // A normal close would pad the unfinished entry and add the end marker. Marking the archive as
  // failed makes the free below skip that, so the tar really stops after the data.
  if (truncated) {
    archive_write_fail(a);
  } else {
    archive_write_close(a);
  }
  archive_write_free(a);
  // Compression is a separate pass over the finished bytes, so even a tar that was cut short sits
  // inside a complete gzip stream.
  return gzip ? Gzip(tar) : tar;
}

std::string Sign(const std::string& bytes) {
  auto s = publish::SignDigest(bytes, TestKeys().secret_key);
  if (!s) std::abort();
  return *s;
}

// Signs the bytes as they are, whether or not they form a readable archive, so a test can give the
// updater a bad archive whose signature is correct.
Built ReleaseFromBytes(const std::string& bytes, const std::string& version, const release::Bases& bases) {
  Built b;
  b.version = version;
  b.archive = bytes;
  b.size = static_cast<std::int64_t>(bytes.size());
  b.signature = Sign(bytes);
  b.url = release::CanonicalArchiveAddress(bases.server, version, "linux-amd64");
  nlohmann::ordered_json m = {{"version", version}, {"url", b.url}, {"signature", b.signature}, {"size", b.size}};
  b.manifest = m.dump();
  return b;
}

// Tries the condition about every 5 ms and once more after the limit, so a change during the last
// sleep still counts and a limit of zero still checks once.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace corvane::testing
