#pragma once
// The release source: finds an acceptable update manifest on one of three
// download places and later opens the matching archive from the same place.
// A source serves one check and the download after it; it is not shared
// between threads.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "release_source/manifest.h"
#include "release_source/names.h"
#include "shell/http/client.h"
#include "shell/updater/source.h"

namespace corvane::release {

inline const Error kInterrupted = Error::New("interrupted release download");
inline const Error kNoManifest = Error::New("no client update manifest available");
inline const Error kUnexpectedArchive = Error::New("unexpected archive");
inline const Error kInvalidRedirect = Error::New("invalid release redirect");

struct SourceOptions {
  Bases bases;
  std::string target = NamesFor(kBuildPlatform).target;
  // Transport settings (CA file, environment); the limits below override it.
  http::Options http;
  std::chrono::milliseconds attempt_limit{7000};
  std::chrono::milliseconds header_limit{8000};
  std::chrono::milliseconds request_limit{300000};
  int max_redirects = 5;
  // Seconds east of UTC; empty: the local zone when the source is made.
  std::optional<long> utc_offset;
};

class Source final : public updater::Source {
 public:
  explicit Source(SourceOptions options);

  Result<std::unique_ptr<Reader>> Manifest(const Context& ctx, bool prerelease) override;
  Result<std::unique_ptr<Reader>> Open(const Context& ctx, const std::string& address) override;

  std::string Archive(const std::string& version) const { return ArchiveName(version, opt_.target); }
  // The one fetch: GET with identity encoding; only 200 without an HTML type.
  Result<std::unique_ptr<http::Response>> Get(const Context& ctx, const std::string& address) const;

  // From now on only a manifest of exactly this version is accepted.
  void RequireVersion(std::string version) { required_ = std::move(version); }
  bool HasBases() const { return !bases_.empty(); }
  const std::vector<std::string>& bases() const { return bases_; }
  const std::string& selected() const { return selected_; }
  const std::string& version() const { return version_; }
  std::int64_t size() const { return size_; }

 private:
  SourceOptions opt_;
  http::Client client_;
  std::vector<std::string> bases_;
  std::string selected_, version_, required_;
  std::int64_t size_ = 0;
};

}  // namespace corvane::release
