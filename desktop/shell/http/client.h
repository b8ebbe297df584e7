#pragma once
// The shell's HTTP transport: libcurl with TLS, proxy choice, time limits,
// cancellation through a Context, and redirects followed by hand so that a
// caller's rule sees every hop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/http/context.h"
#include "shell/http/proxy.h"
#include "shell/http/reader.h"

namespace corvane::http {

inline const Error kHeaderTimeout = Error::New("timed out waiting for response headers");
inline const Error kRequestTimeout = Error::New("request timed out");

// Called before following redirect number `count` (1 for the first) to
// `target`; an error refuses it and ends the request with that error.
using RedirectHook = std::function<Status(int count, const Url& target)>;

struct Options {
  std::chrono::milliseconds header_timeout{0};  // per hop; 0: no limit
  std::chrono::milliseconds total_timeout{0};   // whole request with redirects and body; 0: no limit
  RedirectHook redirect;                        // empty: at most 10 redirects
  std::string ca_file;                          // empty: the system's trust store
  EnvLookup env;                                // empty: the process environment
  // Empty: the desktop's settings.
  std::function<std::optional<SystemProxy>()> system_proxy;
};

struct Request {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
};

class Transfer;

// A response whose body streams through Read.
class Response final : public Reader {
 public:
  ~Response() override;
  int status() const { return status_; }
  // "200 OK", "404 Not Found".
  const std::string& status_text() const { return status_text_; }
  const std::string& url() const { return url_; }
  // First header of that name, compared without regard to case.
  std::optional<std::string> Header(const std::string& name) const;
  // The stated Content-Length; -1 when the response states none.
  std::int64_t content_length() const { return content_length_; }

  Result<std::size_t> Read(std::span<char> buf) override;
  void Close() override;

 private:
  friend class Client;
  Response() = default;
  std::unique_ptr<Transfer> t_;
  int status_ = 0;
  std::string status_text_, url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::int64_t content_length_ = -1;
};

class Client {
 public:
  explicit Client(Options options = {});
  const Options& options() const { return options_; }
  Options& options() { return options_; }

  // Sends GET and returns once the final response's headers have arrived.
  Result<std::unique_ptr<Response>> Get(const Context& ctx, const Request& request) const;

 private:
  Options options_;
};

}  // namespace corvane::http
