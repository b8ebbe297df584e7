#include "main/navigation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace corvane::app {
namespace {

struct Case {
  std::string url;
  bool allow;
  bool open_clicked;  // opened in the browser when the user started it
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.url << '"'; }

// Test names from the case's text: its index, then letters and digits with
// runs of anything else as one "_" (gtest allows nothing more).
std::string CaseName(std::size_t index, const std::string& text) {
  std::string out = std::to_string(index);
  bool gap = true;
  for (unsigned char ch : text) {
    if (std::isalnum(ch)) {
      if (gap) out += '_';
      out += static_cast<char>(ch);
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

class NavigationPolicy : public testing::TestWithParam<Case> {};

TEST_P(NavigationPolicy, DecidesByOriginAndGesture) {
  const Case& c = GetParam();
  NavigationDecision clicked = DecideNavigation(c.url, true);
  NavigationDecision scripted = DecideNavigation(c.url, false);
  EXPECT_EQ(clicked.allow, c.allow);
  EXPECT_EQ(scripted.allow, c.allow);
  EXPECT_EQ(clicked.open_external, c.open_clicked);
  // Without a click nothing ever reaches the browser.
  EXPECT_FALSE(scripted.open_external);
  // Allowed navigations are never also handed out.
  if (c.allow) {
    EXPECT_FALSE(clicked.open_external);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationPolicy,
    testing::Values(
        // The page origin, in both spellings, any path: stays in the window.
        Case{"corvane://localhost/", true, false}, Case{"corvane://localhost/connect?x=1#login=t", true, false},
        Case{"corvane://localhost", true, false}, Case{"CORVANE://LOCALHOST/status", true, false},
        Case{"http://corvane.localhost/", true, false}, Case{"http://corvane.localhost/projects/prj_1", true, false},
        Case{"http://user@corvane.localhost/", true, false},
        // Same host with a port, other hosts on the scheme, https on the
        // loopback name: foreign.
        Case{"corvane://localhost:8080/", false, false}, Case{"corvane://evil/", false, false},
        Case{"corvane://localhost.evil/", false, false}, Case{"http://corvane.localhost:80/", false, true},
        Case{"http://corvane.localhost:5790/", false, true}, Case{"https://corvane.localhost/", false, true},
        Case{"http://corvane.localhost./", false, true}, Case{"http://corvane.localhost.evil.com/", false, true},
        Case{"http://corvane.localhost@evil.com/", false, true},
        // Plain loopback is not the page: it is somebody's server.
        Case{"http://localhost/", false, true}, Case{"http://127.0.0.1:5790/", false, true},
        Case{"http://[::1]/", false, true},
        // The web at large.
        Case{"https://example.com/docs", false, true}, Case{"HTTPS://Example.COM/", false, true},
        Case{"http://example.com:8080/a?b#c", false, true},
        // Other schemes are dropped without a word.
        Case{"mailto:ops@example.com", false, false}, Case{"file:///etc/passwd", false, false},
        Case{"javascript:alert(1)", false, false}, Case{"about:blank", false, false},
        Case{"data:text/html,hi", false, false}, Case{"ftp://example.com/", false, false},
        // Does not parse: prevented, nothing else.
        Case{"", false, false}, Case{"not a url", false, false}, Case{"//example.com/", false, false},
        Case{"https://", false, false}, Case{"http:example.com", false, false},
        Case{"https://exa mple.com/", false, false}, Case{"https://example.com:99999/", false, false},
        Case{"https://example.com:8x/", false, false}, Case{"http://[::1/", false, false},
        Case{"http://evil.com\\@corvane.localhost/", false, false},
        Case{"http://corvane.localhost\\@evil.com/", false, false}, Case{"http://corvane.local\thost/", false, false}),
    [](const auto& info) { return CaseName(info.index, info.param.url); });

}  // namespace
}  // namespace corvane::app
