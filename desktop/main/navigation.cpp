/*
 * Sorts a navigation into one of three outcomes: stay in the window, open outside, or drop.
 */
#include "main/navigation.h"

#include "shell/url.h"

namespace corvane::app {

NavigationDecision DecideNavigation(std::string_view url, bool user_started) {
  auto parsed = shell::ParseUrl(url);
  if (parsed && shell::IsPageOrigin(*parsed)) return {true, false};
  // Without a click or key press nothing opens outside, so a page script cannot launch the browser
  // by itself.
  if (!parsed || !user_started) return {false, false};
  const bool web = parsed->scheme == "https" || parsed->scheme == "http";
  return {false, web};
}

}  // namespace corvane::app
