/*
 * Answers request paths from files held in memory. Serve has TreePath split the raw path and
 * decode each segment once, and only a path that passes is looked up in the index. The index and
 * the response for a found file point into the caller's PageFile entries and their bytes, so those
 * must stay in place while the tree or such a response is in use.
 */
#include "shell/page_tree.h"

#include <array>
#include <utility>

namespace corvane::shell {

PageTree::PageTree(std::span<const PageFile> files) {
  index_.reserve(files.size());
  // emplace keeps the first entry when a path occurs twice.
  for (const PageFile& f : files) index_.emplace(f.path, &f);
}

const PageFile* PageTree::Find(std::string_view path) const {
  auto it = index_.find(path);
  return it == index_.end() ? nullptr : it->second;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One segment, percent-decoded; nothing when it is unsafe or unreadable.
std::optional<std::string> DecodeSegment(std::string_view seg) {
  std::string out;
  out.reserve(seg.size());
  for (std::size_t i = 0; i < seg.size(); ++i) {
    char c = seg[i];
    if (c == '%') {
      // Both digits must lie inside the segment: "%41" has size 3 and passes at i = 0, while "%4"
      // is refused.
      if (i + 2 >= seg.size()) return std::nullopt;
      int hi = HexValue(seg[i + 1]);
      int lo = HexValue(seg[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
      // An encoded separator would make a new segment after the checks.
      if (c == '/') return std::nullopt;
    }
    // Tests the decoded character, so "%5C" and "%00" are refused like the plain ones.
    if (c == '\\' || c == '\0') return std::nullopt;
    out.push_back(c);
  }
  // Compared after decoding, so "%2e%2e" is caught as well.
  if (out == "." || out == "..") return std::nullopt;
  return out;
}

std::string_view LastSegment(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasExtension(std::string_view path) { return LastSegment(path).find('.') != std::string_view::npos; }

// Keys must be lower case, as ContentTypeFor lowers the extension before comparing. Keep the
// stated size equal to the number of rows: a larger size leaves empty keys, which would match a
// name ending in a dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
    {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},
}};

constexpr unsigned char kNotFound[] = "not found\n";

}  // namespace

std::optional<std::string> TreePath(std::string_view raw) {
  if (raw.empty() || raw.front() != '/') return std::nullopt;
  std::string out;
  std::size_t pos = 1;
  while (pos <= raw.size()) {
    std::size_t end = raw.find('/', pos);
    if (end == std::string_view::npos) end = raw.size();
    // Splitting comes before decoding, so an escape cannot add a separator. "/a//b%20c/" gives
    // "a/b c".
    std::string_view seg = raw.substr(pos, end - pos);
    pos = end + 1;
    if (seg.empty()) continue;  // "//" collapses
    auto decoded = DecodeSegment(seg);
    if (!decoded) return std::nullopt;
    if (!out.empty()) out.push_back('/');
    out += *decoded;
  }
  return out;
}

std::string_view ContentTypeFor(std::string_view path) {
  std::string_view last = LastSegment(path);
  // The last dot counts: "app.js.map" is served as JSON.
  auto dot = last.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(last.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

// sizeof includes the closing NUL, so one is taken off to send 10 bytes.
PageResponse NotFound() { return {404, "text/plain; charset=utf-8", {kNotFound, sizeof kNotFound - 1}}; }

PageResponse Serve(const PageTree& tree, std::string_view raw_path) {
  const PageResponse not_found = NotFound();
  auto path = TreePath(raw_path);
  if (!path) return not_found;
  if (const PageFile* f = tree.Find(*path)) return {200, ContentTypeFor(f->path), {f->data, f->size}};
  // A missing "assets/app.js" ends here, so a script request is not answered with HTML;
  // "/settings" goes on to the index page.
  if (HasExtension(*path)) return not_found;
  if (const PageFile* index = tree.Find("index.html")) {
    return {200, "text/html; charset=utf-8", {index->data, index->size}};
  }
  return not_found;
}

}  // namespace corvane::shell
