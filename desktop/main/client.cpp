/*
 * Turns the page's calls into actions on the shell and the update manager. Each binding first
 * passes the raw argument list to its Decode function, which checks the count and the JSON type,
 * and returns that error to the caller before anything is touched. Only a decoded value reaches
 * the shell or the manager. Update answers with the manager's state as JSON, the others with null.
 */
#include "main/client.h"

#include <limits>

namespace corvane::app {

namespace {

// The result points into args, so it is valid only as long as the caller's list is.
Result<const nlohmann::json*> OnlyArgument(const nlohmann::json& args) {
  if (!args.is_array() || args.size() != 1) return Error::New("expected one argument");
  return &args[0];
}

}  // namespace

Result<bool> DecodeSetDark(const nlohmann::json& args) {
  auto arg = OnlyArgument(args);
  if (!arg) return arg.error();
  if (!(*arg)->is_boolean()) return Error::New("cannot decode argument 1 as a boolean");
  return (*arg)->get<bool>();
}

// Has three outcomes: an error for anything but an integer that fits an int, an empty optional for
// a percent outside kMinZoom to kMaxZoom, and otherwise the factor. So 125 gives 1.25, 200 gives
// nothing, and 125.5 is an error.
Result<std::optional<double>> DecodeSetZoom(const nlohmann::json& args) {
  auto arg = OnlyArgument(args);
  if (!arg) return arg.error();
  const nlohmann::json& v = **arg;
  long long percent = 0;
  if (v.is_number_integer()) {
    // is_number_integer holds for both signed and unsigned values. The unsigned ones are compared
    // before conversion, since a value above the long long range would turn negative and slip past
    // the upper limit.
    if (v.is_number_unsigned()) {
      auto u = v.get<unsigned long long>();
      if (u > static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
        return Error::New("cannot decode argument 1 as an integer");
      }
      percent = static_cast<long long>(u);
    } else {
      percent = v.get<long long>();
      if (percent < std::numeric_limits<int>::min() || percent > std::numeric_limits<int>::max()) {
        return Error::New("cannot decode argument 1 as an integer");
      }
    }
  } else {
    return Error::New("cannot decode argument 1 as an integer");
  }
  if (percent < kMinZoom || percent > kMaxZoom) return std::optional<double>();
  return std::optional<double>(static_cast<double>(percent) / 100.0);
}

Result<std::string> DecodeUpdate(const nlohmann::json& args) {
  auto arg = OnlyArgument(args);
  if (!arg) return arg.error();
  if (!(*arg)->is_string()) return Error::New("cannot decode argument 1 as a string");
  return (*arg)->get<std::string>();
}

Result<shell::Notification> DecodeNotify(const nlohmann::json& args) {
  auto arg = OnlyArgument(args);
  if (!arg) return arg.error();
  const nlohmann::json& v = **arg;
  if (!v.is_object()) return Error::New("cannot decode argument 1 as a notification");
  shell::Notification n;
  for (auto [key, out] : {std::pair{"id", &n.id}, {"title", &n.title}, {"body", &n.body}, {"action", &n.action}}) {
    auto it = v.find(key);
    // A missing member stays empty, but one that is present must be a string; even null is
    // refused.
    if (it == v.end()) continue;
    if (!it->is_string()) return Error::New(std::string("cannot decode member \"") + key + "\" as a string");
    *out = it->get<std::string>();
  }
  if (n.title.empty()) return Error::New("a notification needs a title");
  // Only a path of the page itself: the action never leads anywhere else.
  if (!n.action.empty() && (n.action.front() != '/' || n.action.starts_with("//") ||
                            n.action.find('\\') != std::string::npos)) {
    // "//host/x" would name another host, and browsers read a backslash in a web address as a
    // slash, so both forms are refused along with relative paths and full URLs.
    return Error::New("a notification action must be a path of the page");
  }
  return n;
}

// The lambdas hold references, so shell and manager must outlive the returned bindings.
std::vector<shell::Binding> ClientBindings(shell::Shell& shell, update::Manager& manager) {
  std::vector<shell::Binding> out;
  out.push_back({"SetDark", [&shell](const shell::CallContext&, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                   auto dark = DecodeSetDark(args);
                   if (!dark) return dark.error();
                   shell.SetTheme(*dark ? shell::Theme::kDark : shell::Theme::kLight);
                   return nlohmann::ordered_json(nullptr);
                 }});
  out.push_back({"SetZoom", [&shell](const shell::CallContext& ctx, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                   auto factor = DecodeSetZoom(args);
                   if (!factor) return factor.error();
                   // No page behind the call: nothing to zoom.
                   if (*factor && ctx.page.id != 0) shell.SetZoom(ctx.page, **factor);
                   return nlohmann::ordered_json(nullptr);
                 }});
  out.push_back({"Update", [&manager](const shell::CallContext&, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                   auto action = DecodeUpdate(args);
                   if (!action) return action.error();
                   // ToJson's text is parsed into ordered_json, which keeps the members in the
                   // order they were written.
                   return nlohmann::ordered_json::parse(update::ToJson(manager.Command(*action)));
                 }});
  out.push_back({"Notify", [&shell](const shell::CallContext& ctx, const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
                   auto n = DecodeNotify(args);
                   if (!n) return n.error();
                   // The argument was decoded first, so a malformed call fails even when no page
                   // is behind it.
                   if (ctx.page.id != 0) shell.Notify(ctx.page, std::move(*n));
                   return nlohmann::ordered_json(nullptr);
                 }});
  return out;
}

}  // namespace corvane::app
