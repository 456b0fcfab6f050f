// TestApp: see test_app.h.
#include "testing/test_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/command_table.h"
#include "app/startup.h"
#include "db/database.h"

namespace stackmere::testing {

namespace {

// mkdtemp replaces the six X's inside the buffer it is given, so `pattern` must be writable and
// holds the real folder name afterwards. `parent` must already exist.
std::filesystem::path make_temp_dir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "stackmere-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

}  // namespace

std::string describe(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Json: return "JSON " + dump_json(reply.value);
    case Reply::Kind::JsonText: return "JSON text " + reply.text;
    case Reply::Kind::Bytes: return std::to_string(reply.bytes.size()) + " bytes";
    case Reply::Kind::Rejection: return "rejection \"" + reply.rejection + "\"";
  }
  // Reached only for a value outside the four kinds above.
  return "?";
}

TestApp::TestApp() : TestApp(std::filesystem::temp_directory_path()) {}

// root_ is declared before data_dir_ in the class and so is initialised first; data_dir_ is built
// from it and depends on that order.
TestApp::TestApp(const std::filesystem::path& parent)
    : root_(make_temp_dir(parent)), data_dir_(root_ / "com.stackmere.app") {
  // Saved before it is overwritten; an unset variable stays nullopt, so the destructor can tell
  // unset from empty. The environment belongs to the whole process, so overlapping TestApps must
  // end in reverse order to restore it.
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) saved_xdg_ = xdg;
  setenv("XDG_DATA_HOME", root_.c_str(), 1);
  std::filesystem::create_directories(data_dir_);

  auto conn = db::open_database(data_dir_ / "stackmere.db");
  if (!conn.ok()) {
    std::string message = conn.error().message();
    std::error_code ignored;
    // A constructor that throws never gets its destructor run, so the folder is removed here.
    std::filesystem::remove_all(root_, ignored);
    throw std::runtime_error("failed to open database: " + message);
  }
  events_ = std::make_unique<EventHub>();
  state_ = std::make_shared<AppState>(data_dir_, std::move(conn).value());
  llm_ = std::make_shared<LlmState>();
  // The dispatcher gets the event hub as a plain pointer, so events_ must outlive it.
  dispatcher_ = std::make_unique<Dispatcher>(
      AppContext{state_, llm_, events_.get(), stop_running_work(state_, llm_)}, command_table());
}

void TestApp::end_program() { dispatcher_.reset(); }

TestApp::~TestApp() {
  // The dispatcher goes first because its work uses the state and the event hub; the reset does
  // nothing if end_program already ran. The state is released before the folder holding its
  // database is removed.
  dispatcher_.reset();
  state_.reset();
  llm_.reset();
  events_.reset();
  if (saved_xdg_)
    setenv("XDG_DATA_HOME", saved_xdg_->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

Reply TestApp::call(std::string_view name, const Json& args) { return dispatcher_->call(name, args.dump()); }

Reply TestApp::call_text(std::string_view name, std::string_view args_json) {
  return dispatcher_->call(name, args_json);
}

std::future<Reply> TestApp::start(std::string_view name, const Json& args) {
  // Copies of the callback share this one promise. If the last is destroyed without a call, the
  // promise goes with it and the future reports a broken promise instead of waiting forever.
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> reply = promise->get_future();
  dispatcher_->invoke(name, args.dump(), [promise](Reply r) { promise->set_value(std::move(r)); });
  return reply;
}

Json TestApp::ok(std::string_view name, const Json& args) {
  Reply reply = call(name, args);
  if (reply.kind == Reply::Kind::JsonText) {
    // Parsing without exceptions turns malformed text into a discarded value, so the failure can
    // show the command and the text it answered.
    Json value = Json::parse(reply.text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) ADD_FAILURE() << name << " " << args.dump() << " answered no JSON: " << reply.text;
    return value;
  }
  if (reply.kind != Reply::Kind::Json) {
    ADD_FAILURE() << name << " " << args.dump() << " answered " << describe(reply);
    return nullptr;
  }
  return reply.value;
}

std::string TestApp::rejected(std::string_view name, const Json& args) {
  Reply reply = call(name, args);
  if (reply.kind != Reply::Kind::Rejection) {
    ADD_FAILURE() << name << " " << args.dump() << " was not rejected: " << describe(reply);
    // The test goes on after the failure, with an empty string to compare.
    return {};
  }
  return reply.rejection;
}

std::vector<uint8_t> TestApp::bytes(std::string_view name, const Json& args) {
  Reply reply = call(name, args);
  if (reply.kind != Reply::Kind::Bytes) {
    ADD_FAILURE() << name << " " << args.dump() << " answered " << describe(reply);
    return {};
  }
  return reply.bytes;
}

}  // namespace stackmere::testing
