/*
 * Turns a folder into a signed release. Publish drives the work in a fixed order: it checks the
 * version, packs the folder into a compressed tar, signs the finished file, measures it, and
 * writes the JSON manifest last, so the manifest describes bytes already on disk. The key
 * functions create, store and load the base64 secret key that signing decodes. Most failures
 * travel back as Result or Status values, and an early one ends the run before the manifest is
 * written.
 */
#include "tools/publish.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "release_source/manifest.h"
#include "release_source/names.h"

namespace corvane::publish {
namespace fs = std::filesystem;
namespace {

std::string ToBase64(const unsigned char* p, std::size_t n) {
  // The length macro counts the terminating zero that libsodium writes, so 32 bytes need 45
  // places, and the last is dropped to leave 44 characters.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

Result<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return Error::New("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// open applies mode only to a new file and subject to the umask, so fchmod sets the exact bits
// afterwards. The content goes out in one call, and a short write counts as failure.
Status WriteFile(const fs::path& p, const std::string& data, mode_t mode) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Error::New("cannot write " + p.string());
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ok = ::fchmod(fd, mode) == 0 && ok;
  ::close(fd);
  if (!ok) return Error::New("cannot write " + p.string());
  return {};
}

}  // namespace

KeyPair GenerateKeyPair() {
  // If libsodium cannot start, the result is a pair of empty strings rather than an error.
  if (sodium_init() < 0) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  KeyPair k{ToBase64(pk, sizeof pk), ToBase64(sk, sizeof sk)};
  // Clears this stack copy; the base64 copy lives on in the returned pair.
  sodium_memzero(sk, sizeof sk);
  return k;
}

Status WriteKeyPair(const KeyPair& keys, const fs::path& secret_file, const fs::path& public_file) {
  if (auto st = WriteFile(secret_file, keys.secret_key + "\n", 0600); !st) return st;
  return WriteFile(public_file, keys.public_key + "\n", 0644);
}

// Trailing line ends and spaces are removed because the decoder in SignDigest is told to ignore no
// characters and would reject the newline that WriteKeyPair adds.
Result<std::string> ReadSecretKey(const fs::path& secret_file) {
  auto text = ReadFile(secret_file);
  if (!text) return text.error();
  std::string k = *text;
  while (!k.empty() && (k.back() == '\n' || k.back() == '\r' || k.back() == ' ')) k.pop_back();
  return k;
}

Status PackFolder(const fs::path& folder, const fs::path& archive) {
  std::error_code ec;
  std::vector<fs::path> names;
  // Links to folders are listed but not entered, which is the iterator's default. An error while
  // walking ends the loop and is reported after it, so a partly listed folder is not packed.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().lexically_relative(folder));
  }
  if (ec) return Error::New("cannot read " + folder.string() + ": " + ec.message());
  // Directory order varies between file systems; sorting fixes it and also puts a folder before
  // its content, as lib before lib/a.so.
  std::sort(names.begin(), names.end());

  std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(), archive_write_free);
  archive_write_add_filter_gzip(a.get());
  archive_write_set_format_pax_restricted(a.get());
  if (archive_write_open_filename(a.get(), archive.c_str()) != ARCHIVE_OK) {
    return Error::New("cannot write " + archive.string());
  }
  std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> e(archive_entry_new(), archive_entry_free);
  for (const auto& rel : names) {
    const fs::path full = folder / rel;
    struct stat st{};
    if (::lstat(full.c_str(), &st) != 0) return Error::New("cannot read " + full.string());
    // The entry object is reused, so without clearing, a size or link target from the previous
    // entry would carry over.
    archive_entry_clear(e.get());
    archive_entry_set_pathname(e.get(), rel.c_str());
    archive_entry_set_perm(e.get(), st.st_mode & 0777);
    archive_entry_set_mtime(e.get(), st.st_mtime, 0);
    std::string data;
    if (S_ISDIR(st.st_mode)) {
      archive_entry_set_filetype(e.get(), AE_IFDIR);
    } else if (S_ISLNK(st.st_mode)) {
      archive_entry_set_filetype(e.get(), AE_IFLNK);
      archive_entry_set_symlink(e.get(), fs::read_symlink(full).c_str());
    } else if (S_ISREG(st.st_mode)) {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      auto content = ReadFile(full);
      if (!content) return content.error();
      data = std::move(*content);
      // Taken from the bytes read, not from lstat, so header and data agree even if the file
      // changed in between.
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
    } else {
      return Error::New("not a file, folder or link: " + full.string());
    }
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK ||
        (!data.empty() && archive_write_data(a.get(), data.data(), data.size()) != static_cast<la_ssize_t>(data.size()))) {
      return Error::New(std::string("cannot pack: ") + archive_error_string(a.get()));
    }
  }
  // Closed explicitly because the last compressed data is flushed here, and the result of the
  // deleter's archive_write_free is discarded.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return Error::New("cannot pack: finishing failed");
  return {};
}

Result<std::string> SignDigest(const std::string& data, const std::string& secret_key) {
  if (sodium_init() < 0) return Error::New("no crypto");
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  std::size_t len = 0;
  // The whole string must decode to exactly 64 bytes. A public key passed by mistake decodes well
  // but yields 32, so the length check catches it.
  if (sodium_base642bin(sk, sizeof sk, secret_key.data(), secret_key.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != sizeof sk) {
    return Error::New("invalid signing key");
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
  sodium_memzero(sk, sizeof sk);
  return ToBase64(sig, sizeof sig);
}

Result<std::string> SignFile(const fs::path& file, const std::string& secret_key) {
  auto data = ReadFile(file);
  if (!data) return data.error();
  return SignDigest(*data, secret_key);
}

Result<Published> Publish(const fs::path& folder, const fs::path& out_dir, const std::string& secret_key,
                          const ReleaseInfo& info) {
  // Checked before anything is created, as the version becomes part of the archive's name and
  // address.
  if (!release::IsReleaseVersion(info.version)) return Error::New("version must be three groups of 1-3 digits");
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  Published p;
  p.archive = out_dir / release::ArchiveName(info.version, info.target);
  p.manifest = out_dir / release::ManifestName(info.target);
  if (auto st = PackFolder(folder, p.archive); !st) return st.error();
  auto sig = SignFile(p.archive, secret_key);
  if (!sig) return sig.error();
  p.signature = *sig;
  p.size = static_cast<std::int64_t>(fs::file_size(p.archive, ec));
  p.url = release::CanonicalArchiveAddress(info.server, info.version, info.target);
  // The limit applies to the compressed file, so it can be tested only after packing; on refusal
  // the archive stays in out_dir with no manifest written for it.
  if (p.size > release::kMaxArchiveBytes) return Error::New("archive larger than 128 MiB");

  // ordered_json keeps the keys in the order they are added here; plain json would sort them.
  nlohmann::ordered_json m;
  m["version"] = info.version;
  m["url"] = p.url;
  m["signature"] = p.signature;
  m["size"] = p.size;
  m["notes"] = info.notes;
  m["date"] = info.date;
  if (auto st = WriteFile(p.manifest, m.dump(2) + "\n", 0644); !st) return st.error();
  return p;
}

}  // namespace corvane::publish
