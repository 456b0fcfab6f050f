// LlmState: the registry of running model requests. Each running request
// (streamed answer, explanation, chapter summary, embedding run) registers the
// id the page gave it and gets a cancel flag back; `llm_cancel` raises that
// flag through the registry and the request stops at its next checkpoint.
//
// What this file deliberately does not do: decide where a request checks its
// flag, or stop a request itself. A cancel that arrives before the request has
// registered finds nothing and is lost.
//
// Threading: every operation may be called from any thread. The registry's
// mutex ("llm mutex poisoned" when poisoned) is held for one map step only and
// no other lock is taken while it is held. A request reads its flag without
// the lock (an atomic load).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/guarded.h"

namespace stackmere {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class LlmState {
 public:
  LlmState() : requests_("llm mutex poisoned") {}
  LlmState(const LlmState&) = delete;
  LlmState& operator=(const LlmState&) = delete;

  // Stores a new flag (false) under `id` and returns it; the caller keeps it
  // for the life of its request. An entry already under `id` is replaced: its
  // flag stays with whoever holds it but can no longer be raised from here.
  CancelFlag register_request(const std::string& id);

  // Raises the flag stored under `id`, if any. Unknown ids change nothing.
  void cancel(const std::string& id);

  // Removes the entry of `id`, but only while it still holds `flag`: a request
  // that finishes after a newer one took over its id leaves the newer entry in
  // place, so that one can still be cancelled.
  void finish(const std::string& id, const CancelFlag& flag);

  // Whether an entry is stored under `id` (for tests and diagnostics).
  bool is_registered(const std::string& id);

  // Raises every stored flag, and every flag registered from now on comes
  // back raised. The program calls it as it ends, so that a model that
  // streams for minutes, or never answers, does not keep it alive.
  void cancel_all();

  // Raised by cancel_all, never lowered: the stop flag of the requests that
  // are never registered (the quiet parts of a long chapter's summary, the
  // rewrite of a follow-up question), so they too end with the program.
  const std::atomic<bool>& closing() const { return closing_; }

 private:
  Guarded<std::map<std::string, CancelFlag>> requests_;  // request id (byte-exact) -> its flag
  std::atomic<bool> closing_{false};                     // read under the lock by register_request
};

// Registers a request on construction and finishes it when dropped, so every
// way out of a request's body (success, error, early return) finishes it.
class RegisteredRequest {
 public:
  RegisteredRequest(LlmState& registry, std::string id)
      : registry_(registry), id_(std::move(id)), flag_(registry_.register_request(id_)) {}
  ~RegisteredRequest() { registry_.finish(id_, flag_); }
  RegisteredRequest(const RegisteredRequest&) = delete;
  RegisteredRequest& operator=(const RegisteredRequest&) = delete;

  bool cancelled() const { return flag_->load(); }
  const CancelFlag& flag() const { return flag_; }
  const std::string& id() const { return id_; }

 private:
  LlmState& registry_;
  std::string id_;
  CancelFlag flag_;
};

}  // namespace stackmere
