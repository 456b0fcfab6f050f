// The credential stores: the in-memory store's contract, and one round trip
// through the desktop's Secret Service when a session bus with an unlocked
// keyring is there (tools/run_tests.sh provides one).
#include "llm/credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace stackmere::llm {
namespace {

// Write, replace, read, delete twice, read: the contract every store keeps.
void round_trip(CredentialStore& store, const std::string& name) {
  ASSERT_TRUE(store.write(name, "first").ok());
  ASSERT_TRUE(store.write(name, "sk-\u00e9 second").ok());
  auto read = store.read(name);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read.value(), std::optional<std::string>("sk-\u00e9 second"));
  ASSERT_TRUE(store.remove(name).ok());
  EXPECT_TRUE(store.remove(name).ok()) << "deleting an absent entry is no failure";
  read = store.read(name);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), std::nullopt);
}

TEST(CredentialStore, MemoryStoreKeepsTheContract) {
  MemoryCredentialStore store;
  round_trip(store, "com.stackmere.app/llm-api-key/ollama");

  store.set_unreadable(true);
  auto read = store.read("x");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), ErrorKind::Io);
}

TEST(CredentialStore, ScopedStoreReplacesTheProcessStoreWhileAlive) {
  CredentialStore* before = &process_credential_store();
  {
    MemoryCredentialStore mine;
    ScopedCredentialStore installed(mine);
    EXPECT_EQ(&process_credential_store(), &mine);
  }
  EXPECT_EQ(&process_credential_store(), before);
}

TEST(CredentialStore, SecretServiceRoundTrip) {
  SecretServiceStore store;
  const std::string name = "com.stackmere.app/llm-api-key/test-probe-" + std::to_string(::getpid());
  // The test runner starts a private keyring and says so; there a missing
  // or locked keyring is a failure, not a reason to skip.
  const bool keyring_expected = std::getenv("STACKMERE_TEST_KEYRING") != nullptr;
  auto probe = store.read(name);
  if (!probe.ok()) {
    if (keyring_expected) FAIL() << "the private keyring is not reachable: " << probe.error().message();
    GTEST_SKIP() << "no Secret Service reachable: " << probe.error().message();
  }
  if (!store.write(name, "probe").ok()) {
    if (keyring_expected) FAIL() << "the private keyring refuses new entries";
    GTEST_SKIP() << "the keyring is locked or refuses new entries";
  }
  round_trip(store, name);
}

}  // namespace
}  // namespace stackmere::llm
