// The credential stores: libsecret's synchronous password calls, the
// in-memory map of tests, and the process-wide choice between them. See
// credential_store.h.
#include "llm/credential_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace stackmere::llm {

namespace {

// Persisted: the schema name and attribute under which the keyring holds our
// entries. Renaming either orphans every stored key.
const SecretSchema& stackmere_schema() {
  // Built once, on first use, and kept for the life of the process: detached worker threads pass
  // its address to libsecret and may still be running after their caller has returned.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.stackmere.app.Credential";
    // With no flags set, libsecret matches the schema name as well as the attributes, so an entry
    // stored under another schema is not found.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The null name marks the end of the attribute list.
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return schema;
}

// Errors that mean no Secret Service could be reached at all: no session
// bus, or nothing on it that owns the secrets name.
bool is_missing_service(const GError* error) {
  // Error codes are only unique within their domain, so the domain has to be compared before any
  // code.
  if (error->domain == G_DBUS_ERROR) {
    return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
           error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
           error->code == G_DBUS_ERROR_SPAWN_FAILED || error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED;
  }
  // Cancellation is left out because it is how a call past its bound ends, which says nothing
  // about whether a service exists.
  return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED;
}

// The store's failure as the user reads it. GError texts of libsecret name
// the operation or the bus, never the secret.
AppError store_error(GError* error, const char* fallback, std::chrono::milliseconds bound) {
  // Takes ownership of the error, which may be null: the text is copied out before the error is
  // freed, so callers must not touch it afterwards. Cancellation is tested first to get the
  // timeout wording.
  std::string text;
  if (error == nullptr) {
    text = fallback;
  } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    text = keyring_timeout_message(bound);
  } else if (is_missing_service(error)) {
    text = std::string(kNoSecretServiceMessage) + " (" + (error->message != nullptr ? error->message : fallback) + ")";
  } else {
    text = error->message != nullptr ? error->message : fallback;
  }
  if (error != nullptr) g_error_free(error);
  return {ErrorKind::Io, text};
}

// Null means that no override is installed and process_credential_store falls back to the Secret
// Service.
std::atomic<CredentialStore*>& installed_store() {
  static std::atomic<CredentialStore*> store{nullptr};
  return store;
}

}  // namespace

// --- Secret Service -------------------------------------------------------------

std::string keyring_timeout_message(std::chrono::milliseconds bound) {
  return "the keyring did not answer within " + std::to_string(bound.count() / 1000) +
         " seconds — it may be locked: unlock it (in your desktop's passwords and keys manager) and try again";
}

namespace {

// One call on its way: what it answered, once it has.
struct PendingCall {
  // Shared by the waiting caller and its worker thread; the mutex guards both the answer and the
  // abandoned flag. Whichever side lets go last destroys it, so the cancellable stays valid for a
  // call that outlives its caller.
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<KeyringAnswer> answer;
  bool abandoned = false;  // its caller stopped waiting
  GCancellable* cancellable = g_cancellable_new();
  ~PendingCall() { g_object_unref(cancellable); }
};

// Calls that went past their bound and have not come back yet.
std::atomic<int> g_calls_left_behind{0};

}  // namespace

size_t keyring_calls_left_behind() { return static_cast<size_t>(g_calls_left_behind.load()); }

// until_ holds a bare tick count of Clock, so one atomic load is enough and no lock is needed;
// begin stores the same unit.
bool KeyringRest::resting() const { return Clock::now().time_since_epoch().count() < until_.load(); }

void KeyringRest::begin() { until_.store((Clock::now() + length_).time_since_epoch().count()); }

KeyringAnswer bounded_keyring_call(std::chrono::milliseconds bound, std::function<KeyringAnswer(void*)> call,
                                   KeyringRest* rest) {
  // Fails at once, without a new thread, while an earlier call is still stuck or the store is
  // resting. The counter is process-wide, so a stuck call of one store also holds back the others,
  // and threads do not pile up behind a silent keyring.
  if (g_calls_left_behind.load() > 0 || (rest != nullptr && rest->resting())) {
    return AppError(ErrorKind::Io, keyring_timeout_message(bound));
  }
  auto pending = std::make_shared<PendingCall>();
  if (bound <= std::chrono::milliseconds::zero()) g_cancellable_cancel(pending->cancellable);  // over before it starts
  // Detached because joining would make the caller wait past its bound. The thread owns copies of
  // the shared state and the call, and never sees the rest pointer, so the store itself may go
  // away first.
  std::thread([pending, call = std::move(call)] {
    KeyringAnswer answer = call(pending->cancellable);
    std::lock_guard lock(pending->mutex);
    pending->answer.emplace(std::move(answer));
    // The caller sets the flag and raises the counter under this same mutex. The worker therefore
    // either delivers in time and leaves the counter alone, or sees the flag and lowers a count
    // that was already raised.
    if (pending->abandoned) g_calls_left_behind.fetch_sub(1);
    pending->finished.notify_all();
  }).detach();

  std::unique_lock lock(pending->mutex);
  // The predicate covers an answer that arrived before the wait began as well as spurious
  // wake-ups, and it is checked once more at the deadline. A negative bound waits as zero.
  if (pending->finished.wait_for(lock, std::max(bound, std::chrono::milliseconds::zero()),
                                 [&] { return pending->answer.has_value(); })) {
    return std::move(*pending->answer);
  }
  pending->abandoned = true;
  g_calls_left_behind.fetch_add(1);
  // Cancelling only asks the call to stop; the counter stays raised until the worker really comes
  // back.
  g_cancellable_cancel(pending->cancellable);
  if (rest != nullptr) rest->begin();
  return AppError(ErrorKind::Io, keyring_timeout_message(bound));
}

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds bound, std::chrono::milliseconds rest)
    : bound_(bound), rest_(rest) {}

Result<std::optional<std::string>> SecretServiceStore::read(const std::string& name) {
  // The name and bound are captured by value because the worker can outlive both this call and the
  // store. The write and remove lambdas do the same.
  return bounded_keyring_call(bound_, [name, bound = bound_](void* cancellable) -> KeyringAnswer {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&stackmere_schema(), static_cast<GCancellable*>(cancellable), &error,
                                                "name", name.c_str(), nullptr);
    if (error != nullptr) return store_error(error, "the secret service could not be read", bound);
    if (secret == nullptr) {
      // libsecret answers a locked entry whose unlock prompt was dismissed,
      // or could not be shown, as no entry at all: ask, without unlocking,
      // whether it is there, so a locked key is not taken for none.
      GList* found = secret_password_search_sync(&stackmere_schema(), SECRET_SEARCH_ALL,
                                                 static_cast<GCancellable*>(cancellable), &error, "name", name.c_str(),
                                                 nullptr);
      if (error != nullptr) return store_error(error, "the secret service could not be read", bound);
      // Noted before the list is released, since freeing it also drops the reference held on each
      // item.
      const bool there = found != nullptr;
      g_list_free_full(found, g_object_unref);
      if (there) return AppError(ErrorKind::Io, std::string(kLockedKeyringMessage));
      // A successful answer holding no value means there is no such entry, which callers can tell
      // apart from a failure.
      return std::optional<std::string>();
    }
    // Copied first, because the libsecret buffer must be released with its own free function,
    // which also wipes it.
    std::string value(secret);
    secret_password_free(secret);
    return std::optional<std::string>(std::move(value));
  }, &rest_);
}

Status SecretServiceStore::write(const std::string& name, const std::string& secret) {
  KeyringAnswer done = bounded_keyring_call(bound_, [name, secret, bound = bound_](void* cancellable) -> KeyringAnswer {
    GError* error = nullptr;
    // The name serves as both the visible label and the lookup attribute. Storing under an
    // attribute that already exists in the collection updates that entry instead of adding a
    // second one.
    gboolean stored = secret_password_store_sync(&stackmere_schema(), SECRET_COLLECTION_DEFAULT, name.c_str(),
                                                 secret.c_str(), static_cast<GCancellable*>(cancellable), &error,
                                                 "name", name.c_str(), nullptr);
    // A refusal may come without an error object; store_error then uses the fallback text.
    if (!stored || error != nullptr) return store_error(error, "the secret service refused to store the entry", bound);
    return std::optional<std::string>();
  }, &rest_);
  // Only success or failure matters here: the empty optional is just what the answer type shared
  // with read requires.
  if (!done.ok()) return done.take_error();
  return {};
}

Status SecretServiceStore::remove(const std::string& name) {
  KeyringAnswer done = bounded_keyring_call(bound_, [name, bound = bound_](void* cancellable) -> KeyringAnswer {
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete.
    secret_password_clear_sync(&stackmere_schema(), static_cast<GCancellable*>(cancellable), &error, "name",
                               name.c_str(), nullptr);
    if (error != nullptr) return store_error(error, "the secret service refused to delete the entry", bound);
    return std::optional<std::string>();
  }, &rest_);
  if (!done.ok()) return done.take_error();
  return {};
}

// --- In memory --------------------------------------------------------------------

Result<std::optional<std::string>> MemoryCredentialStore::read(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so calls() includes refused attempts; write and remove count
  // the same way.
  ++calls_;
  if (unreadable_) return AppError(ErrorKind::Io, "the keyring is locked");
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemoryCredentialStore::write(const std::string& name, const std::string& secret) {
  std::lock_guard lock(mutex_);
  ++calls_;
  // Refusal is per name and leaves the map unchanged, while the unreadable switch affects reads
  // only. A test can so fail one entry's change and let the others through.
  if (refused_.count(name) != 0) return AppError(ErrorKind::Io, "the keyring refused the change");
  entries_[name] = secret;
  return {};
}

Status MemoryCredentialStore::remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  ++calls_;
  if (refused_.count(name) != 0) return AppError(ErrorKind::Io, "the keyring refused the change");
  // Erasing an absent name succeeds, as deleting a missing entry does in the Secret Service store.
  entries_.erase(name);
  return {};
}

void MemoryCredentialStore::set_unreadable(bool unreadable) {
  std::lock_guard lock(mutex_);
  unreadable_ = unreadable;
}

void MemoryCredentialStore::refuse_changes_to(const std::string& name) {
  std::lock_guard lock(mutex_);
  refused_.insert(name);
}

std::map<std::string, std::string> MemoryCredentialStore::entries() const {
  // The copy is made under the lock, so the caller gets a consistent snapshot that later writes do
  // not alter.
  std::lock_guard lock(mutex_);
  return entries_;
}

size_t MemoryCredentialStore::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// --- The process's store ----------------------------------------------------------------

CredentialStore& process_credential_store() {
  // Looked up on every call, so an override takes effect at once for callers that do not keep the
  // reference. The Secret Service store is constructed only when first needed without an override.
  if (CredentialStore* installed = installed_store().load()) return *installed;
  static SecretServiceStore secret_service;
  return secret_service;
}

// Swaps in the new store and remembers the old one in a single step. The store is not owned and
// must outlive this object.
ScopedCredentialStore::ScopedCredentialStore(CredentialStore& store)
    : previous_(installed_store().exchange(&store)) {}

// Scopes must end in reverse order: with B installed over A, ending B brings back A, and ending A
// brings back what stood before it.
ScopedCredentialStore::~ScopedCredentialStore() { installed_store().store(previous_); }

}  // namespace stackmere::llm
