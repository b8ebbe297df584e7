#pragma once
// Release archives: a gzip-compressed tar holding only regular files,
// folders and symbolic links that stay inside the tree.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/http/error.h"

namespace corvane::updater {

inline constexpr std::uint64_t kMaxUnpackedBytes = 8ull << 30;

struct ArchiveEntry {
  enum class Kind { kFile, kDir, kLink };
  std::string name;  // cleaned, relative, never "." or empty
  Kind kind = Kind::kFile;
  std::string link;  // target of a link
  unsigned mode = 0;  // permission bits only
  std::int64_t size = 0;
};

// The clean relative form of an entry name, or nothing when the name is
// absolute, leaves the tree, or names the tree itself.
std::optional<std::string> CleanEntryName(std::string_view name);

// Every link resolved inside the tree of `entries`, following other links.
Status CheckLinks(const std::vector<ArchiveEntry>& entries);

// Reads the headers only and applies every rule; nothing is written.
Result<std::vector<ArchiveEntry>> ScanArchive(const std::filesystem::path& file);
Result<std::vector<ArchiveEntry>> ScanArchive(const void* data, std::size_t size);

// Unpacks a scanned archive into `dest` (an empty folder).
Status ExtractArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& plan,
                      const std::filesystem::path& dest);

}  // namespace corvane::updater
