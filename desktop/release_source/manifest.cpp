/*
 * Turns the bytes of a downloaded update manifest into a checked Manifest, and writes such a value
 * back as JSON. CheckManifest applies its rules in turn, from the byte limit and the JSON shape
 * through the member types to the values, and the first one broken ends it with an error that
 * names it. The signature is only decoded here to see its length; nothing is verified with it.
 */
#include "release_source/manifest.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

#include "release_source/names.h"

namespace corvane::release {
namespace {

const std::regex& VersionPattern() {
  static const std::regex re("^[0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3}$");
  return re;
}

bool EqualFold(const std::string& a, const char* b) {
  std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The member that a case-insensitive decoder would keep: the last match.
const nlohmann::ordered_json* Member(const nlohmann::ordered_json& obj, const char* name) {
  const nlohmann::ordered_json* found = nullptr;
  // ordered_json keeps the members in document order, so {"url": "a", "URL": "b"} gives "b"; an
  // object sorted by key would put "URL" first and give "a".
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (EqualFold(it.key(), name)) found = &it.value();
  }
  return found;
}

// Absent and null count as empty; any other non-string refuses the manifest.
bool StringMember(const nlohmann::ordered_json& obj, const char* name, std::string& out) {
  const auto* v = Member(obj, name);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

Error Refused(const char* why) { return Error::New(std::string("manifest refused: ") + why); }

}  // namespace

void PrepareVersionPattern() { (void)VersionPattern(); }

bool IsReleaseVersion(const std::string& version) { return std::regex_match(version, VersionPattern()); }

Result<Manifest> CheckManifest(std::string_view body, const std::string& server, const std::string& target,
                               const std::string& required_version) {
  if (body.size() > kMaxManifestBytes) return Refused("too large");
  auto doc = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Refused("not a json object");

  Manifest m;
  if (!StringMember(doc, "version", m.version) || !StringMember(doc, "url", m.url) ||
      !StringMember(doc, "signature", m.signature) || !StringMember(doc, "notes", m.notes) ||
      !StringMember(doc, "date", m.date)) {
    return Refused("member of wrong type");
  }
  if (const auto* size = Member(doc, "size"); size && !size->is_null()) {
    // is_number_integer() is true for unsigned values too, so these are tested first. Anything
    // over the limit becomes 134217729, one past it, which keeps the cast in range and still fails
    // the size check below.
    if (size->is_number_unsigned()) {
      auto v = size->get<std::uint64_t>();
      m.size = v > static_cast<std::uint64_t>(kMaxArchiveBytes) ? kMaxArchiveBytes + 1 : static_cast<std::int64_t>(v);
    } else if (size->is_number_integer()) {
      m.size = size->get<std::int64_t>();
    } else {
      return Refused("size is not an integer");
    }
  }

  // Absent members fail here: an empty version does not match, and a size left at 0 is below 1.
  // The version has to pass first, since the expected address is built from it.
  if (!IsReleaseVersion(m.version)) return Refused("bad version");
  if (m.size < 1 || m.size > kMaxArchiveBytes) return Refused("bad size");
  if (m.url != CanonicalArchiveAddress(server, m.version, target)) return Refused("unexpected url");
  if (sodium_init() < 0) return Refused("no crypto");
  // Room for 66 bytes, as 88 base64 characters can hold 64 to 66: a value of 65 bytes decodes and
  // fails the length test, and one of 67 or more fails in the decoder.
  unsigned char sig[crypto_sign_BYTES + 2];
  std::size_t sig_len = 0;
  if (sodium_base642bin(sig, sizeof sig, m.signature.data(), m.signature.size(), nullptr, &sig_len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      sig_len != crypto_sign_BYTES) {
    return Refused("bad signature encoding");
  }
  if (!required_version.empty() && m.version != required_version) return Refused("not the required version");
  return m;
}

std::string ManifestJson(const Manifest& m) {
  nlohmann::ordered_json j;
  j["version"] = m.version;
  j["url"] = m.url;
  j["signature"] = m.signature;
  j["notes"] = m.notes;
  j["date"] = m.date;
  j["size"] = m.size;
  return j.dump();
}

}  // namespace corvane::release
