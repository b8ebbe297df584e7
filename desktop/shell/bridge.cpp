/*
 * Decodes the JSON text of a page's call, finds the operation bound to its name and runs it,
 * turning every failure on the way into an error result. Bind fills the table that Dispatch
 * searches, and neither takes a lock, so binding has to be finished before calls arrive.
 */
#include "shell/bridge.h"

#include <exception>

#include "shell/url.h"

namespace corvane::shell {

Result<BridgeCall> DecodeCall(std::string_view message) {
  if (message.size() > kMaxCallBytes) return Error::New("call too large");
  nlohmann::json j = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return Error::New("malformed call");
  auto name = j.find("name");
  if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return Error::New("malformed call: no name");
  }
  // A call without "args" keeps this empty list, so operations can rely on getting an array.
  BridgeCall call{name->get<std::string>(), nlohmann::json::array()};
  if (auto args = j.find("args"); args != j.end()) {
    if (!args->is_array()) return Error::New("malformed call: args is not a list");
    call.args = std::move(*args);
  }
  return call;
}

bool MayCall(std::string_view page_uri) {
  auto url = ParseUrl(page_uri);
  return url && IsPrivatePageOrigin(*url);
}

void Registry::Bind(std::string_view record, std::vector<Binding> bindings) {
  // Record "Client" and binding "SetZoom" make the key "Client.SetZoom"; binding the same name
  // again replaces the earlier operation.
  for (Binding& b : bindings) ops_[std::string(record) + "." + b.name] = std::move(b.run);
}

bool Registry::Has(std::string_view name) const { return ops_.find(name) != ops_.end(); }

Result<nlohmann::ordered_json> Registry::Dispatch(const CallContext& ctx, std::string_view message) const {
  auto call = DecodeCall(message);
  if (!call) return call.error();
  auto op = ops_.find(call->name);
  if (op == ops_.end()) return Error::New("no such operation: " + call->name);
  // Dispatch runs on worker threads, where an exception that escaped would end the process.
  try {
    return op->second(ctx, call->args);
  } catch (const std::exception& e) {
    return Error::New(std::string("operation failed: ") + e.what());
  } catch (...) {
    return Error::New("operation failed");
  }
}

std::string ResultText(const nlohmann::ordered_json& result) {
  // The default error handler throws on invalid UTF-8; this one puts U+FFFD in its place.
  return result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace corvane::shell
