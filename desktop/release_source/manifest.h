#pragma once
// The strict check of a published update manifest.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/http/error.h"

namespace corvane::release {

inline constexpr std::size_t kMaxManifestBytes = 65536;
inline constexpr std::int64_t kMaxArchiveBytes = 134217728;

struct Manifest {
  std::string version, url, signature, notes, date;
  std::int64_t size = 0;
};

// Compiles the version pattern ahead of the first check.
void PrepareVersionPattern();
// ^[0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3}$
bool IsReleaseVersion(const std::string& version);

// Accepts `body` only when every rule holds: at most 64 KiB, a JSON object
// (members matched without regard to case), a release version, a size
// within 1..128 MiB, "url" equal to the canonical archive address, a
// signature of exactly 64 bytes in standard base64, and the required version
// when one is given.
Result<Manifest> CheckManifest(std::string_view body, const std::string& server, const std::string& target,
                               const std::string& required_version);

// The clean copy handed to the updater: exactly version, url, signature,
// notes, date and size.
std::string ManifestJson(const Manifest& m);

}  // namespace corvane::release
