/*
 * Splits an address into scheme, host, port and rest, then decides from those parts whether it is
 * the page origin. ParseUrl gives up at the first malformed or ambiguous piece, and the origin
 * checks compare the lowered scheme and host exactly. An address without "//" parses only for
 * schemes other than http and https; it leaves has_authority false, which both origin checks
 * refuse.
 */
#include "shell/url.h"

#include "shell/shell.h"

namespace corvane::shell {

namespace {

// Plain ASCII ranges, so the answer does not depend on the C locale as std::isalpha's can.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Url> ParseUrl(std::string_view text) {
  for (char c : text) {
    // Browsers drop tabs and newlines and trim spaces before parsing.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  }
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0])) return std::nullopt;
  Url url;
  for (char c : text.substr(0, colon)) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme.push_back(Lower(c));
  }
  std::string_view after = text.substr(colon + 1);
  const bool web = url.scheme == "http" || url.scheme == "https";
  if (!after.starts_with("//")) {
    if (web) return std::nullopt;  // "http:host" means different things to different parsers
    url.rest = std::string(after);
    return url;
  }
  after.remove_prefix(2);
  auto end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  url.rest = end == std::string_view::npos ? "" : std::string(after.substr(end));
  // A backslash ends the authority for some parsers and not for others.
  if (authority.find('\\') != std::string_view::npos) return std::nullopt;
  url.has_authority = true;
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  bool port_given = false;
  // An IPv6 host has colons of its own, so its port is looked for only after the closing bracket.
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail.front() != ':') return std::nullopt;
      port = tail.substr(1);
      port_given = true;
    }
  } else if (auto c = authority.find(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
    port_given = true;
  }
  if (port_given && !port.empty()) {
    // Five digits keep value at 99999 or less, so the int cannot overflow before the range check.
    if (port.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : port) {
      if (!IsDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return std::nullopt;
    url.has_port = true;
    url.port = value;
  }
  for (char c : host) url.host.push_back(Lower(c));
  if (web && url.host.empty()) return std::nullopt;
  return url;
}

bool IsPrivatePageOrigin(const Url& url) {
  return url.has_authority && !url.has_port && url.scheme == kPageScheme && url.host == kPageHost;
}

bool IsPageOrigin(const Url& url) {
  if (IsPrivatePageOrigin(url)) return true;
  // has_port is set even for the scheme's default, so an address with ":80" written out is
  // refused.
  return url.has_authority && !url.has_port && url.scheme == "http" && url.host == kLoopbackPageHost;
}

}  // namespace corvane::shell
