#pragma once
// The page-to-host bridge, apart from how a backend carries its messages:
// a call arrives as the JSON text {"name": "Client.SetZoom", "args": [...]}
// and settles with a JSON result or an error message.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace corvane::shell {

inline constexpr std::size_t kMaxCallBytes = 1 << 20;

struct BridgeCall {
  std::string name;
  nlohmann::json args;  // always an array
};

Result<BridgeCall> DecodeCall(std::string_view message);

// Whether a page whose main frame shows `page_uri` may call the host.
bool MayCall(std::string_view page_uri);

class Registry {
 public:
  void Bind(std::string_view record, std::vector<Binding> bindings);
  bool Has(std::string_view name) const;
  // Runs the named operation; unknown names, bad messages and operations
  // that throw all come back as errors.
  Result<nlohmann::ordered_json> Dispatch(const CallContext& ctx, std::string_view message) const;

 private:
  std::map<std::string, Operation, std::less<>> ops_;
};

// The result as JSON text; strings that are not valid UTF-8 are repaired
// rather than failing the call.
std::string ResultText(const nlohmann::ordered_json& result);

}  // namespace corvane::shell
