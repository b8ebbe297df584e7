// SHA-256 of a download as it arrives. OpenSSL's, for its use of the CPU's SHA
// instructions: hashing a large release the portable way took as long as fetching it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace corvane::updater {

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool ok() const { return ok_; }
  void Update(const void* data, std::size_t n);
  Digest Finish();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  bool ok_ = false;
};

}  // namespace corvane::updater
