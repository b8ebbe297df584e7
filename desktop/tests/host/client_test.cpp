/*
 * Tests the Client operations in two layers: first the argument decoders on parsed lists, then the
 * bound operations, from message text through the registry to a fake shell that records what it
 * was asked to do. ClientRecord joins the fake shell, a real update manager and the registry, and
 * its Call plays the page with the given number. Page 0 stands for a call without a page.
 */
#include "main/client.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/bridge.h"

namespace corvane::app {
namespace {

using nlohmann::json;
using shell::ResultText;

// There are three outcomes. A whole number in range gives its factor, so 110 becomes 1.1; a number
// such as 79 or 151 succeeds but carries no factor; a fraction, another type, a wrong argument
// count or a number too large for an int is an error.
TEST(SetZoomArguments, IntegersFrom80To150AreApplied) {
  struct Case {
    const char* args;
    bool ok;
    std::optional<double> factor;
  };
  // 4294967396 is 2^32 + 100: cut to 32 bits it would become 100 and pass as a valid zoom. In the
  // same way -4294967296 would become 0 and 18446744073709551615 would become -1, so these must be
  // refused before any narrowing.
  const Case table[] = {
      {"[80]", true, 0.8},    {"[150]", true, 1.5},   {"[110]", true, 1.1}, {"[100]", true, 1.0},
      {"[79]", true, {}},     {"[151]", true, {}},    {"[0]", true, {}},    {"[-120]", true, {}},
      {"[110.5]", false, {}}, {"[80.1]", false, {}},  {"[\"110\"]", false, {}}, {"[true]", false, {}},
      {"[null]", false, {}},  {"[]", false, {}},      {"[110,1]", false, {}},  {"[4294967396]", false, {}},
      {"[-4294967296]", false, {}}, {"[18446744073709551615]", false, {}},
  };
  for (const Case& c : table) {
    auto r = DecodeSetZoom(json::parse(c.args));
    ASSERT_EQ(bool(r), c.ok) << c.args;
    // A refused case has no value in r, so the checks below must not reach it.
    if (!c.ok) continue;
    ASSERT_EQ(r->has_value(), c.factor.has_value()) << c.args;
    if (c.factor) {
      // The first star opens the result, the second the optional inside it. The comparison allows
      // for rounding, since 1.1 has no exact binary form.
      EXPECT_DOUBLE_EQ(**r, *c.factor) << c.args;
    }
  }
}

TEST(SetDarkAndUpdateArguments, DecodeTheirOneArgument) {
  EXPECT_TRUE(*DecodeSetDark(json::parse("[true]")));
  EXPECT_FALSE(*DecodeSetDark(json::parse("[false]")));
  EXPECT_EQ(*DecodeUpdate(json::parse(R"(["check"])")), "check");
  EXPECT_EQ(*DecodeUpdate(json::parse(R"(["whatever"])")), "whatever");  // the manager decides
  // Only a JSON boolean will do, not the text "true", and a surplus argument is refused rather
  // than ignored.
  for (const char* bad : {"[]", "[1]", "[\"true\"]", "[null]", "[true,true]"}) {
    EXPECT_FALSE(DecodeSetDark(json::parse(bad))) << bad;
  }
  for (const char* bad : {"[]", "[1]", "[null]", "[[\"check\"]]", "[\"check\",\"x\"]"}) {
    EXPECT_FALSE(DecodeUpdate(json::parse(bad))) << bad;
  }
}

// Records what the operations ask of the shell.
class FakeShell : public shell::Shell {
 public:
  void SetPageRoot(const shell::PageTree&) override {}
  void Bind(std::string_view, std::vector<shell::Binding>) override {}
  void WhenReady(std::function<Status()>) override {}
  Status Run() override { return {}; }
  void Quit() override {}
  Result<shell::WindowAndPage> NewWindow(const shell::WindowOptions&) override { return Error::New("no windows"); }
  void OnWillNavigate(shell::Page, std::function<void(shell::WillNavigate&)>) override {}
  void SetZoom(shell::Page page, double factor) override { zooms.emplace_back(page, factor); }
  void SetTheme(shell::Theme theme) override { themes.push_back(theme); }
  void OpenExternal(std::string) override {}
  void Notify(shell::Page page, shell::Notification n) override { notes.emplace_back(page, std::move(n)); }

  // Kept in call order together with the page each request was for, so a test can check both the
  // target and that nothing else arrived.
  std::vector<std::pair<shell::Page, double>> zooms;
  std::vector<std::pair<shell::Page, shell::Notification>> notes;
  std::vector<shell::Theme> themes;
};

class ClientRecord : public testing::Test {
 protected:
  ClientRecord() { registry_.Bind("Client", ClientBindings(shell_, manager_)); }
  Result<nlohmann::ordered_json> Call(std::uint64_t page, const std::string& message) {
    return registry_.Dispatch(shell::CallContext{shell::Page{page}}, message);
  }
  // Declared ahead of registry_ and therefore destroyed after it, so the operations bound there do
  // not outlast the shell they call.
  FakeShell shell_;
  update::Manager manager_{[] {}};
  shell::Registry registry_;
};

TEST_F(ClientRecord, SetZoomReachesTheCallingPageOnly) {
  // Four calls, one zoom. 79 is out of range and page 0 has nothing to zoom, yet both answer null
  // just as the applied 110 does; only 110.5 is an error.
  EXPECT_EQ(ResultText(*Call(7, R"({"name":"Client.SetZoom","args":[110]})")), "null");
  EXPECT_EQ(ResultText(*Call(7, R"({"name":"Client.SetZoom","args":[79]})")), "null");
  EXPECT_EQ(ResultText(*Call(0, R"({"name":"Client.SetZoom","args":[120]})")), "null");  // no page: nothing
  EXPECT_FALSE(Call(7, R"({"name":"Client.SetZoom","args":[110.5]})"));
  ASSERT_EQ(shell_.zooms.size(), 1u);
  EXPECT_EQ(shell_.zooms[0].first, shell::Page{7});
  EXPECT_DOUBLE_EQ(shell_.zooms[0].second, 1.1);
}

TEST_F(ClientRecord, SetDarkPicksTheThemeSource) {
  ASSERT_TRUE(Call(1, R"({"name":"Client.SetDark","args":[true]})"));
  ASSERT_TRUE(Call(1, R"({"name":"Client.SetDark","args":[false]})"));
  // Refused while decoding, so it must leave no third entry in themes.
  EXPECT_FALSE(Call(1, R"({"name":"Client.SetDark","args":["dark"]})"));
  EXPECT_EQ(shell_.themes, (std::vector<shell::Theme>{shell::Theme::kDark, shell::Theme::kLight}));
}

TEST_F(ClientRecord, UpdateAnswersAllFiveMembersInOrder) {
  // Only actions that touch no network: the real manager would go looking for releases on "check".
  for (const char* action : {"status", "nonsense", ""}) {
    auto r = Call(1, std::string(R"({"name":"Client.Update","args":[")") + action + "\"]}");
    ASSERT_TRUE(r) << action;
    std::vector<std::string> keys;
    // An ordered_json is walked in insertion order, so keys shows the order in which the members
    // will be written out. Looking them up by name would not notice a change of order.
    for (auto& [k, v] : r->items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"phase", "version", "notes", "received", "total"})) << action;
    EXPECT_TRUE((*r)["received"].is_number_integer() && (*r)["total"].is_number_integer());
  }
  // A missing action is an error, whereas the unknown and the empty action above are answered with
  // the full record.
  EXPECT_FALSE(Call(1, R"({"name":"Client.Update","args":[]})"));
}

TEST_F(ClientRecord, NotifyHandsTheCallingPageItsNotification) {
  // The body holds text outside ASCII, which must come out of decoding byte for byte.
  const std::string ok = R"({"id":"alert:a1","title":"Corvane","body":"告警：磁盘偏高","action":"/projects/p1?tab=alerts"})";
  EXPECT_EQ(ResultText(*Call(3, R"({"name":"Client.Notify","args":[)" + ok + "]}")), "null");
  EXPECT_TRUE(Call(0, R"({"name":"Client.Notify","args":[)" + ok + "]}"));  // no page: nothing shown
  ASSERT_EQ(shell_.notes.size(), 1u);
  EXPECT_EQ(shell_.notes[0].first, shell::Page{3});
  EXPECT_EQ(shell_.notes[0].second.id, "alert:a1");
  EXPECT_EQ(shell_.notes[0].second.body, "告警：磁盘偏高");
  EXPECT_EQ(shell_.notes[0].second.action, "/projects/p1?tab=alerts");

  // Refused: anything but one object of strings, no title, an action that leaves the page.
  for (const char* args : {R"([])", R"(["Corvane"])", R"([{"title":"Corvane","body":3}])", R"([{"body":"x"}])",
                           R"([{"title":"Corvane","action":"https://example.com/"}])",
                           R"([{"title":"Corvane","action":"//example.com/"}])",
                           R"([{"title":"Corvane","action":"/\\example.com"}])"}) {
    // A leading slash is not enough to keep an action in the page: "//example.com/" names another
    // host, and browsers read the backslash in the last case as a slash, which makes it the same
    // form.
    EXPECT_FALSE(Call(3, std::string(R"({"name":"Client.Notify","args":)") + args + "}")) << args;
  }
  // Still only the note for page 3: a refused call must not show anything before it reports its
  // error.
  EXPECT_EQ(shell_.notes.size(), 1u);
}

}  // namespace
}  // namespace corvane::app
