/*
 * Tests how a message from the page is decoded, admitted by the page's address, dispatched to a
 * bound operation and turned into result text. DecodeCall, MayCall and ResultText are tried on
 * their own. RegistryTest sends whole messages through Dispatch and checks that decoding errors,
 * returned errors and thrown values all come back as error results.
 */
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace corvane::shell {
namespace {

TEST(DecodeCall, ReadsNameAndPositionalArguments) {
  auto call = DecodeCall(R"({"name":"Client.SetZoom","args":[110,"x",null,{"a":[1]}]})");
  ASSERT_TRUE(call) << call.error().Message();
  EXPECT_EQ(call->name, "Client.SetZoom");
  EXPECT_EQ(call->args, nlohmann::json::parse(R"([110,"x",null,{"a":[1]}])"));

  // Without "args" the decoded arguments must be an empty array, not null, so an operation can
  // treat them as a list either way.
  auto bare = DecodeCall(R"({"name":"Client.Update"})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->args.is_array() && bare->args.empty());
}

TEST(DecodeCall, RejectsMalformedMessages) {
  // Well-formed apart from its length: the string alone has kMaxCallBytes characters, and the JSON
  // around it takes the message past that size. Only a size check can refuse it.
  const std::string too_large = R"({"name":"Client.Update","args":[")" + std::string(kMaxCallBytes, 'x') + R"("]})";
  // Balanced brackets, 100,000 levels deep. A decoder that recursed once per level could exhaust
  // the stack and end the test program instead of returning an error.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (const std::string& m : {std::string(""), std::string("null"), std::string("[]"), std::string("\"Client.Update\""),
                               std::string("{"), std::string(R"({"name":"Client.Update"} trailing)"),
                               std::string(R"({"args":[]})"), std::string(R"({"name":5,"args":[]})"),
                               std::string(R"({"name":"","args":[]})"), std::string(R"({"name":"Client.Update","args":{}})"),
                               std::string(R"({"name":"Client.Update","args":"check"})"), std::string("\xff\xfe"),
                               too_large, deep}) {
    // Two of the messages are very long, so a failure prints only the first 80 characters.
    EXPECT_FALSE(DecodeCall(m)) << m.substr(0, 80);
  }
}

// Path and fragment make no difference, but scheme, host and the absence of a port do. The rule is
// narrower than IsPageOrigin, which also accepts the http loopback form.
TEST(MayCall, OnlyThePrivatePageOrigin) {
  const std::pair<const char*, bool> table[] = {
      {"corvane://localhost/", true},
      {"corvane://localhost/connect#login=abc", true},
      {"corvane://localhost:1/", false},
      {"corvane://evil/", false},
      // Served by other backends only; here it would be some server's page.
      {"http://corvane.localhost/", false},
      {"https://example.com/", false},
      {"http://localhost/", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"data:text/html,x", false},
      {"", false},
  };
  for (auto [uri, ok] : table) EXPECT_EQ(MayCall(uri), ok) << uri;
}

// Binds four small operations afresh for each test. Echo captures the fixture and stores the
// calling page in seen_page_, so a test can look at it once Dispatch has returned.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    registry_.Bind("Client", {{"Echo",
                               [this](const CallContext& ctx, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                                 seen_page_ = ctx.page;
                                 return nlohmann::ordered_json(args);
                               }},
                              {"Fail", [](const CallContext&, const nlohmann::json&) -> Result<nlohmann::ordered_json> {
                                 return Error::New("cannot decode argument 1");
                               }},
                              {"Throw", [](const CallContext&, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                                 // An operation that misreads its input must not take the host down.
                                 return nlohmann::ordered_json(args.at(3).get<int>());
                               }},
                              {"Panic", [](const CallContext&, const nlohmann::json&) -> Result<nlohmann::ordered_json> {
                                 // An int is no std::exception, so a handler for that type alone
                                 // would let it through; Dispatch has to catch everything.
                                 throw 42;
                               }}});
  }
  Registry registry_;
  Page seen_page_;
};

TEST_F(RegistryTest, RunsTheNamedOperationWithTheCallingPage) {
  auto r = registry_.Dispatch(CallContext{Page{7}}, R"({"name":"Client.Echo","args":[1,true]})");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(ResultText(*r), "[1,true]");
  EXPECT_EQ(seen_page_, Page{7});
}

TEST_F(RegistryTest, ErrorsComeBackAsValues) {
  // Lookup needs the full name: "Echo" lacks its group and "Other.Echo" names one that was never
  // bound, and the error repeats the name as sent. Client.Fail shows that an operation's own error
  // text passes through unchanged.
  const std::pair<const char*, const char*> table[] = {
      {R"({"name":"Client.Nope","args":[]})", "no such operation: Client.Nope"},
      {R"({"name":"Echo","args":[]})", "no such operation: Echo"},
      {R"({"name":"Other.Echo","args":[]})", "no such operation: Other.Echo"},
      {R"({"name":"Client.Fail","args":[]})", "cannot decode argument 1"},
      {R"({"name":"Client.Echo","args":5})", "malformed call: args is not a list"},
      {"not json", "malformed call"},
  };
  for (auto [message, error] : table) {
    auto r = registry_.Dispatch(CallContext{Page{1}}, message);
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error().Message(), error);
  }
  // Throw reads index 3: the empty list makes at(3) throw for the range, while "x" is found there
  // but cannot be read as an int. Only the start of the error text is compared, which keeps the
  // test independent of the library's wording.
  for (const char* m : {R"({"name":"Client.Throw","args":[]})", R"({"name":"Client.Throw","args":[0,0,0,"x"]})",
                        R"({"name":"Client.Panic","args":[]})"}) {
    auto r = registry_.Dispatch(CallContext{Page{1}}, m);
    ASSERT_FALSE(r) << m;
    EXPECT_TRUE(r.error().Message().starts_with("operation failed")) << r.error().Message();
  }
}

TEST(ResultText, KeepsMemberOrderAndRepairsBadText) {
  nlohmann::ordered_json j;
  j["phase"] = "";
  // Put in before "total" on purpose for the check: a plain nlohmann::json sorts its keys and
  // would give phase, total, version.
  j["version"] = "0.2.0";
  j["total"] = 3;
  EXPECT_EQ(ResultText(j), R"({"phase":"","version":"0.2.0","total":3})");
  EXPECT_EQ(ResultText(nlohmann::ordered_json(nullptr)), "null");
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it with its default error
  // handler, so ResultText must not use that default.
  EXPECT_NO_THROW(ResultText(nlohmann::ordered_json("\xff")));
}

}  // namespace
}  // namespace corvane::shell
