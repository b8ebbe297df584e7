/*
 * Turns environment variables or desktop settings into one proxy address, where an empty string
 * means a direct connection. ChooseProxy gets both sources as arguments and reads neither itself;
 * ProcessEnv and ReadSystemProxy can supply them. Matches applies the same pattern rules to
 * NO_PROXY items and to the desktop's ignore list.
 */
#include "shell/http/proxy.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace corvane::http {
namespace {

// The bypass variables count too: with only NO_PROXY set, the environment decides, and a host it
// does not list goes direct instead of falling back to the desktop's settings.
const char* const kProxyVars[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                  "ALL_PROXY",  "all_proxy",  "NO_PROXY",    "no_proxy"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string First(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    // An empty value counts as unset, so the search goes on to the next name.
    if (auto v = env(n); v && !v->empty()) return *v;
  }
  return {};
}

// One bypass pattern against host and port.
bool Matches(std::string pattern, const Url& url) {
  pattern = Lower(Trim(pattern));
  if (pattern.empty()) return false;
  if (pattern == "*") return true;
  int port = 0;
  // "[::1]:8080", "host:8080"; a bare IPv6 address has more than one colon.
  if (pattern.front() == '[') {
    auto close = pattern.find(']');
    if (close == std::string::npos) return false;
    // In "[::1]:8080" the bracket closes at index 4, so the port is read from index 6 and the host
    // becomes the three characters "::1".
    if (close + 1 < pattern.size() && pattern[close + 1] == ':') port = std::atoi(pattern.c_str() + close + 2);
    pattern = pattern.substr(1, close - 1);
  } else if (std::count(pattern.begin(), pattern.end(), ':') == 1) {
    auto colon = pattern.find(':');
    port = std::atoi(pattern.c_str() + colon + 1);
    pattern.resize(colon);
  }
  // Port 0 stands for a pattern without a port, which fits any.
  if (port != 0 && port != url.port) return false;
  // "*.example.com" becomes ".example.com", which takes subdomains but not example.com itself.
  if (pattern.rfind("*.", 0) == 0) pattern.erase(0, 1);
  const std::string& host = url.host;
  if (pattern.front() == '.') {
    return host.size() > pattern.size() && host.compare(host.size() - pattern.size(), pattern.size(), pattern) == 0;
  }
  // A bare "example.com" takes the host itself and its subdomains; the dot check keeps
  // "badexample.com" out.
  if (host == pattern) return true;
  return host.size() > pattern.size() && host.compare(host.size() - pattern.size(), pattern.size(), pattern) == 0 &&
         host[host.size() - pattern.size() - 1] == '.';
}

}  // namespace

EnvLookup ProcessEnv() {
  return [](const std::string& name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
  };
}

bool BypassesProxy(const Url& url, const std::string& no_proxy) {
  std::stringstream ss(no_proxy);
  std::string item;
  while (std::getline(ss, item, ',')) {
    if (Matches(item, url)) return true;
  }
  return false;
}

std::string ChooseProxy(const Url& url, const EnvLookup& env, const std::optional<SystemProxy>& system) {
  if (IsLoopbackHost(url.host)) return "";
  bool env_decides = std::any_of(std::begin(kProxyVars), std::end(kProxyVars), [&](const char* n) {
    auto v = env(n);
    return v && !v->empty();
  });
  if (env_decides) {
    if (BypassesProxy(url, First(env, {"NO_PROXY", "no_proxy"}))) return "";
    if (url.scheme == "https") return First(env, {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"});
    if (url.scheme == "http") return First(env, {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
    return "";
  }
  if (!system || !system->manual) return "";
  for (const auto& ignore : system->ignore_hosts) {
    if (Matches(ignore, url)) return "";
  }
  const std::string& hostport = url.scheme == "https" ? system->https : system->http;
  // The settings hold only host and port, so the scheme is added here; values from the environment
  // are returned unchanged.
  return hostport.empty() ? "" : "http://" + hostport;
}

std::optional<SystemProxy> ReadSystemProxy() {
  GSettingsSchemaSource* src = g_settings_schema_source_get_default();
  if (!src) return std::nullopt;
  // g_settings_new aborts the process when the schema is not installed, so it is looked up first;
  // the reference is dropped at once because only its presence matters.
  GSettingsSchema* schema = g_settings_schema_source_lookup(src, "org.gnome.system.proxy", TRUE);
  if (!schema) return std::nullopt;
  g_settings_schema_unref(schema);

  SystemProxy out;
  GSettings* s = g_settings_new("org.gnome.system.proxy");
  gchar* mode = g_settings_get_string(s, "mode");
  out.manual = mode && std::string(mode) == "manual";
  g_free(mode);
  if (out.manual) {
    auto read = [&](const char* child) {
      GSettings* c = g_settings_get_child(s, child);
      gchar* host = g_settings_get_string(c, "host");
      int port = g_settings_get_int(c, "port");
      // A host without a positive port counts as unset.
      std::string v = host && *host && port > 0 ? std::string(host) + ":" + std::to_string(port) : "";
      g_free(host);
      g_object_unref(c);
      return v;
    };
    out.http = read("http");
    out.https = read("https");
    gchar** ignore = g_settings_get_strv(s, "ignore-hosts");
    for (gchar** p = ignore; p && *p; ++p) out.ignore_hosts.emplace_back(*p);
    g_strfreev(ignore);
  }
  g_object_unref(s);
  return out;
}

}  // namespace corvane::http
