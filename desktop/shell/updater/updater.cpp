/*
 * Finds a newer release through a Source and installs it over the current folder. Check turns the
 * JSON manifest into a Release when its version compares higher than the running one. Install
 * takes a Release, downloads its archive into a WorkDir while hashing it, verifies the signature,
 * then scans, unpacks into new/ and hands over to SwapIn. Both need SetSource first and refuse to
 * run where Enabled() is false. Install keeps the update lock from before the download until it
 * returns.
 */
#include "shell/updater/updater.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "shell/updater/archive.h"
#include "shell/updater/digest.h"
#include "shell/updater/swap.h"
#include "shell/updater/version.h"

namespace corvane::updater {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// A working folder beside the installation folder, removed with the object
// unless the swap already consumed it.
class WorkDir {
 public:
  static Result<WorkDir> Make(const fs::path& install_dir) {
    std::string tmpl = (install_dir.parent_path() / (WorkPrefix(install_dir) + "XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // Failing to create a folder here, for instance in a parent without write permission, is
    // reported as updates not being enabled.
    if (!::mkdtemp(buf.data())) return kNotEnabled;
    return WorkDir(fs::path(buf.data()));
  }
  // A moved-from path may keep its value, and the destructor of the old object would then delete
  // the folder in use.
  WorkDir(WorkDir&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  ~WorkDir() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  const fs::path& path() const { return path_; }

 private:
  explicit WorkDir(fs::path p) : path_(std::move(p)) {}
  fs::path path_;
};

// Decodes exactly want bytes. Text that is malformed or too long for the buffer fails in the
// decoder, and a result that fits but has another length fails the comparison.
Result<std::vector<unsigned char>> DecodeBase64(const std::string& text, std::size_t want) {
  std::vector<unsigned char> out(want + 2);
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != want) {
    return Error::New("invalid base64");
  }
  out.resize(len);
  return out;
}

class FileOut {
 public:
  explicit FileOut(const fs::path& p) : fd_(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~FileOut() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool Write(const char* p, std::size_t n) {
    // write() may take only part of the buffer, so the loop goes on with the rest.
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

// Gives an empty path on failure, which Enabled() rejects as an installation folder. Call it
// before an install: the link follows the running executable when SwapIn moves it to old/.
fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

Updater::Updater(UpdaterOptions options) : opt_(std::move(options)) {}

void Updater::SetSource(std::shared_ptr<Source> source) { source_ = std::move(source); }

Status Updater::Recover() const {
  // Nothing of ours beside a package-managed folder, not even the lock.
  if (!Enabled()) return {};
  return updater::Recover(opt_.install_dir);
}

bool Updater::Enabled() const {
  std::error_code ec;
  // An error while looking for the marker also counts as not enabled.
  return !opt_.install_dir.empty() && !fs::exists(opt_.install_dir / kPackageMarker, ec) && !ec;
}

Result<std::optional<Release>> Updater::Check(const Context& ctx) {
  if (!Enabled()) return kNotEnabled;
  // Creates and at once removes a working folder, to learn before any request whether an install
  // could write beside the installation.
  if (auto probe = WorkDir::Make(opt_.install_dir); !probe) return probe.error();
  if (!source_) return Error::New("no update source");

  auto stream = source_->Manifest(ctx, false);
  if (!stream) return stream.error();
  auto body = ReadAtMost(**stream, kMaxHandedManifest);
  (*stream)->Close();
  if (!body) return body.error();
  if (body->size() > kMaxHandedManifest) return Error::New("update manifest too large");

  auto doc = nlohmann::json::parse(*body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Error::New("invalid update manifest");
  Release r;
  // A missing key or a value of another type leaves the field as it was; the required ones are
  // checked together below.
  auto text = [&](const char* key, std::string& out) {
    auto it = doc.find(key);
    if (it != doc.end() && it->is_string()) out = it->get<std::string>();
  };
  text("version", r.version);
  text("url", r.url);
  text("signature", r.signature);
  text("notes", r.notes);
  text("date", r.date);
  if (auto it = doc.find("size"); it != doc.end() && it->is_number_integer()) r.size = it->get<std::int64_t>();
  if (r.version.empty() || r.url.empty() || r.signature.empty()) return Error::New("incomplete update manifest");

  // An empty optional means that nothing newer is offered, which is not an error.
  if (CompareVersions(r.version, opt_.running_version) <= 0) return std::optional<Release>();
  return std::optional<Release>(std::move(r));
}

Status Updater::Install(const Context& ctx, const Release& release, const Progress& progress) {
  if (!Enabled()) return kNotEnabled;
  if (!source_) return Error::New("no update source");
  // sodium_init returns 1 when it has already run, so only a negative value is a failure.
  if (sodium_init() < 0) return Error::New("no crypto");
  auto key = DecodeBase64(opt_.update_key, crypto_sign_PUBLICKEYBYTES);
  if (!key) return Error::New("invalid update key");
  auto sig = DecodeBase64(release.signature, crypto_sign_BYTES);
  if (!sig) return Error::New("invalid release signature");
  if (release.size < 0) return Error::New("invalid release size");

  auto lock = UpdateLock::Acquire(opt_.install_dir, false);
  if (!lock) return lock.error();
  // Recovery deletes leftover working folders, so it must run before WorkDir::Make creates ours.
  // The plain Recover would not do: its own attempt at the lock would fail against the one held
  // here, and it would return without doing anything.
  if (auto st = RecoverHeld(opt_.install_dir); !st) return st;
  // Declared after the lock and so destroyed before it: the folder is removed while other updates
  // are still kept out.
  auto work = WorkDir::Make(opt_.install_dir);
  if (!work) return work.error();
  const fs::path archive = work->path() / "release.tar.gz";

  {
    // The block closes the download file before ScanArchive opens it.
    auto body = source_->Open(ctx, release.url);
    if (!body) return body.error().Wrap("download");
    FileOut out(archive);
    if (!out.ok()) return Error::New("cannot write download");
    Sha256 sha;
    if (!sha.ok()) return Error::New("no crypto");
    std::vector<char> buf(64 * 1024);
    // One byte more than announced is enough to expose a longer body: with size 100, reading stops
    // at 101 and the comparison below fails. A shorter body ends early and fails there too.
    const std::int64_t limit = release.size + 1;
    std::int64_t count = 0;
    auto last = Clock::now();
    auto report = [&] {
      last = Clock::now();
      if (progress) progress(count, release.size);
    };
    while (count < limit) {
      if (auto err = ctx.Err()) {
        (*body)->Close();
        return err->Wrap("download");
      }
      std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buf.size()), limit - count));
      auto n = (*body)->Read(std::span<char>(buf.data(), want));
      if (!n) {
        report();
        (*body)->Close();
        return n.error().Wrap("download");
      }
      if (*n == 0) {
        report();
        break;
      }
      if (!out.Write(buf.data(), *n)) {
        (*body)->Close();
        return Error::New("cannot write download");
      }
      sha.Update(buf.data(), *n);
      count += static_cast<std::int64_t>(*n);
      // Reports are spaced by the interval, except that the full size is reported at once. The end
      // of the body reports again, so progress can receive the same count twice.
      if (count == release.size || Clock::now() - last >= opt_.progress_interval) report();
    }
    (*body)->Close();
    if (count != release.size) return Error::New("release size mismatch");
    const auto digest = sha.Finish();
    if (!sha.ok()) return Error::New("no crypto");
    // The signature covers the 32 digest bytes, not the archive itself. The check comes before
    // ScanArchive, so the tar reader sees only a download that passed it.
    if (crypto_sign_verify_detached(sig->data(), digest.data(), digest.size(), key->data()) != 0) {
      return Error::New("invalid release signature");
    }
  }

  auto plan = ScanArchive(archive);
  if (!plan) return plan.error();
  const fs::path staged = work->path() / "new";
  std::error_code ec;
  fs::create_directory(staged, ec);
  if (ec) return Error::New("cannot unpack: " + ec.message());
  if (auto st = ExtractArchive(archive, *plan, staged); !st) return st;
  // The last point where cancelling has an effect; SwapIn does not get the context.
  if (auto err = ctx.Err()) return *err;
  return SwapIn(opt_.install_dir, work->path(), opt_.exe_name);
}

}  // namespace corvane::updater
