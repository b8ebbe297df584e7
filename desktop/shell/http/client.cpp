/*
 * Performs HTTP GET requests with libcurl and lets the caller pull the body piece by piece.
 * Client::Get runs a new Transfer for each redirect hop, drives it until the final headers are in,
 * and moves the last one into the Response. Response::Read then drives that same Transfer whenever
 * its buffer is empty. There is no background thread, so bytes move only while a caller is inside
 * Get or Read. The deadline and the context travel with the Transfer, so both still apply while
 * the body is read.
 */
#include "shell/http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace corvane::http {
namespace {

using Clock = std::chrono::steady_clock;
// Checked before a chunk is added, so the buffer can overshoot: with 262,143 unread bytes the next
// chunk is still taken whole.
constexpr std::size_t kPauseAbove = 256 * 1024;
// Also bounds how long one idle wait can delay noticing a cancelled context or a passed deadline.
constexpr int kPollMs = 20;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Fallback for replies without a reason phrase, as in HTTP/2. An unlisted code gives an empty
// string, and the status text is then just the number.
const char* ReasonFor(int code) {
  switch (code) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace

// One hop: a single easy handle on its own multi handle, driven from the
// reading thread.
class Transfer {
 public:
  Transfer() : multi_(curl_multi_init()), easy_(curl_easy_init()) {}
  // The easy handle must leave the multi handle before either is cleaned up. The header list goes
  // last because libcurl uses it without copying it.
  ~Transfer() {
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
  }

  Status Start(const Request& req, const Options& opt, const std::string& proxy) {
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Client::Get follows redirects itself, so that each hop gets its own proxy choice and
    // redirect check.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Always set, so libcurl does not consult the proxy environment variables on its own.
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    // Without this, a proxy's 200 reply to CONNECT would reach OnHeader and set headers_done
    // before the server has answered.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!opt.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, opt.ca_file.c_str());
    for (const auto& [k, v] : req.headers) headers_ = curl_slist_append(headers_, (k + ": " + v).c_str());
    if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) return Error::New("request failed: cannot start transfer");
    return {};
  }

  // One round of work, waiting at most kPollMs for the network.
  void Drive() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = m->data.result;
      }
    }
    // Skips the wait when there is something to hand over or the transfer has ended.
    if (!done_ && !HasData()) curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
  }

  bool HasData() const { return buf_.size() > off_; }
  // Reading advances off_ instead of erasing the front of buf_; the storage is reset once
  // everything has been read.
  std::size_t Take(std::span<char> out) {
    std::size_t n = std::min(out.size(), buf_.size() - off_);
    std::memcpy(out.data(), buf_.data() + off_, n);
    off_ += n;
    if (off_ == buf_.size()) {
      buf_.clear();
      off_ = 0;
    }
    if (paused_ && buf_.size() - off_ < kPauseAbove) {
      // Cleared before the call because curl_easy_pause may deliver the held chunk at once, and
      // OnData may then pause again. Clearing it afterwards would lose that second pause and the
      // transfer would never resume.
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    return n;
  }

  Error TransferError() const { return Error::New(std::string("request failed: ") + Lower(curl_easy_strerror(result_))); }

  bool headers_done = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;

 private:
  static size_t OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      // Each status line starts a new header block, so fields from an earlier interim reply are
      // dropped.
      t->headers.clear();
      t->reason.clear();
      auto sp = line.find(' ');
      if (sp != std::string::npos) {
        t->status = std::atoi(line.c_str() + sp + 1);
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, giving status 404 and reason
        // "Not Found".
        auto sp2 = line.find(' ', sp + 1);
        if (sp2 != std::string::npos) t->reason = line.substr(sp2 + 1);
      }
    } else if (line.empty()) {
      // Interim 1xx blocks end with an empty line too, but the final block is still to come.
      if (t->status >= 200) t->headers_done = true;
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string v = line.substr(colon + 1);
      v.erase(0, v.find_first_not_of(" \t"));
      t->headers.emplace_back(Lower(line.substr(0, colon)), v);
    }
    return size * n;
  }

  static size_t OnData(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    if (t->buf_.size() - t->off_ >= kPauseAbove) {
      t->paused_ = true;
      // libcurl keeps this chunk and delivers it again after the pause is lifted, so nothing may
      // be appended here.
      return CURL_WRITEFUNC_PAUSE;
    }
    t->buf_.append(data, size * n);
    return size * n;
  }

  CURLM* multi_;
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string buf_;
  std::size_t off_ = 0;
  bool paused_ = false;

 public:
  std::optional<Clock::time_point> deadline;  // the whole request's limit
  Context ctx = Context::Background();
};

// Defined here because destroying t_ needs the complete Transfer type.
Response::~Response() = default;

// Stored names are already lower case, so only the argument is converted. With repeated fields the
// first one wins.
std::optional<std::string> Response::Header(const std::string& name) const {
  std::string want = Lower(name);
  for (const auto& [k, v] : headers_) {
    if (k == want) return v;
  }
  return std::nullopt;
}

// Returns 0 at the end of the body, but also for an empty buffer. Buffered bytes are handed out
// before a transfer error, cancellation or timeout is reported.
Result<std::size_t> Response::Read(std::span<char> buf) {
  if (!t_) return Error::New("read on closed response");
  if (buf.empty()) return std::size_t{0};
  for (;;) {
    if (t_->HasData()) return t_->Take(buf);
    if (t_->done_) {
      if (t_->result_ == CURLE_OK) return std::size_t{0};
      return t_->TransferError();
    }
    if (auto err = t_->ctx.Err()) return *err;
    if (t_->deadline && Clock::now() >= *t_->deadline) return kRequestTimeout;
    t_->Drive();
  }
}

// Drops the transfer even if the body is unfinished; later reads return an error.
void Response::Close() { t_.reset(); }

Client::Client(Options options) : options_(std::move(options)) { GlobalInit(); }

Result<std::unique_ptr<Response>> Client::Get(const Context& ctx, const Request& request) const {
  const auto start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (options_.total_timeout.count() > 0) deadline = start + options_.total_timeout;
  const EnvLookup env = options_.env ? options_.env : ProcessEnv();

  Request req = request;
  for (int redirects = 0;; ++redirects) {
    auto url = ParseUrl(req.url);
    if (!url) return url.error();
    std::optional<SystemProxy> system;
    bool env_set = false;
    for (const char* n : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"}) {
      // Any one non-empty variable, even NO_PROXY alone, turns off the system proxy lookup.
      if (auto v = env(n); v && !v->empty()) env_set = true;
    }
    if (!env_set && !IsLoopbackHost(url->host)) system = options_.system_proxy ? options_.system_proxy() : ReadSystemProxy();
    auto t = std::make_unique<Transfer>();
    t->deadline = deadline;
    t->ctx = ctx;
    if (auto st = t->Start(req, options_, ChooseProxy(*url, env, system)); !st) return st.error();

    // The header timeout restarts on each hop, while the deadline spans them all. With limits of
    // 10 s and 20 s, three hops of 8 s each pass the first but run into the second.
    const auto hop_start = Clock::now();
    // If headers and a failure arrive in the same round, the loop ends normally and Read reports
    // the failure after the buffered bytes.
    while (!t->headers_done) {
      if (t->done_) {
        if (t->result_ != CURLE_OK) return t->TransferError();
        break;  // ended without a final header block
      }
      if (auto err = ctx.Err()) return *err;
      auto now = Clock::now();
      if (deadline && now >= *deadline) return kRequestTimeout;
      if (options_.header_timeout.count() > 0 && now - hop_start >= options_.header_timeout) return kHeaderTimeout;
      t->Drive();
    }
    if (!t->headers_done) return Error::New("request failed: no response");

    auto location = std::find_if(t->headers.begin(), t->headers.end(), [](const auto& h) { return h.first == "location"; });
    const int s = t->status;
    // Other 3xx codes, and redirects without a Location field, are returned to the caller as
    // ordinary responses.
    if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && location != t->headers.end()) {
      auto next = ResolveUrl(req.url, location->second);
      if (!next) return next.error();
      auto target = ParseUrl(*next);
      if (!target) return target.error();
      // A redirect callback replaces the built-in limit. Without one, ten redirects are followed
      // and the eleventh fails, since redirects + 1 is then 11.
      if (options_.redirect) {
        if (auto st = options_.redirect(redirects + 1, *target); !st) return st.error();
      } else if (redirects + 1 > 10) {
        return Error::New("stopped after 10 redirects");
      }
      req.url = *next;
      continue;
    }

    std::unique_ptr<Response> resp(new Response());
    resp->status_ = s;
    const char* reason = t->reason.empty() ? ReasonFor(s) : t->reason.c_str();
    resp->status_text_ = std::to_string(s) + (*reason ? std::string(" ") + reason : "");
    resp->url_ = req.url;
    resp->headers_ = t->headers;
    if (auto cl = resp->Header("content-length")) {
      char* end = nullptr;
      long long v = std::strtoll(cl->c_str(), &end, 10);
      // A value without leading digits or below zero leaves content_length_ untouched.
      if (end != cl->c_str() && v >= 0) resp->content_length_ = v;
    }
    // Moved last because the lines above still read from it. Body bytes that came in with the
    // headers are in its buffer, ready for the first Read.
    resp->t_ = std::move(t);
    return resp;
  }
}

}  // namespace corvane::http
