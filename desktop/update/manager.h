#pragma once
// The process's one update manager: the page drives it through Client.Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::update {

struct ManagerOptions;  // update/options.h

struct UpdateState {
  std::string phase;
  std::string version;
  std::string notes;
  std::int64_t received = 0;
  std::int64_t total = 0;
};

// {"phase","version","notes","received","total"}, always all five, in this order.
std::string ToJson(const UpdateState& state);

class Manager {
 public:
  // quit ends the shell's event loop; it may be called from any thread.
  explicit Manager(std::function<void()> quit);
  Manager(std::function<void()> quit, ManagerOptions options);
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  UpdateState Command(std::string_view action);

  // After the event loop has returned: start the executable again when an
  // installed update asked for it (same arguments, same working folder).
  void RelaunchIfRequested(int argc, char** argv);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::update
