/*
 * Rebuilds the page's address with the safe-mode parameter last in the query, after cutting it
 * into path, query and fragment.
 */
#include "shell/safe_mode.h"

#include "shell/shell.h"

namespace corvane::shell {

std::string SafeModeUrl(std::string_view current, std::string_view reason) {
  // The slash makes the prefix test cover the whole host, so a longer name that begins the same
  // does not pass.
  const std::string origin = std::string(kPageOrigin) + "/";
  std::string_view rest = "/";
  if (current.substr(0, origin.size()) == origin) rest = current.substr(origin.size() - 1);
  std::string_view fragment;
  // Cut off first, because a fragment may itself contain '?'.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash);
    rest = rest.substr(0, hash);
  }
  std::string_view path = rest;
  std::string_view query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    path = rest.substr(0, q);
    query = rest.substr(q + 1);
  }
  std::string kept;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    std::string_view name = part.substr(0, part.find('='));
    if (part.empty() || name == kSafeModeParam) continue;
    kept.append(part).append("&");
  }
  std::string out = std::string(kPageOrigin);
  // Each kept part ends in "&": "/a?x=1&safe-mode=ended#top" with reason "memory" gives
  // "/a?x=1&safe-mode=memory#top".
  out.append(path).append("?").append(kept).append(kSafeModeParam).append("=").append(reason).append(fragment);
  return out;
}

}  // namespace corvane::shell
