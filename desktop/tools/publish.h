#pragma once
// Making a release: pack a folder, sign the archive's SHA-256 digest with
// Ed25519, write the update manifest beside it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/http/error.h"

namespace corvane::publish {

struct KeyPair {
  std::string public_key;  // standard base64 of 32 bytes (44 characters)
  std::string secret_key;  // standard base64 of the 64-byte signing key
};

KeyPair GenerateKeyPair();
// The secret file is created readable by its owner only.
Status WriteKeyPair(const KeyPair& keys, const std::filesystem::path& secret_file,
                    const std::filesystem::path& public_file);
Result<std::string> ReadSecretKey(const std::filesystem::path& secret_file);

// Packs the folder's content (its entries at the archive's top level) as a
// gzip-compressed tar, in name order, with the permission bits kept.
Status PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Standard base64 of the Ed25519 signature over the 32-byte SHA-256 digest.
Result<std::string> SignDigest(const std::string& data, const std::string& secret_key);
Result<std::string> SignFile(const std::filesystem::path& file, const std::string& secret_key);

struct ReleaseInfo {
  std::string version;
  std::string target;
  std::string server;  // the client download server's base address
  std::string notes;
  std::string date;    // RFC 3339
};

struct Published {
  std::filesystem::path archive, manifest;
  std::string url, signature;
  std::int64_t size = 0;
};

// Writes out_dir/corvane-<version>-<target>.tar.gz and
// out_dir/update-<target>.json.
Result<Published> Publish(const std::filesystem::path& folder, const std::filesystem::path& out_dir,
                          const std::string& secret_key, const ReleaseInfo& info);

}  // namespace corvane::publish
