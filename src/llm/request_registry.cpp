// The three map steps of the model request registry; see request_registry.h.
// Each takes the registry lock for exactly one lookup, insert or erase
// (cancel_all: one walk).
#include "llm/request_registry.h"

namespace stackmere {

CancelFlag LlmState::register_request(const std::string& id) {
  auto requests = requests_.lock();
  auto flag = std::make_shared<std::atomic<bool>>(closing_.load());
  (*requests)[id] = flag;
  return flag;
}

void LlmState::cancel(const std::string& id) {
  auto requests = requests_.lock();
  auto it = requests->find(id);
  if (it != requests->end()) it->second->store(true);
}

void LlmState::finish(const std::string& id, const CancelFlag& flag) {
  auto requests = requests_.lock();
  auto it = requests->find(id);
  if (it != requests->end() && it->second == flag) requests->erase(it);
}

bool LlmState::is_registered(const std::string& id) {
  auto requests = requests_.lock();
  return requests->count(id) != 0;
}

void LlmState::cancel_all() {
  auto requests = requests_.lock();
  closing_.store(true);
  for (auto& [id, flag] : *requests) flag->store(true);
}

}  // namespace stackmere
