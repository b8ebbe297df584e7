#pragma once
// A pull stream of bytes: Read returns 0 at the end of data.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "shell/http/error.h"

namespace corvane {

class Reader {
 public:
  virtual ~Reader() = default;
  virtual Result<std::size_t> Read(std::span<char> buf) = 0;
  virtual void Close() {}
};

// Reads until the end of data or until more than `limit` bytes arrived; the
// result then holds limit + 1 bytes so callers can tell "too long" apart.
Result<std::string> ReadAtMost(Reader& r, std::size_t limit);

// A reader over bytes held in memory.
std::unique_ptr<Reader> StringReader(std::string data);

}  // namespace corvane
