/*
 * Tries the download places in turn until one gives a manifest that passes the check, then opens
 * the matching archive from that same place. Manifest records the base, version and size it
 * accepted and Open works from all three, so Manifest has to succeed first. Both fetch through
 * Get, and the archive is handed out as a reader that reports a body ending early as an error
 * instead of a normal end.
 */
#include "release_source/source.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace corvane::release {
namespace {

constexpr std::size_t kBufferSize = 4096;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The archive as the updater reads it: counts the bytes still owed and turns
// every read error, and an end of data before the stated size, into
// kInterrupted.
class ArchiveBody final : public Reader {
 public:
  ArchiveBody(std::unique_ptr<http::Response> resp, std::int64_t size) : resp_(std::move(resp)), remaining_(size) {}

  // Fills the buffer until it holds `n` bytes; false on error or early end.
  bool Peek(std::size_t n) {
    // One read may bring a single byte, hence the loop. `n` must not exceed kBufferSize: Fill
    // returns true on a full buffer without reading, so the loop would not end.
    while (len_ - off_ < n) {
      if (!Fill()) return false;
    }
    return true;
  }
  const char* peeked() const { return buf_ + off_; }

  Result<std::size_t> Read(std::span<char> out) override {
    if (out.empty()) return std::size_t{0};
    // Buffered bytes go out before a failure or end of data is reported. With a size of 100 and an
    // end after 60, the caller gets the 60 bytes and then kInterrupted.
    if (off_ == len_) {
      if (failed_) return kInterrupted;
      if (eof_) {
        if (remaining_ > 0) return kInterrupted;
        return std::size_t{0};
      }
      if (!Fill()) {
        if (failed_ || remaining_ > 0) return kInterrupted;
        return std::size_t{0};
      }
    }
    std::size_t n = std::min(out.size(), len_ - off_);
    std::memcpy(out.data(), buf_ + off_, n);
    off_ += n;
    remaining_ -= static_cast<std::int64_t>(n);
    return n;
  }

  void Close() override {
    if (resp_) resp_->Close();
  }

 private:
  // One read from the response into the free end of the buffer.
  bool Fill() {
    if (eof_ || failed_) return false;
    // Moves the unread bytes to the front to make room: off_ 10 and len_ 30 become off_ 0 and len_
    // 20.
    if (off_ > 0) {
      std::memmove(buf_, buf_ + off_, len_ - off_);
      len_ -= off_;
      off_ = 0;
    }
    if (len_ == kBufferSize) return true;
    auto n = resp_->Read(std::span<char>(buf_ + len_, kBufferSize - len_));
    if (!n) {
      failed_ = true;
      return false;
    }
    if (*n == 0) {
      eof_ = true;
      return false;
    }
    len_ += *n;
    return true;
  }

  std::unique_ptr<http::Response> resp_;
  std::int64_t remaining_;
  char buf_[kBufferSize];
  std::size_t off_ = 0, len_ = 0;
  bool eof_ = false, failed_ = false;
};

}  // namespace

Source::Source(SourceOptions options) : opt_(std::move(options)) {
  http::Options h = opt_.http;
  h.header_timeout = opt_.header_limit;
  h.total_timeout = opt_.request_limit;
  const int max = opt_.max_redirects;
  h.redirect = [max](int count, const http::Url& target) -> Status {
    // With a limit of 5, a count of 5 passes and 6 is refused. Each target is checked, so one hop
    // to plain http or to an address with a login ends the request.
    if (count > max || target.scheme != "https" || !target.user.empty() || !target.password.empty()) {
      return kInvalidRedirect;
    }
    return {};
  };
  client_ = http::Client(std::move(h));
  bases_ = BaseOrder(opt_.bases, opt_.utc_offset ? *opt_.utc_offset : LocalUtcOffset());
}

Result<std::unique_ptr<http::Response>> Source::Get(const Context& ctx, const std::string& address) const {
  auto resp = client_.Get(ctx, {address, {{"Accept-Encoding", "identity"}}});
  if (!resp) return resp.error();
  auto& r = *resp;
  std::string type = Lower(r->Header("content-type").value_or(""));
  // Tested in lower case, as media types ignore case. A web page answered with status 200 is
  // refused as well, since it is not the release file.
  if (r->status() != 200 || type.find("text/html") != std::string::npos) {
    std::string status = r->status_text();
    r->Close();
    return Error::New("release unavailable: " + status);
  }
  return std::move(r);
}

Result<std::unique_ptr<Reader>> Source::Manifest(const Context& ctx, bool /*prerelease*/) {
  while (!bases_.empty()) {
    std::string base = bases_.front();
    // Taken off the list before it is tried, so a later call goes on with the next place instead
    // of repeating this one.
    bases_.erase(bases_.begin());
    // The caller's own cancellation ends the whole search; running out of attempt_limit only ends
    // the try at this base.
    if (auto err = ctx.Err()) return *err;

    auto [attempt, end_attempt] = Context::WithTimeout(ctx, opt_.attempt_limit);
    auto resp = Get(attempt, ManifestAddress(base, opt_.bases.server, opt_.target));
    if (!resp) {
      end_attempt();
      continue;
    }
    auto body = ReadAtMost(**resp, kMaxManifestBytes);
    (*resp)->Close();
    end_attempt();
    if (!body) continue;
    auto m = CheckManifest(*body, opt_.bases.server, opt_.target, required_);
    if (!m) continue;

    // Set together and only after the check, so a refused manifest leaves the earlier selection as
    // it was.
    selected_ = base;
    version_ = m->version;
    size_ = m->size;
    return StringReader(ManifestJson(*m));
  }
  return kNoManifest;
}

Result<std::unique_ptr<Reader>> Source::Open(const Context& ctx, const std::string& address) {
  // The caller passes the canonical address from the manifest, but the bytes are fetched from the
  // selected base, which may be another host.
  if (version_.empty() || address != CanonicalArchiveAddress(opt_.bases.server, version_, opt_.target)) {
    return kUnexpectedArchive;
  }
  auto resp = Get(ctx, ArchiveAddress(selected_, opt_.bases.server, version_, opt_.target));
  if (!resp) return kInterrupted;
  // A negative length skips this test; ArchiveBody still notices a body that ends before size_.
  if ((*resp)->content_length() >= 0 && (*resp)->content_length() != size_) {
    (*resp)->Close();
    return kInterrupted;
  }
  auto body = std::make_unique<ArchiveBody>(std::move(*resp), size_);
  // The two bytes that open a gzip stream. They are peeked, not consumed, so the caller still
  // reads them.
  if (!body->Peek(2) || static_cast<unsigned char>(body->peeked()[0]) != 0x1f ||
      static_cast<unsigned char>(body->peeked()[1]) != 0x8b) {
    body->Close();
    return kInterrupted;
  }
  return std::unique_ptr<Reader>(std::move(body));
}

}  // namespace corvane::release
