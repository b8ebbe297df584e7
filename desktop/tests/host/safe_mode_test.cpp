/*
 * Checks that SafeModeUrl puts the safe-mode flag on the current page address, and goes to the
 * root page when that address is not on the page origin.
 */
#include "shell/safe_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::shell {
namespace {

TEST(SafeModeUrl, KeepsThePageAndReplacesAnEarlierFlag) {
  struct Case {
    std::string current;
    std::string want;
  };
  // Earlier flags go, with or without a value, and empty query parts vanish, so "?&&b=2" keeps
  // only "b=2". The new flag comes last in the query but before a fragment.
  const Case cases[] = {
      {"corvane://localhost/", "corvane://localhost/?safe-mode=unresponsive"},
      {"corvane://localhost/projects/prj_a?tab=widgets", "corvane://localhost/projects/prj_a?tab=widgets&safe-mode=unresponsive"},
      {"corvane://localhost/status#demo_sample", "corvane://localhost/status?safe-mode=unresponsive#demo_sample"},
      {"corvane://localhost/x?safe-mode=ended&a=1&safe-mode", "corvane://localhost/x?a=1&safe-mode=unresponsive"},
      {"corvane://localhost/x?&&b=2", "corvane://localhost/x?b=2&safe-mode=unresponsive"},
      // Off the page origin (or nothing at all): the page's root.
      {"https://example.com/a?b", "corvane://localhost/?safe-mode=unresponsive"},
      {"corvane://localhostx/a", "corvane://localhost/?safe-mode=unresponsive"},
      {"", "corvane://localhost/?safe-mode=unresponsive"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeModeUrl(c.current, kSafeModeUnresponsive), c.want) << c.current;
}

}  // namespace
}  // namespace corvane::shell
