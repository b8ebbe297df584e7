#pragma once
// Just enough of an address parser to tell the page origin from the rest.
// It is strict on purpose: anything a browser might read differently does
// not parse, and callers treat that as foreign.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::shell {

struct Url {
  std::string scheme;  // lower case
  bool has_authority = false;
  std::string host;  // lower case; IPv6 keeps its brackets
  bool has_port = false;
  int port = 0;
  std::string rest;  // path, query and fragment as written
};

std::optional<Url> ParseUrl(std::string_view text);

// The page origin in the form the shell serves it: the private scheme with
// host "localhost", or "http" with the reserved loopback name; exact host,
// no port.
bool IsPageOrigin(const Url& url);
// Only the private-scheme form.
bool IsPrivatePageOrigin(const Url& url);

}  // namespace corvane::shell
