/*
 * Splits, resolves and classifies addresses, using a fresh libcurl handle for each parse; ParseUrl
 * gives out scheme and host in lower case so that later comparisons can be exact.
 */
#include "shell/http/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvane::http {
namespace {

struct UrlHandle {
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
};

std::string Part(CURLU* h, CURLUPart part, unsigned flags = 0) {
  char* v = nullptr;
  // A missing part and a failed read both give an empty string.
  if (curl_url_get(h, part, &v, flags) != CURLUE_OK || !v) return {};
  std::string s(v);
  curl_free(v);
  return s;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

Result<Url> ParseUrl(const std::string& address) {
  UrlHandle u;
  if (curl_url_set(u.h, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return Error::New("invalid address");
  }
  Url out;
  out.scheme = Lower(Part(u.h, CURLUPART_SCHEME));
  out.user = Part(u.h, CURLUPART_USER);
  out.password = Part(u.h, CURLUPART_PASSWORD);
  out.host = Lower(Part(u.h, CURLUPART_HOST));
  if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']') {
    out.host = out.host.substr(1, out.host.size() - 2);
  }
  std::string port = Part(u.h, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // 0 remains when the address names no port and libcurl knows no default for the scheme.
  out.port = port.empty() ? 0 : std::atoi(port.c_str());
  out.full = Part(u.h, CURLUPART_URL);
  return out;
}

Result<std::string> ResolveUrl(const std::string& base, const std::string& reference) {
  UrlHandle u;
  // Setting a relative address on a handle that already holds one resolves it, so the base must go
  // in first: path "/a/b" with "c" gives "/a/c".
  if (curl_url_set(u.h, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(u.h, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return Error::New("invalid redirect address");
  }
  return Part(u.h, CURLUPART_URL);
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = Lower(host);
  if (h == "localhost" || h == "::1") return true;
  // The digits-and-dots test keeps out names that merely begin with "127.".
  return h.rfind("127.", 0) == 0 && std::all_of(h.begin(), h.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace corvane::http
