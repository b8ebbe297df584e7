/*
 * Turns remembered window geometry into JSON text and back, and keeps that text in a file.
 * ParseWindowState and UpdateWindowState work on text alone; LoadWindowState and SaveWindowState
 * put file access around them. An empty path stands for an unknown configuration folder: loading
 * then gives nothing and saving gives an error.
 */
#include "shell/window_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace corvane::shell {

namespace {

constexpr int kMaxExtent = 100000;

std::optional<int> IntMember(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  // A number written with a fraction, such as 800.0, is not an integer to nlohmann and counts as
  // missing.
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<long long>();
  // Bounds v on both sides, so the cast to int cannot change it.
  if (v < -kMaxExtent || v > kMaxExtent) return std::nullopt;
  return static_cast<int>(v);
}

nlohmann::json ParseObject(std::string_view text) {
  // The false turns exceptions off: empty or broken text gives a discarded value, which is no
  // object and is replaced by an empty one. The first save, with no file yet, relies on this.
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

}  // namespace

std::optional<WindowState> ParseWindowState(std::string_view file_text, std::string_view key) {
  auto root = ParseObject(file_text);
  auto entry = root.find(std::string(key));
  if (entry == root.end() || !entry->is_object()) return std::nullopt;
  auto w = IntMember(*entry, "width");
  auto h = IntMember(*entry, "height");
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  WindowState s;
  s.width = *w;
  s.height = *h;
  auto x = IntMember(*entry, "x");
  auto y = IntMember(*entry, "y");
  // A position needs both coordinates; if one is unusable the size is still returned. Negative
  // values are accepted here, unlike for the size.
  if (x && y) {
    s.has_position = true;
    s.x = *x;
    s.y = *y;
  }
  if (auto m = entry->find("maximized"); m != entry->end() && m->is_boolean()) s.maximized = m->get<bool>();
  return s;
}

std::string UpdateWindowState(std::string_view file_text, std::string_view key, const WindowState& state) {
  auto root = ParseObject(file_text);
  nlohmann::json entry = {{"width", state.width}, {"height", state.height}, {"maximized", state.maximized}};
  if (state.has_position) {
    entry["x"] = state.x;
    entry["y"] = state.y;
  }
  root[std::string(key)] = std::move(entry);
  return root.dump(2) + "\n";
}

std::string WindowStatePath() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return (base / "corvane" / "window-state.json").string();
}

std::optional<WindowState> LoadWindowState(const std::string& path, std::string_view key) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseWindowState(text.str(), key);
}

Status SaveWindowState(const std::string& path, std::string_view key, const WindowState& state) {
  if (path.empty()) return Error::New("no configuration folder");
  std::filesystem::path file(path);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error::New("cannot create " + file.parent_path().string() + ": " + ec.message());
  std::string existing;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    existing = text.str();
  }
  // In the same folder as the target, so the rename stays on one filesystem. The process id keeps
  // two running programs from writing to the same temporary file.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << UpdateWindowState(existing, key, state);
    // Pushes the buffered bytes out before the stream is tested. Without it a full disk might show
    // only when the stream closes, where the error would go unseen and a short file would be
    // renamed into place.
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      return Error::New("cannot write " + tmp);
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return Error::New("cannot replace " + path);
  }
  return {};
}

}  // namespace corvane::shell
