#pragma once
// Which proxy a request takes: loopback goes direct; when any proxy variable
// is set the environment decides; otherwise the system settings do.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/http/url.h"

namespace corvane::http {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The desktop's own proxy settings (GNOME's org.gnome.system.proxy here).
struct SystemProxy {
  bool manual = false;
  std::string http;   // "host:port", empty when unset
  std::string https;
  std::vector<std::string> ignore_hosts;
};

EnvLookup ProcessEnv();
// Reads the desktop's settings; nullopt when there are none to read.
std::optional<SystemProxy> ReadSystemProxy();

// The proxy address for `url`, or "" for a direct connection.
std::string ChooseProxy(const Url& url, const EnvLookup& env, const std::optional<SystemProxy>& system);

// NO_PROXY-style match: "*", exact hosts, domain suffixes (".example.com" or
// "example.com"), optional ":port".
bool BypassesProxy(const Url& url, const std::string& no_proxy);

}  // namespace corvane::http
