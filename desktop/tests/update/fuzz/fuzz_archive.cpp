// libFuzzer target: release archive validation on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "shell/updater/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto entries = corvane::updater::ScanArchive(data, size);
  if (entries.ok()) {
    // Whatever passes names only clean relative paths.
    for (const auto& e : *entries) {
      if (corvane::updater::CleanEntryName(e.name) != e.name) __builtin_trap();
    }
  }
  return 0;
}
