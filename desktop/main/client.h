#pragma once
// The Client record: the operations the page may call on the host.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "update/manager.h"

namespace corvane::app {

inline constexpr int kMinZoom = 80;
inline constexpr int kMaxZoom = 150;

// Argument decoding, one function per operation. Each takes the positional
// list the page passed.
Result<bool> DecodeSetDark(const nlohmann::json& args);
// The zoom factor to apply, or nothing when the percent is out of range.
Result<std::optional<double>> DecodeSetZoom(const nlohmann::json& args);
Result<std::string> DecodeUpdate(const nlohmann::json& args);
// One object with the string members "id", "title", "body" and "action"
// (a path of the page, handed back when the notification is activated).
Result<shell::Notification> DecodeNotify(const nlohmann::json& args);

// "SetDark", "SetZoom", "Update" and "Notify", to bind as the record "Client".
std::vector<shell::Binding> ClientBindings(shell::Shell& shell, update::Manager& manager);

}  // namespace corvane::app
