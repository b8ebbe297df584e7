#pragma once
// The main window stays on the page origin; web links go to the browser.
#include <string_view>

namespace corvane::app {

struct NavigationDecision {
  bool allow = false;
  bool open_external = false;
  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// For a new-document navigation of the main frame to `url`; `user_started`
// says whether a click or key press started it.
NavigationDecision DecideNavigation(std::string_view url, bool user_started);

}  // namespace corvane::app
