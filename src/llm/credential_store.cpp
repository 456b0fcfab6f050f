// The credential stores: libsecret's synchronous password calls, the
// in-memory map of tests, and the process-wide choice between them. See
// credential_store.h.
#include "llm/credential_store.h"

#include <libsecret/secret.h>

namespace stackmere::llm {

namespace {

// Persisted: the schema name and attribute under which the keyring holds our
// entries. Renaming either orphans every stored key.
const SecretSchema& stackmere_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.stackmere.app.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return schema;
}

// The store's message; GError texts of libsecret name the operation or the
// bus, never the secret.
AppError store_error(GError* error, const char* fallback) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return {ErrorKind::Io, text};
}

std::atomic<CredentialStore*>& installed_store() {
  static std::atomic<CredentialStore*> store{nullptr};
  return store;
}

}  // namespace

// --- Secret Service -------------------------------------------------------------

Result<std::optional<std::string>> SecretServiceStore::read(const std::string& name) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(&stackmere_schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error != nullptr) return store_error(error, "the secret service could not be read");
  if (secret == nullptr) return std::optional<std::string>();
  std::string value(secret);
  secret_password_free(secret);
  return std::optional<std::string>(std::move(value));
}

Status SecretServiceStore::write(const std::string& name, const std::string& secret) {
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(&stackmere_schema(), SECRET_COLLECTION_DEFAULT, name.c_str(),
                                               secret.c_str(), nullptr, &error, "name", name.c_str(), nullptr);
  if (!stored || error != nullptr) return store_error(error, "the secret service refused to store the entry");
  return {};
}

Status SecretServiceStore::remove(const std::string& name) {
  GError* error = nullptr;
  // FALSE without an error means there was nothing to delete.
  secret_password_clear_sync(&stackmere_schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error != nullptr) return store_error(error, "the secret service refused to delete the entry");
  return {};
}

// --- In memory --------------------------------------------------------------------

Result<std::optional<std::string>> MemoryCredentialStore::read(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (unreadable_) return AppError(ErrorKind::Io, "the keyring is locked");
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemoryCredentialStore::write(const std::string& name, const std::string& secret) {
  std::lock_guard lock(mutex_);
  if (refused_.count(name) != 0) return AppError(ErrorKind::Io, "the keyring refused the change");
  entries_[name] = secret;
  return {};
}

Status MemoryCredentialStore::remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (refused_.count(name) != 0) return AppError(ErrorKind::Io, "the keyring refused the change");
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
  std::lock_guard lock(mutex_);
  return entries_;
}

// --- The process's store ----------------------------------------------------------------

CredentialStore& process_credential_store() {
  if (CredentialStore* installed = installed_store().load()) return *installed;
  static SecretServiceStore secret_service;
  return secret_service;
}

ScopedCredentialStore::ScopedCredentialStore(CredentialStore& store)
    : previous_(installed_store().exchange(&store)) {}

ScopedCredentialStore::~ScopedCredentialStore() { installed_store().store(previous_); }

}  // namespace stackmere::llm
