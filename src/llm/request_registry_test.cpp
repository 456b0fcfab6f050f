// The model request registry: registration, cancellation, finishing, and a
// newer request under a reused id surviving the older one's finish.
#include "llm/request_registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/test_app.h"

namespace stackmere {
namespace {

TEST(RequestRegistry, RegisterCancelFinish) {
  LlmState registry;
  registry.cancel("never");  // unknown ids change nothing
  EXPECT_FALSE(registry.is_registered("never"));

  CancelFlag flag = registry.register_request("r1");
  EXPECT_FALSE(flag->load());
  EXPECT_TRUE(registry.is_registered("r1"));
  registry.cancel("R1");  // ids compare byte for byte
  EXPECT_FALSE(flag->load());
  registry.cancel("r1");
  EXPECT_TRUE(flag->load());
  EXPECT_TRUE(registry.is_registered("r1"));  // cancelled, still running until it finishes

  registry.finish("r1", flag);
  EXPECT_FALSE(registry.is_registered("r1"));
  registry.cancel("r1");  // after finishing: nothing to raise, no error
  registry.finish("r1", flag);
}

TEST(RequestRegistry, ReusedIdKeepsTheNewerRequest) {
  LlmState registry;
  CancelFlag first = registry.register_request("same");
  CancelFlag second = registry.register_request("same");
  registry.cancel("same");
  EXPECT_FALSE(first->load());  // replaced: no longer reachable through the registry
  EXPECT_TRUE(second->load());

  // The first request ends after the second took its id over: the second's
  // entry stays, so it can still be found (and cancelled) until it finishes.
  registry.finish("same", first);
  EXPECT_TRUE(registry.is_registered("same"));
  registry.finish("same", second);
  EXPECT_FALSE(registry.is_registered("same"));
}

TEST(RequestRegistry, CancelAllRaisesRunningAndLaterRequests) {
  LlmState registry;
  CancelFlag running = registry.register_request("running");
  EXPECT_FALSE(registry.closing().load());
  registry.cancel_all();
  EXPECT_TRUE(running->load());
  EXPECT_TRUE(registry.closing().load());
  CancelFlag later = registry.register_request("later");  // e.g. an answer whose stream starts after its rewrite
  EXPECT_TRUE(later->load());
  registry.finish("running", running);
  registry.finish("later", later);
  EXPECT_FALSE(registry.is_registered("running"));
  EXPECT_FALSE(registry.is_registered("later"));
}

TEST(RequestRegistry, GuardFinishesOnEveryWayOut) {
  LlmState registry;
  {
    RegisteredRequest request(registry, "g");
    EXPECT_TRUE(registry.is_registered("g"));
    EXPECT_FALSE(request.cancelled());
    registry.cancel("g");
    EXPECT_TRUE(request.cancelled());
  }
  EXPECT_FALSE(registry.is_registered("g"));
}

TEST(RequestRegistry, CancelReachesARunningRequest) {
  LlmState registry;
  CancelFlag flag = registry.register_request("running");
  std::thread request([&registry, flag] {
    while (!flag->load()) std::this_thread::yield();  // the request's checkpoints
    registry.finish("running", flag);
  });
  registry.cancel("running");
  request.join();
  EXPECT_FALSE(registry.is_registered("running"));
}

TEST(RequestRegistry, LlmCancelCommand) {
  testing::TestApp app;
  EXPECT_TRUE(app.ok("llm_cancel", {{"requestId", "unknown"}}).is_null());

  CancelFlag flag = app.llm().register_request("req-1");
  EXPECT_TRUE(app.ok("llm_cancel", {{"requestId", "req-1"}}).is_null());
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(app.rejected("llm_cancel", Json::object()),
            "invalid args `requestId` for command `llm_cancel`: command llm_cancel missing required key requestId");
}

}  // namespace
}  // namespace stackmere
