/*
 * Wraps OpenSSL's streaming SHA-256 so that the first failure sticks in ok_ and later updates do
 * nothing; callers must check ok() after Finish.
 */
#include "shell/updater/digest.h"

#include <openssl/evp.h>

namespace corvane::updater {

struct Sha256::Ctx {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {
  ok_ = ctx_->md && EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) == 1;
}

// Defined here because unique_ptr needs the complete Ctx to delete it.
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t n) {
  if (ok_ && n > 0) ok_ = EVP_DigestUpdate(ctx_->md, data, n) == 1;
}

Sha256::Digest Sha256::Finish() {
  Digest out{};
  unsigned int len = 0;
  if (!ok_ || EVP_DigestFinal_ex(ctx_->md, out.data(), &len) != 1 || len != out.size()) {
    ok_ = false;
    out.fill(0);
  }
  return out;
}

}  // namespace corvane::updater
