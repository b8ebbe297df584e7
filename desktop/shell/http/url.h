#pragma once
// Address parsing through libcurl's URL parser, so that what we check is
// what the transport will use.
#include <string>

#include "shell/http/error.h"

namespace corvane::http {

struct Url {
  std::string scheme;  // lower case
  std::string user;
  std::string password;
  std::string host;  // lower case; IPv6 without brackets
  int port = 0;      // the scheme's default when none is given
  std::string full;  // normalised address
};

Result<Url> ParseUrl(const std::string& address);
// `reference` resolved against `base`, as a browser follows a Location header.
Result<std::string> ResolveUrl(const std::string& base, const std::string& reference);

bool IsLoopbackHost(const std::string& host);

}  // namespace corvane::http
