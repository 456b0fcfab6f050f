// The single-instance lock between launches on one data folder: a holder
// that is ending is waited for, one that is not is reported at once. flock
// locks belong to the open file, so two takers in one process stand for two
// launches.
#include "base/instance_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/temp_dir.h"

namespace stackmere {
namespace {

using namespace std::chrono_literals;

TEST(InstanceLock, ALaunchWaitsForAnEndingHolderButNotForARunningOne) {
  testing::TempDir dir;
  bool held = false;
  std::unique_ptr<InstanceLock> running = InstanceLock::try_acquire(dir.path(), held);
  ASSERT_NE(running, nullptr);
  ASSERT_FALSE(held);

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(InstanceLock::try_acquire(dir.path(), held, 60s), nullptr);
  EXPECT_TRUE(held) << "a running holder is reported";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s) << "and not waited for";

  running->mark_ending();
  std::thread ends([&running] {
    std::this_thread::sleep_for(200ms);
    running.reset();
  });
  std::unique_ptr<InstanceLock> next = InstanceLock::try_acquire(dir.path(), held, 60s);
  ends.join();
  ASSERT_NE(next, nullptr) << "the launch after an ending holder takes over";
  EXPECT_FALSE(held);

  // The mark went with the holder that wrote it: the new holder counts as running.
  EXPECT_EQ(InstanceLock::try_acquire(dir.path(), held, 60s), nullptr);
  EXPECT_TRUE(held);
}

}  // namespace
}  // namespace stackmere
