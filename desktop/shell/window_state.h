#pragma once
// A window's remembered position, size and maximised state, kept in one
// small JSON file under the user's configuration folder, one entry per key.
#include <optional>
#include <string>
#include <string_view>

#include "shell/http/error.h"

namespace corvane::shell {

struct WindowState {
  bool has_position = false;
  int x = 0;
  int y = 0;
  int width = 0;   // the size when not maximised
  int height = 0;
  bool maximized = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The entry under `key`, or nothing when the text, the entry or its size
// cannot be used.
std::optional<WindowState> ParseWindowState(std::string_view file_text, std::string_view key);
// `file_text` with the entry under `key` replaced; other entries are kept.
std::string UpdateWindowState(std::string_view file_text, std::string_view key, const WindowState& state);

// "$XDG_CONFIG_HOME/corvane/window-state.json", or under ~/.config when
// XDG_CONFIG_HOME is unset or not absolute. Empty when neither is known.
std::string WindowStatePath();

std::optional<WindowState> LoadWindowState(const std::string& path, std::string_view key);
// Written to a temporary file first and renamed, so a crash never leaves
// half a file behind.
Status SaveWindowState(const std::string& path, std::string_view key, const WindowState& state);

}  // namespace corvane::shell
