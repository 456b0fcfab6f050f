// The per-user credential store that keeps the assistant's API keys out of
// llm.json: read, write and delete one text entry by name. The program's
// store is the desktop's Secret Service (libsecret, the user's default
// keyring); tests use the in-memory store.
//
// Secrets never appear in an error text or a log record of this file: a
// failure carries only the store's own message, which names no secret.
//
// What this file deliberately does not do: know which entries exist or what
// they are for (settings.h names them), or cache any entry; it remembers
// only that the keyring stopped answering (KeyringRest).
//
// Threading: every store here may be called from any thread; each call is
// synchronous and complete when it returns, or, for the Secret Service,
// given up after its bound. The Secret Service's calls run on a thread of
// their own that the caller waits for, at most the bound.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::llm {

// The longest a call into the Secret Service may take.
inline constexpr std::chrono::milliseconds kKeyringCallBound{15000};

inline constexpr std::string_view kNoSecretServiceMessage =
    "no Secret Service is running to keep the API key — install gnome-keyring (or another Secret Service "
    "provider, such as KeePassXC) and sign in to a desktop session that starts it";

// A read that found the entry but could not open it: the keyring is locked
// and its unlock prompt was dismissed or could not be shown.
inline constexpr std::string_view kLockedKeyringMessage =
    "the keyring is locked, so the stored API key cannot be read — unlock it (in your desktop's passwords and keys "
    "manager) and try again";

// "the keyring did not answer within {seconds} seconds — it may be locked: …"
std::string keyring_timeout_message(std::chrono::milliseconds bound);

// How long a keyring that went past its bound is left alone: for this long
// every call answers the same error at once. A locked keyring waits for an
// unlock nobody gives, and each settings load would otherwise hold the
// command thread (and every command behind it) for the whole bound again.
// Short enough that a keyring unlocked meanwhile is soon asked again.
inline constexpr std::chrono::milliseconds kKeyringRestAfterTimeout{30000};

// A store's memory of its last call past the bound. Any thread.
class KeyringRest {
 public:
  explicit KeyringRest(std::chrono::milliseconds length) : length_(length) {}
  // True while the rest begun by the last begin() lasts.
  bool resting() const;
  // Starts a rest of the length given at construction, from now.
  void begin();

 private:
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds length_;
  std::atomic<Clock::rep> until_{Clock::time_point::min().time_since_epoch().count()};
};

// What one call into the keyring answers: a read's text (or none), or the
// store's failure (a write or delete answers none on success).
using KeyringAnswer = Result<std::optional<std::string>>;

// Runs `call` (handed a GCancellable* as void*) on a thread of its own and
// waits for its answer at most `bound`. libsecret's cancellation alone does
// not bound a call: a keyring daemon that ends under an unlock prompt leaves
// the synchronous call waiting for ever once cancelled (gnome-keyring does),
// and with it the command thread and the program's end. A call past its
// bound is cancelled and left to finish on its own, and the answer is Io
// keyring_timeout_message; until it has come back, every later call answers
// that at once without starting, so no more threads are left waiting.
// `call` must own what it uses (it may outlive the caller's frame).
// With `rest`, a call past its bound begins a rest, and while it lasts every
// call answers keyring_timeout_message at once without starting.
KeyringAnswer bounded_keyring_call(std::chrono::milliseconds bound, std::function<KeyringAnswer(void*)> call,
                                   KeyringRest* rest = nullptr);

// How many calls went past their bound and have not come back yet.
size_t keyring_calls_left_behind();

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The text held under `name`; nullopt when there is no such entry. An `Io`
  // error when the store cannot be reached or read.
  virtual Result<std::optional<std::string>> read(const std::string& name) = 0;

  // Creates or replaces the entry `name` with `secret`. On failure (`Io`,
  // the store's message) the entry is as it was.
  virtual Status write(const std::string& name, const std::string& secret) = 0;

  // Deletes the entry `name`; an absent entry is no failure. On failure
  // (`Io`) the entry is as it was.
  virtual Status remove(const std::string& name) = 0;
};

// The desktop's Secret Service through libsecret. Entries are stored in the
// default collection under the schema "com.stackmere.app.Credential" with the
// one attribute "name"; the label is the name too, so a keyring manager shows
// which entry is which.
//
// Every call is bounded (bounded_keyring_call): a keyring that waits for an
// unlock prompt nobody answers fails the call after `bound` with
// keyring_timeout_message, and for `rest` after that every call fails with
// the same text at once (a later call, once the rest is over, asks the
// keyring again, so an unlock made meanwhile is seen). With no
// Secret Service to reach (no session bus, or no keyring daemon on it) a
// call fails at once with kNoSecretServiceMessage and the bus's text in
// parentheses. A read of an entry that is there but locked (the unlock
// prompt dismissed or not shown, which libsecret answers as "no such
// entry") fails with kLockedKeyringMessage rather than answering none. All
// are Io errors; nothing falls back to storing keys in plain text.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds bound = kKeyringCallBound,
                              std::chrono::milliseconds rest = kKeyringRestAfterTimeout);
  Result<std::optional<std::string>> read(const std::string& name) override;
  Status write(const std::string& name, const std::string& secret) override;
  Status remove(const std::string& name) override;

 private:
  std::chrono::milliseconds bound_;
  KeyringRest rest_;
};

// Entries in a map, for tests. Reads and writes can be made to fail the way a
// locked or absent keyring does.
class MemoryCredentialStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& name) override;
  Status write(const std::string& name, const std::string& secret) override;
  Status remove(const std::string& name) override;

  // Every later read fails with "the keyring is locked" while true.
  void set_unreadable(bool unreadable);
  // Every later write or delete of `name` fails with "the keyring refused the change".
  void refuse_changes_to(const std::string& name);

  // A copy of every entry, by name.
  std::map<std::string, std::string> entries() const;

  // How many reads, writes and deletes were asked of the store so far,
  // refused ones included.
  size_t calls() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> entries_;
  size_t calls_ = 0;
  std::set<std::string> refused_;
  bool unreadable_ = false;
};

// The store the program uses: the one installed by a live
// ScopedCredentialStore, otherwise the process's SecretServiceStore. The
// test binary installs a process-wide MemoryCredentialStore at start so no
// test reaches the user's keyring by accident (src/testing).
CredentialStore& process_credential_store();

// Replaces the process store while alive (tests). Not nestable across
// threads; install it before the calls it should serve start.
class ScopedCredentialStore {
 public:
  explicit ScopedCredentialStore(CredentialStore& store);
  ~ScopedCredentialStore();
  ScopedCredentialStore(const ScopedCredentialStore&) = delete;
  ScopedCredentialStore& operator=(const ScopedCredentialStore&) = delete;

 private:
  CredentialStore* previous_;
};

}  // namespace stackmere::llm
