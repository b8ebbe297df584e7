/*
 * Collects a stream into a string up to a limit, and offers a string as a stream.
 */
#include "shell/http/reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

Result<std::string> ReadAtMost(Reader& r, std::size_t limit) {
  std::string out;
  char buf[4096];
  while (out.size() <= limit) {
    // Asks for at most one byte past the limit: with a limit of 10 and 10 bytes held, want is 1,
    // and if that byte arrives the size of 11 ends the loop.
    std::size_t want = std::min(sizeof buf, limit + 1 - out.size());
    auto n = r.Read(std::span<char>(buf, want));
    // A failed read drops the bytes gathered so far.
    if (!n) return n.error();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

namespace {
class MemoryReader final : public Reader {
 public:
  explicit MemoryReader(std::string d) : data_(std::move(d)) {}
  Result<std::size_t> Read(std::span<char> buf) override {
    std::size_t n = std::min(buf.size(), data_.size() - off_);
    std::memcpy(buf.data(), data_.data() + off_, n);
    off_ += n;
    return n;
  }

 private:
  std::string data_;
  std::size_t off_ = 0;
};
}  // namespace

std::unique_ptr<Reader> StringReader(std::string data) { return std::make_unique<MemoryReader>(std::move(data)); }

}  // namespace corvane
