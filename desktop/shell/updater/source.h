#pragma once
// What the updater needs of a place that offers releases.
#include <memory>
#include <string>

#include "shell/http/context.h"
#include "shell/http/reader.h"

namespace corvane::updater {

class Source {
 public:
  virtual ~Source() = default;
  // The release manifest as JSON with "version", "url", "signature",
  // "size", "notes" and "date".
  virtual Result<std::unique_ptr<Reader>> Manifest(const Context& ctx, bool prerelease) = 0;
  // The archive named by a manifest's "url".
  virtual Result<std::unique_ptr<Reader>> Open(const Context& ctx, const std::string& url) = 0;
};

}  // namespace corvane::updater
