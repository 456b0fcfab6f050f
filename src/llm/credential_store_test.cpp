// The credential stores: the in-memory store's contract, one round trip
// through the desktop's Secret Service when a session bus with an unlocked
// keyring is there (tools/run_tests.sh provides one), the bound on a call
// that does not come back, and a machine without any Secret Service (run in
// a child process pointed at a bus that does not exist).
#include "llm/credential_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <filesystem>
#include <string>
#include <vector>

#include "llm/settings.h"
#include "testing/wait_until.h"

extern char** environ;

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

TEST(CredentialStore, SecretServiceCallsAreBounded) {
  // A bound already over stands for a keyring that never answers: every
  // call gives up with the clear text instead of waiting.
  SecretServiceStore store(std::chrono::milliseconds(0));
  const std::string expected = "io error: " + keyring_timeout_message(std::chrono::milliseconds(0));
  auto read = store.read("com.stackmere.app/llm-api-key/bounded");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read.error().message(), expected);
  EXPECT_EQ(store.write("com.stackmere.app/llm-api-key/bounded", "sk-x").error().message(), expected);
  EXPECT_EQ(store.remove("com.stackmere.app/llm-api-key/bounded").error().message(), expected);
  EXPECT_EQ(keyring_timeout_message(kKeyringCallBound).rfind("the keyring did not answer within 15 seconds", 0), 0u);
  EXPECT_TRUE(testing::wait_until([] { return keyring_calls_left_behind() == 0; }));
}

// A keyring daemon that ends under an unlock prompt leaves libsecret's call
// waiting for ever, cancelled or not: its caller (the command thread, and
// with it the program's end) must not wait with it, nor may every later
// call leave one more thread behind.
TEST(CredentialStore, AKeyringCallThatNeverComesBackIsLeftBehind) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> calls{0};
  };
  auto gate = std::make_shared<Gate>();
  auto hanging = [gate](void*) -> KeyringAnswer {
    ++gate->calls;
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return std::optional<std::string>("late");
  };
  auto answering = [gate](void*) -> KeyringAnswer {
    ++gate->calls;
    return std::optional<std::string>("sk-1");
  };

  KeyringAnswer first = bounded_keyring_call(std::chrono::milliseconds(0), hanging);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message(), "io error: " + keyring_timeout_message(std::chrono::milliseconds(0)));
  ASSERT_TRUE(testing::wait_until([&] { return gate->calls.load() == 1; }));
  KeyringAnswer meanwhile = bounded_keyring_call(kKeyringCallBound, answering);
  ASSERT_FALSE(meanwhile.ok());
  EXPECT_EQ(meanwhile.error().message(), "io error: " + keyring_timeout_message(kKeyringCallBound));
  EXPECT_EQ(gate->calls.load(), 1) << "no second call starts while the first is out";

  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  ASSERT_TRUE(testing::wait_until([] { return keyring_calls_left_behind() == 0; }));
  KeyringAnswer after = bounded_keyring_call(kKeyringCallBound, answering);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value(), std::optional<std::string>("sk-1"));
}

// A keyring that went past its bound once (locked, its unlock prompt left
// unanswered) is not waited for again on every load: for the rest that
// follows, calls answer the same error at once without starting; once the
// rest is over the keyring is asked again, so an unlock made meanwhile works.
TEST(CredentialStore, AKeyringPastItsBoundIsLeftAloneForItsRest) {
  // The first call waits for the gate, opened once its caller gave up.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  std::atomic<int> calls{0};
  auto answering = [&calls](void*) -> KeyringAnswer {
    ++calls;
    return std::optional<std::string>("sk-1");
  };
  const std::string timeout = "io error: " + keyring_timeout_message(kKeyringCallBound);

  struct Case {
    const char* name;
    std::chrono::milliseconds rest;
    bool asked_again;
  };
  const Case cases[] = {{"within the rest", std::chrono::hours(1), false}, {"after the rest", std::chrono::milliseconds(0), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyringRest rest(c.rest);
    calls = 0;
    // A bound already over stands for a keyring that does not answer in time.
    auto gate = std::make_shared<Gate>();
    auto waiting = [gate](void*) -> KeyringAnswer {
      std::unique_lock lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
      return std::optional<std::string>("late");
    };
    KeyringAnswer first = bounded_keyring_call(std::chrono::milliseconds(0), waiting, &rest);
    ASSERT_FALSE(first.ok());
    {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(testing::wait_until([] { return keyring_calls_left_behind() == 0; }));
    const int before = calls.load();

    KeyringAnswer next = bounded_keyring_call(kKeyringCallBound, answering, &rest);
    if (c.asked_again) {
      ASSERT_TRUE(next.ok());
      EXPECT_EQ(next.value(), std::optional<std::string>("sk-1"));
      EXPECT_EQ(calls.load(), before + 1);
    } else {
      ASSERT_FALSE(next.ok());
      EXPECT_EQ(next.error().message(), timeout);
      EXPECT_EQ(calls.load(), before) << "no call starts during the rest";
    }
  }
}

constexpr const char* kLockedKeyringChild = "STACKMERE_TEST_LOCKED_KEYRING";

// A locked keyring whose unlock prompt is dismissed, or cannot be shown,
// makes libsecret answer "no such entry": the key would be taken for none
// and the user asked to type it again. Run in a child on a session bus and
// keyring of its own (locking the suite's keyring would leave it locked for
// every later test), with no display, so no prompt can be answered.
TEST(CredentialStore, ALockedKeyringIsReportedNotTakenForAnAbsentKey) {
  if (std::getenv(kLockedKeyringChild) == nullptr) {
    if (std::getenv("STACKMERE_TEST_KEYRING") == nullptr) GTEST_SKIP() << "needs gnome-keyring (tools/run_tests.sh)";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string script = std::string("source '") + STACKMERE_SOURCE_DIR +
                               "/tools/private_keyring.sh' && start_private_keyring && trap stop_private_keyring EXIT && "
                               "env " + kLockedKeyringChild + "=1 '" + self +
                               "' --gtest_filter=CredentialStore.ALockedKeyringIsReportedNotTakenForAnAbsentKey";
    // No display for anything on that bus, the keyring's prompter included.
    const std::string command =
        "env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY dbus-run-session -- bash -c \"" + script + "\"";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check on a locked keyring failed in the child (its output is above)";
    return;
  }

  SecretServiceStore store(std::chrono::milliseconds(5000));
  const std::string name = "com.stackmere.app/llm-api-key/locked";
  ASSERT_TRUE(store.write(name, "sk-kept").ok());
  ASSERT_EQ(store.read(name).value(), std::optional<std::string>("sk-kept"));

  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                  SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "");
  GList objects{collection, nullptr, nullptr};
  ASSERT_GE(secret_service_lock_sync(service, &objects, nullptr, nullptr, &error), 1) << (error ? error->message : "");

  auto read = store.read(name);
  ASSERT_FALSE(read.ok()) << "a locked entry was read as " << (read.value() ? "a key" : "no key");
  EXPECT_EQ(read.error().message(), "io error: " + std::string(kLockedKeyringMessage));
  auto absent = store.read("com.stackmere.app/llm-api-key/never-stored");
  ASSERT_TRUE(absent.ok()) << absent.error().message();
  EXPECT_EQ(absent.value(), std::nullopt) << "an entry that is not there is still none";
  g_object_unref(collection);
  g_object_unref(service);
}

constexpr const char* kNoServiceChild = "STACKMERE_TEST_NO_SECRET_SERVICE";

TEST(CredentialStore, WithoutASecretServiceKeysAreNeitherReadNorStoredInClear) {
  if (std::getenv(kNoServiceChild) == nullptr) {
    // Run this same test in a child whose session bus does not exist.
    std::vector<std::string> env = {std::string(kNoServiceChild) + "=1",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/stackmere-test-bus"};
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry(*e);
      if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) continue;
      env.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CredentialStore.WithoutASecretServiceKeysAreNeitherReadNorStoredInClear";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check without a Secret Service failed in the child (its output is above)";
    return;
  }

  SecretServiceStore store;
  auto read = store.read("com.stackmere.app/llm-api-key/ollama");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  Status written = store.write("com.stackmere.app/llm-api-key/ollama", "sk-never-in-clear");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), ErrorKind::Io);
  EXPECT_EQ(written.error().message().rfind("io error: " + std::string(kNoSecretServiceMessage) + " (", 0), 0u)
      << written.error().message();
  EXPECT_EQ(written.error().message().find("sk-never"), std::string::npos);

  // Through the settings file: a load gives no key, a save of one fails
  // before the file is touched.
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("stackmere-no-keyring-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  LlmSettings loaded = load_llm_settings(dir, store);
  EXPECT_EQ(loaded.api_key, "");
  loaded.api_key = "sk-never-in-clear";
  loaded.profiles[loaded.preset].api_key = loaded.api_key;
  Status saved = write_llm_settings(dir, loaded, false, store);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message().rfind("io error: " + std::string(kNoSecretServiceMessage), 0), 0u)
      << saved.error().message();
  EXPECT_FALSE(fs::exists(dir / "llm.json"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace stackmere::llm
