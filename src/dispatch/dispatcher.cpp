// The dispatcher's two execution lanes and the path of one call: name lookup,
// argument reading, the body, and the reply. See dispatcher.h.
//
// Threads and locks:
// - The command thread takes calls from a FIFO queue (guarded by `mutex`,
//   held only to push or pop) and runs each synchronous call to its end
//   before taking the next, so synchronous commands never overlap.
// - Asynchronous calls are posted to an asio::thread_pool; several run at once.
// - The dispatcher itself takes no other lock. Bodies take the database mutex
//   of AppState themselves; the event hub's lock is taken only to read the
//   last sequence number just before a reply is handed to its responder.
#include "dispatch/dispatcher.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "dispatch/args.h"
#include "dispatch/command.h"
#include "dispatch/command_spec.h"
#include "dispatch/event_hub.h"

namespace stackmere {

struct Dispatcher::Impl {
  Impl(const AppContext& context, std::span<const CommandSpec> table, unsigned async_threads)
      : context(context), table(table), pool(async_threads == 0 ? 1 : async_threads) {
    for (const CommandSpec& spec : table) by_name.emplace(spec.name, &spec);
  }

  const CommandSpec* find(std::string_view name) const {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
  }

  void respond(const Responder& responder, Reply reply) const {
    reply.event_seq = context.events->last_seq();
    responder(std::move(reply));
  }

  // Reads the arguments and runs the body. Runs on the command thread or a
  // pool thread. The text is let go once read, so a large call does not keep
  // its text and its values at once while the body runs.
  Reply compute(const CommandSpec& spec, std::string& args_json) const {
    args::ReadArgs read = args::read_args(spec.name, spec.args, args_json);
    std::string().swap(args_json);
    if (!read.ok) return Reply::reject(std::move(read.rejection));
    CommandContext ctx{*context.state, *context.llm, *context.events};
    CommandArgs arguments(std::move(read.values));
    Result<Reply> result = spec.body(ctx, arguments);
    return result.ok() ? std::move(result).value() : Reply::reject(result.error().message());
  }

  void command_loop() {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        next = std::move(queue.front());
        queue.pop_front();
      }
      next();
    }
  }

  AppContext context;
  std::span<const CommandSpec> table;
  std::unordered_map<std::string_view, const CommandSpec*> by_name;  // built once; read without a lock

  std::mutex mutex;  // guards `queue` and `stopping`
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
  std::thread command_thread;

  asio::thread_pool pool;
};

Dispatcher::Dispatcher(AppContext context, std::span<const CommandSpec> table, unsigned async_threads)
    : context_(std::move(context)), impl_(std::make_unique<Impl>(context_, table, async_threads)) {
  if (!context_.state || !context_.llm || !context_.events) {
    std::fprintf(stderr, "Dispatcher needs AppState, LlmState and the event hub\n");
    std::abort();
  }
  impl_->command_thread = std::thread([impl = impl_.get()] { impl->command_loop(); });
}

Dispatcher::~Dispatcher() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
    dropped.swap(impl_->queue);
  }
  impl_->wake.notify_all();
  impl_->pool.stop();  // queued tasks are abandoned; running ones finish
  // Before any wait: the running synchronous command may itself be waiting
  // for the database mutex that a long backup or indexing holds, so joining
  // the command thread first would wait for that work to end on its own.
  if (context_.cancel_running) context_.cancel_running();
  impl_->command_thread.join();
  impl_->pool.join();
  // `dropped` goes here: its responders are destroyed unanswered.
}

void Dispatcher::invoke(std::string_view name, std::string args_json, Responder respond) {
  const CommandSpec* spec = impl_->find(name);
  if (!spec) {
    impl_->respond(respond, Reply::reject("Command " + std::string(name) + " not found"));
    return;
  }
  Impl* impl = impl_.get();

  if (spec->kind == CommandKind::Sync) {
    auto task = [impl, spec, args = std::move(args_json), respond = std::move(respond)]() mutable {
      // An exception here ends the program, as a fault in a synchronous command must.
      impl->respond(respond, impl->compute(*spec, args));
    };
    {
      std::lock_guard<std::mutex> lock(impl->mutex);
      if (impl->stopping) return;
      impl->queue.emplace_back(std::move(task));
    }
    impl->wake.notify_one();
    return;
  }

  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (impl->stopping) return;
  }
  asio::post(impl->pool, [impl, spec, args = std::move(args_json), respond = std::move(respond)]() mutable {
    // A fault in one asynchronous body must neither take the pool thread (and
    // with it the program) down nor leave the page's call waiting forever: the
    // call is answered with the fault's text instead.
    Reply reply;
    try {
      reply = impl->compute(*spec, args);
    } catch (const std::exception& e) {
      reply = Reply::reject("command " + std::string(spec->name) + " failed unexpectedly: " + e.what());
    } catch (...) {
      reply = Reply::reject("command " + std::string(spec->name) + " failed unexpectedly");
    }
    impl->respond(respond, std::move(reply));
  });
}

Reply Dispatcher::call(std::string_view name, std::string_view args_json) {
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> answer = promise->get_future();
  invoke(name, std::string(args_json), [promise](Reply reply) { promise->set_value(std::move(reply)); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Reply::reject("the dispatcher stopped before answering " + std::string(name));
  }
}

}  // namespace stackmere
