// libFuzzer target: the strict manifest check on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "release_source/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto m = corvane::release::CheckManifest(body, "https://download.example/clients", "linux-amd64", "");
  if (m.ok()) {
    // What is accepted must survive the clean copy and be accepted again.
    std::string copy = corvane::release::ManifestJson(*m);
    if (!corvane::release::CheckManifest(copy, "https://download.example/clients", "linux-amd64", m->version).ok()) {
      __builtin_trap();
    }
  }
  return 0;
}
