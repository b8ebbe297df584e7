#pragma once
// A cancellation scope with an optional deadline, inherited by derived
// scopes: ending a parent ends every scope made from it.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/http/error.h"

namespace corvane {

inline const Error kCanceled = Error::New("context canceled");
inline const Error kDeadlineExceeded = Error::New("context deadline exceeded");

class Context {
 public:
  using Clock = std::chrono::steady_clock;
  using CancelFn = std::function<void()>;

  // The root scope: never ends.
  static Context Background();
  static std::pair<Context, CancelFn> WithCancel(const Context& parent);
  static std::pair<Context, CancelFn> WithTimeout(const Context& parent, Clock::duration limit);

  // Empty while the scope is alive; otherwise kCanceled or kDeadlineExceeded,
  // whichever happened first.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  // The earliest deadline of this scope and its parents.
  std::optional<Clock::time_point> Deadline() const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> s) : st_(std::move(s)) {}
  std::shared_ptr<State> st_;
};

}  // namespace corvane
