/*
 * Joins strings into release file names and addresses, and chooses the order of the download
 * places. The server holds its files directly under its address, while any other base is laid out
 * as a release page.
 */
#include "release_source/names.h"

#include <ctime>

namespace corvane::release {

PlatformNames NamesFor(Platform platform) {
  switch (platform) {
    case Platform::kWindowsAmd64: return {"windows-amd64", "Corvane.exe"};
    case Platform::kLinuxAmd64: break;
  }
  return {"linux-amd64", "corvane"};
}

std::vector<std::string> BaseOrder(const Bases& b, long utc_offset_seconds) {
  if (utc_offset_seconds == 8 * 3600) return {b.mirror, b.primary, b.server};
  return {b.primary, b.mirror, b.server};
}

long LocalUtcOffset() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

std::string ManifestName(const std::string& target) { return "update-" + target + ".json"; }

std::string ArchiveName(const std::string& version, const std::string& target) {
  return "corvane-" + version + "-" + target + ".tar.gz";
}

std::string ManifestAddress(const std::string& base, const std::string& server, const std::string& target) {
  // Compared as exact text, so both must be spelled alike. A release page gives
  // BASE/latest/download/update-linux-amd64.json, the server BASE/update-linux-amd64.json.
  if (base == server) return base + "/" + ManifestName(target);
  return base + "/latest/download/" + ManifestName(target);
}

std::string ArchiveAddress(const std::string& base, const std::string& server, const std::string& version,
                           const std::string& target) {
  if (base == server) return base + "/" + ArchiveName(version, target);
  // The "v" is in the folder only: BASE/download/v0.1.19/corvane-0.1.19-linux-amd64.tar.gz.
  return base + "/download/v" + version + "/" + ArchiveName(version, target);
}

std::string CanonicalArchiveAddress(const std::string& server, const std::string& version, const std::string& target) {
  return server + "/" + ArchiveName(version, target);
}

}  // namespace corvane::release
