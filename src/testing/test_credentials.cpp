// The test binary's credential store: an in-memory store installed for the
// whole process before any test runs, so that no test reads or writes the
// user's keyring by accident. Tests that need a clean or failing store
// install their own llm::MemoryCredentialStore with llm::ScopedCredentialStore;
// the one test of the real Secret Service builds a SecretServiceStore itself.
#include "llm/credential_store.h"

namespace stackmere::testing {
namespace {

llm::MemoryCredentialStore& process_test_store() {
  static llm::MemoryCredentialStore store;
  return store;
}

const llm::ScopedCredentialStore installed_for_tests(process_test_store());

}  // namespace
}  // namespace stackmere::testing
