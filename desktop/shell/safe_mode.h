#pragma once
// Safe mode: after the page stopped answering or its engine process ended,
// the shell loads it again with "?safe-mode=<reason>". The page then holds
// every display-code frame behind a placeholder until the user resumes it.
#include <string>
#include <string_view>

namespace corvane::shell {

inline constexpr std::string_view kSafeModeParam = "safe-mode";
// Why the page came back; the page only looks at the parameter's presence.
inline constexpr std::string_view kSafeModeUnresponsive = "unresponsive";
inline constexpr std::string_view kSafeModeEnded = "ended";
inline constexpr std::string_view kSafeModeMemory = "memory";

// How long the page may go without answering before it is reloaded.
inline constexpr int kUnresponsiveLimitMs = 5000;

// `current` (the page's address) as a page-origin address in safe mode: the
// same path, query and fragment, an earlier safe-mode parameter replaced.
// Anything off the page origin becomes its root.
std::string SafeModeUrl(std::string_view current, std::string_view reason);

}  // namespace corvane::shell
