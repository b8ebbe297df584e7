/*
 * Serves the page tree over HTTP on a loopback address. ParseServeAddress splits and checks the
 * text and yields two hosts, one to bind and one to show in the URL. ServePage takes that result,
 * sets up the handlers, binds, prints the address with the real port and then blocks while
 * listening. It does not check the host again, so an address should come from ParseServeAddress.
 */
#include "main/serve.h"

#include <algorithm>
#include <cstdio>

#include <httplib.h>

namespace corvane::app {

namespace {

std::optional<int> Number(std::string_view s, int max) {
  // Five digits at most keep v within 99999, so the sum cannot overflow before it is compared with
  // max.
  if (s.empty() || s.size() > 5) return std::nullopt;
  if (s.size() > 1 && s.front() == '0') return std::nullopt;  // no octal look-alikes
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

bool IsLoopbackV4(std::string_view host) {
  int parts = 0;
  while (true) {
    auto dot = host.find('.');
    auto n = Number(host.substr(0, dot), 255);
    if (!n || (parts == 0 && *n != 127)) return false;
    ++parts;
    // Must come before remove_prefix: npos + 1 wraps to 0, so the last part would be read again
    // without end.
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

}  // namespace

Result<ServeAddress> ParseServeAddress(std::string_view text) {
  auto refuse = [&] {
    return Error::New("--serve listens on loopback only (127.x.x.x, [::1] or localhost), not \"" +
                      std::string(text) + "\"");
  };
  // The last colon is the separator, so "[::1]:5790" splits into "[::1]" and "5790".
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return Error::New("--serve needs ADDRESS:PORT, such as 127.0.0.1:5790");
  std::string_view host = text.substr(0, colon);
  auto port = Number(text.substr(colon + 1), 65535);
  if (!port && text.substr(colon + 1) != "0") return Error::New("--serve: bad port in \"" + std::string(text) + "\"");
  ServeAddress out;
  out.port = port.value_or(0);
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost") {
    // Binding the literal address avoids a name lookup, whose answer could differ; name keeps what
    // the user typed for the printed URL.
    out.bind_host = "127.0.0.1";
    out.name = "localhost";
  } else if (lower == "[::1]") {
    // The brackets belong to the URL form only; the socket takes the bare address.
    out.bind_host = "::1";
    out.name = "[::1]";
  } else if (IsLoopbackV4(lower)) {
    out.bind_host = lower;
    out.name = lower;
  } else {
    return refuse();
  }
  return out;
}

int ServePage(const shell::PageTree& tree, const ServeAddress& address) {
  httplib::Server server;
  // Each keep-alive connection holds a worker; browsers open six at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(10);
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("method not allowed\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  // httplib sends HEAD requests through the GET handlers too. The tree is held by reference and
  // must stay alive until listening ends.
  server.Get(".*", [&tree](const httplib::Request& req, httplib::Response& res) {
    // Uses the raw request target rather than httplib's decoded path, and cuts off the query
    // before the lookup.
    std::string_view target = req.target;
    target = target.substr(0, target.find_first_of("?#"));
    shell::PageResponse page = shell::Serve(tree, target);
    res.status = page.status;
    res.set_header("X-Content-Type-Options", "nosniff");
    // The provider runs after this handler has returned and page is gone, so the bytes must belong
    // to something that lives longer than page.
    const unsigned char* data = page.body.data();
    const std::size_t size = page.body.size();
    res.set_content_provider(size, std::string(page.content_type),
                             [data, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Sends at most 65536 bytes a call, and httplib calls again with
                               // the next offset: a body of 150000 bytes goes out as 65536, 65536
                               // and 18928.
                               std::size_t n = std::min(length, std::min<std::size_t>(size - offset, 1 << 16));
                               sink.write(reinterpret_cast<const char*>(data + offset), n);
                               return true;
                             });
  });

  int port = address.port;
  // Port 0 lets the system choose a free port, which is why the line printed below uses port and
  // not address.port.
  if (port == 0) {
    port = server.bind_to_any_port(address.bind_host);
  } else if (!server.bind_to_port(address.bind_host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "corvane: cannot listen on %s:%d\n", address.name.c_str(), address.port);
    return 1;
  }
  std::printf("serving http://%s:%d/\n", address.name.c_str(), port);
  // listen_after_bind blocks, so a program reading the address through a pipe needs the line
  // flushed first.
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace corvane::app
