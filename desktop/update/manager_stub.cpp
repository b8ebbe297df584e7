// Placeholder until the real manager lands: answers every command with the empty state.
#include "update/manager.h"

#include <nlohmann/json.hpp>

namespace corvane::update {

struct Manager::Impl {
  UpdateState state;
};

std::string ToJson(const UpdateState& s) {
  nlohmann::ordered_json j;
  j["phase"] = s.phase;
  j["version"] = s.version;
  j["notes"] = s.notes;
  j["received"] = s.received;
  j["total"] = s.total;
  return j.dump();
}

Manager::Manager(std::function<void()>) : impl_(std::make_unique<Impl>()) {}
Manager::~Manager() = default;
UpdateState Manager::Command(std::string_view) { return impl_->state; }
void Manager::RelaunchIfRequested(int, char**) {}

}  // namespace corvane::update
