/*
 * Resolves a "light-dark(a, b)" colour to the half that fits the theme, working on the text alone
 * without checking that it is a colour.
 */
#include "shell/background.h"

namespace corvane::shell {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string PickBackground(std::string_view colour, Theme theme) {
  colour = Trim(colour);
  constexpr std::string_view kOpen = "light-dark(";
  if (!colour.starts_with(kOpen) || !colour.ends_with(')')) return std::string(colour);
  std::string_view inner = colour.substr(kOpen.size(), colour.size() - kOpen.size() - 1);
  auto comma = inner.find(',');
  // Without a comma both themes get the whole inner text. "light-dark(#fff, #111)" gives "#111"
  // under the dark theme.
  if (comma == std::string_view::npos) return std::string(Trim(inner));
  return std::string(Trim(theme == Theme::kDark ? inner.substr(comma + 1) : inner.substr(0, comma)));
}

}  // namespace corvane::shell
