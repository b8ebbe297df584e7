#pragma once
// Host errors are values: a short lower-case text plus an optional cause.
// Shared error values (kInterrupted, kCanceled, ...) are recognised by
// identity through any amount of wrapping with Is().
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

class Error {
 public:
  // A fresh error with an identity of its own.
  static Error New(std::string text);
  // A new error that says `context` and keeps *this as its cause.
  // Its message reads "context: cause".
  Error Wrap(std::string context) const;

  std::string Message() const;
  // The error this one wraps, if any.
  const Error* Cause() const;

  friend bool Is(const Error& err, const Error& target);

 private:
  struct Node {
    std::string text;
    std::shared_ptr<const Error> cause;
  };
  explicit Error(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  std::shared_ptr<const Node> node_;
};

bool Is(const Error& err, const Error& target);

// Either a value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error err) : v_(std::move(err)) {}  // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error err) : err_(std::make_shared<Error>(std::move(err))) {}  // NOLINT
  bool ok() const { return !err_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::shared_ptr<Error> err_;
};

using Status = Result<void>;

}  // namespace corvane
