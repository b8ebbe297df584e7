#pragma once
// File names and addresses of releases on the download places.
#include <string>
#include <vector>

namespace corvane::release {

enum class Platform { kLinuxAmd64, kWindowsAmd64 };

#ifdef _WIN32
inline constexpr Platform kBuildPlatform = Platform::kWindowsAmd64;
#else
inline constexpr Platform kBuildPlatform = Platform::kLinuxAmd64;
#endif

struct PlatformNames {
  std::string target;  // "linux-amd64"
  std::string exe;     // installed name of the executable: "corvane"
};
PlatformNames NamesFor(Platform platform);

struct Bases {
  std::string primary;  // a release page, ends in "/releases"
  std::string mirror;   // a release page, ends in "/-/releases"
  std::string server;   // the client download server, path "/clients"
};

// Mirror first only when the local zone is exactly UTC+8.
std::vector<std::string> BaseOrder(const Bases& bases, long utc_offset_seconds);
// Seconds east of UTC of the local zone at this moment.
long LocalUtcOffset();

std::string ManifestName(const std::string& target);
std::string ArchiveName(const std::string& version, const std::string& target);
std::string ManifestAddress(const std::string& base, const std::string& server, const std::string& target);
std::string ArchiveAddress(const std::string& base, const std::string& server, const std::string& version,
                           const std::string& target);
// Where every manifest's "url" must point, whichever base served it.
std::string CanonicalArchiveAddress(const std::string& server, const std::string& version, const std::string& target);

}  // namespace corvane::release
