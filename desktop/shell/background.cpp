#include "shell/background.h"

namespace corvane::shell {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string PickBackground(std::string_view spec, Theme theme) {
  spec = Trim(spec);
  constexpr std::string_view kOpen = "light-dark(";
  if (!spec.starts_with(kOpen) || !spec.ends_with(')')) return std::string(spec);
  std::string_view inner = spec.substr(kOpen.size(), spec.size() - kOpen.size() - 1);
  auto comma = inner.find(',');
  if (comma == std::string_view::npos) return std::string(Trim(inner));
  return std::string(Trim(theme == Theme::kDark ? inner.substr(comma + 1) : inner.substr(0, comma)));
}

}  // namespace corvane::shell
