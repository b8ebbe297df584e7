/*
 * Ranks two version strings by cutting each into dot-separated fields and comparing them pair by
 * pair. Parse separates the main fields from the pre-release ones, CompareField settles one pair,
 * and CompareVersions goes through the main fields before it looks at the pre-release. The fields
 * are views into the caller's text, so a Parsed must not outlive the strings it was made from.
 */
#include "shell/updater/version.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace corvane::updater {
namespace {

struct Parsed {
  std::vector<std::string_view> main, pre;
  bool has_pre = false;
};

std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

Parsed Parse(std::string_view v) {
  if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.remove_prefix(1);
  // The build suffix has to go before the dash search: in "1.0+a-b" the dash would otherwise start
  // a pre-release.
  if (auto plus = v.find('+'); plus != std::string_view::npos) v = v.substr(0, plus);
  Parsed p;
  if (auto dash = v.find('-'); dash != std::string_view::npos) {
    p.has_pre = true;
    p.pre = Split(v.substr(dash + 1));
    v = v.substr(0, dash);
  }
  p.main = Split(v);
  return p;
}

bool IsNumber(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int CompareField(std::string_view a, std::string_view b) {
  bool na = IsNumber(a), nb = IsNumber(b);
  if (na && nb) {
    while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
    while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
    // With leading zeros gone the longer number is the larger, so "10" beats "9" on length alone.
    // No conversion to an integer takes place, so long digit runs cannot overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (na != nb) return na ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  Parsed pa = Parse(a), pb = Parse(b);
  std::size_t n = std::max(pa.main.size(), pb.main.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view fa = i < pa.main.size() ? pa.main[i] : "0";
    std::string_view fb = i < pb.main.size() ? pb.main[i] : "0";
    if (int c = CompareField(fa, fb)) return c;
  }
  if (pa.has_pre != pb.has_pre) return pa.has_pre ? -1 : 1;
  std::size_t m = std::min(pa.pre.size(), pb.pre.size());
  for (std::size_t i = 0; i < m; ++i) {
    if (int c = CompareField(pa.pre[i], pb.pre[i])) return c;
  }
  // The shared fields tied, so the shorter list ranks lower: "1.0-rc" comes before "1.0-rc.1".
  if (pa.pre.size() != pb.pre.size()) return pa.pre.size() < pb.pre.size() ? -1 : 1;
  return 0;
}

}  // namespace corvane::updater
