#pragma once
// The page's read-only file tree and the rules for serving it, shared by the
// web view's page origin and `corvane --serve`.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::shell {

struct PageFile {
  std::string_view path;  // relative to the page root: "index.html", "assets/app.js"
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

class PageTree {
 public:
  PageTree() = default;
  explicit PageTree(std::span<const PageFile> files);
  const PageFile* Find(std::string_view path) const;
  std::size_t size() const { return index_.size(); }

 private:
  std::unordered_map<std::string_view, const PageFile*> index_;
};

struct PageResponse {
  int status = 404;
  std::string_view content_type;
  std::span<const unsigned char> body;
};

// The decoded path inside the tree ("" for the root), or nothing when the
// request path could step outside it or cannot be read: dot segments,
// backslashes, encoded slashes, NUL, broken escapes, no leading slash.
// `raw` is the path as it appears in the address, before any query.
std::optional<std::string> TreePath(std::string_view raw);

// The content type by the extension of `path`.
std::string_view ContentTypeFor(std::string_view path);

// A file by its path; an extension-less path that names no file answers
// with "index.html"; anything else is not found (404).
PageResponse Serve(const PageTree& tree, std::string_view raw_path);
PageResponse NotFound();

}  // namespace corvane::shell
