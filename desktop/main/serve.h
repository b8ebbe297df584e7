#pragma once
// `corvane --serve`: the embedded page over plain HTTP, on loopback only, for
// a browser on the same machine.
#include <string>
#include <string_view>

#include "shell/http/error.h"
#include "shell/page_tree.h"

namespace corvane::app {

struct ServeAddress {
  std::string bind_host;  // what the socket binds: "127.0.0.1", "::1"
  std::string name;       // as written for the address line: "localhost", "[::1]"
  int port = 0;
};

// Loopback addresses only: 127.x.x.x, [::1] or localhost, with a port.
Result<ServeAddress> ParseServeAddress(std::string_view text);

// Serves until the process ends. Prints "serving http://ADDRESS/" once the
// socket listens. Returns the exit status.
int ServePage(const shell::PageTree& tree, const ServeAddress& address);

}  // namespace corvane::app
