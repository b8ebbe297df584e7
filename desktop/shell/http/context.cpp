/*
 * Keeps each cancellation scope as a node that points to its parent, so ending a scope writes to
 * that node alone and its descendants notice when Err climbs the chain. No timer runs: a deadline
 * takes effect at the next check.
 */
#include "shell/http/context.h"

#include <atomic>

namespace corvane {

struct Context::State {
  std::shared_ptr<State> parent;
  std::optional<Clock::time_point> deadline;
  // 0 alive, 1 canceled, 2 deadline exceeded; the first reason sticks.
  std::atomic<int> reason{0};

  int Check() {
    int r = reason.load();
    if (r == 0 && deadline && Clock::now() >= *deadline) {
      int expected = 0;
      reason.compare_exchange_strong(expected, 2);
      r = reason.load();
    }
    return r;
  }
};

Context Context::Background() {
  static const auto root = std::make_shared<State>();
  return Context(root);
}

std::pair<Context, Context::CancelFn> Context::WithCancel(const Context& parent) {
  auto s = std::make_shared<State>();
  s->parent = parent.st_;
  // Weak, so holding on to the cancel function does not keep the scope in memory; once the scope
  // is gone, calling it does nothing.
  std::weak_ptr<State> w = s;
  return {Context(s), [w] {
            if (auto st = w.lock()) {
              // Check comes first so that a deadline already passed is recorded as 2 before the
              // cancel can store 1.
              if (st->Check() == 0) {
                int expected = 0;
                st->reason.compare_exchange_strong(expected, 1);
              }
            }
          }};
}

std::pair<Context, Context::CancelFn> Context::WithTimeout(const Context& parent, Clock::duration limit) {
  auto [ctx, cancel] = WithCancel(parent);
  // Set before the scope is handed out, because deadline is a plain field that later readers use
  // without a lock.
  ctx.st_->deadline = Clock::now() + limit;
  return {ctx, cancel};
}

std::optional<Error> Context::Err() const {
  for (State* s = st_.get(); s; s = s->parent.get()) {
    switch (s->Check()) {
      case 1: return kCanceled;
      case 2: return kDeadlineExceeded;
      default: break;
    }
  }
  return std::nullopt;
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  std::optional<Clock::time_point> best;
  for (State* s = st_.get(); s; s = s->parent.get()) {
    if (s->deadline && (!best || *s->deadline < *best)) best = s->deadline;
  }
  return best;
}

}  // namespace corvane
