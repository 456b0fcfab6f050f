// The program's end while long work runs: the dispatcher, as it stops, tells
// the running work to stop, and that work gives up at once and leaves what a
// kill would leave. Each case starts the work, waits until it is under way,
// ends the program and checks how long the end took and what is left.
//
// The bound on the end is generous for a loaded CI machine (the work should
// notice within about a second) and below what the work took on its own
// before it could notice: the read-aloud and web translation clients' 15 s
// time-out, the 120 s bound of a model translation or model list, a stalled
// stream's unbounded wait, and minutes for a gigabyte's copy under load.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/program_end.h"
#include "llm/settings.h"
#include "repo/document_files.h"
#include "repo/documents.h"
#include "testing/direct_sql.h"
#include "testing/fake_model_server.h"
#include "testing/fake_web_services.h"
#include "testing/model_stream.h"
#include "testing/study_rows.h"
#include "testing/sparse_pdf.h"
#include "testing/test_app.h"
#include "testing/wait_until.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using testing::CannedReply;
using testing::FakeModelServer;
using testing::FakeWebServices;
using testing::TestApp;
using testing::sparse_pdf;
using testing::wait_until;

constexpr std::chrono::seconds kEndBound{10};

// How long the program's end takes.
std::chrono::milliseconds time_end(TestApp& app) {
  const auto begun = std::chrono::steady_clock::now();
  app.end_program();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
}

void expect_stopped_by_the_end(std::future<Reply>& reply, const std::string& name) {
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::ready) << name;
  const Reply answered = reply.get();
  ASSERT_EQ(answered.kind, Reply::Kind::Rejection) << name << ": " << testing::describe(answered);
  EXPECT_NE(answered.rejection.find(kProgramEndingCause), std::string::npos) << name << ": " << answered.rejection;
}

TEST(ProgramEnd, StopsRequestsToServicesThatHaveGoneSilent) {
  struct Case {
    std::string name;
    std::string command;
    std::function<void(llm::LlmSettings&, const std::string& model_url)> settings;
    std::string model_path;  // the silent model path, or empty for the web services
    bool answered_ending;    // the reply names the end (a streamed answer keeps what it had)
  };
  auto model_translation = [](const char* request) {
    return [request](llm::LlmSettings& s, const std::string& url) {
      s.enabled = true;
      s.base_url = url;
      s.chat_model = "llama3";
      s.translation_provider = "model";
      s.translation_request = request;
    };
  };
  const Json translate = {{"text", "A stalled translation"}, {"targetLanguage", "de"}};
  const Case cases[] = {
      {"model translation, raw prompt", "translate_text", model_translation("prompt"), "/v1/completions", true},
      {"model translation, chat", "translate_text", model_translation("chat"), "/v1/chat/completions", true},
      {"web translation", "translate_text", [](llm::LlmSettings&, const std::string&) {}, "", true},
      {"read aloud", "synthesize_speech", [](llm::LlmSettings&, const std::string&) {}, "", true},
      {"model list", "llm_models",
       [](llm::LlmSettings& s, const std::string& url) { s.base_url = url; }, "/v1/models", true},
      {"streamed explanation", "llm_explain",
       [](llm::LlmSettings& s, const std::string& url) {
         s.enabled = true;
         s.base_url = url;
         s.chat_model = "llama3";
       },
       "/v1/chat/completions", false},
  };
  for (const Case& c : cases) {
    TestApp app;
    FakeModelServer model;
    FakeWebServices web;
    model.on(c.model_path.empty() ? "/v1/none" : c.model_path,
             c.command == "llm_explain" ? CannedReply::head_then_stall({testing::stream_delta("Entropy ")})
                                        : CannedReply::silent());
    web.answer_translation(CannedReply::silent());
    web.answer_speech(CannedReply::silent());
    llm::LlmSettings settings;
    c.settings(settings, model.url("/v1"));
    ASSERT_TRUE(llm::write_llm_settings(app.data_dir(), settings, false).ok()) << c.name;

    Json args = translate;
    if (c.command == "synthesize_speech") args = {{"text", "Read me"}, {"language", "en"}};
    if (c.command == "llm_models") args = Json::object();
    if (c.command == "llm_explain") {
      args = {{"question", {{"requestId", "x1"}, {"text", "Entropy rises."}, {"mode", "explain"}}}};
    }
    std::future<Reply> reply = app.start(c.command, args);
    ASSERT_TRUE(wait_until([&] { return !model.requests().empty() || !web.requests().empty(); })) << c.name;

    EXPECT_LT(time_end(app), kEndBound) << c.name;
    if (c.answered_ending) expect_stopped_by_the_end(reply, c.name);
  }
}

bool folder_holds_anything(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(folder, ec) && !fs::is_empty(folder, ec);
}

TEST(ProgramEnd, StopsAGigabyteImportMidCopyAndKeepsNothingOfIt) {
  TestApp app;
  const fs::path source = sparse_pdf(app.data_dir().parent_path(), off_t{2} << 30);
  const fs::path documents = repo::documents_dir(app.data_dir());

  std::future<Reply> reply = app.start("import_documents", {{"paths", Json::array({source.string()})}});
  // The copy's working file shows the import is under way.
  ASSERT_TRUE(wait_until([&] { return folder_holds_anything(documents); }));

  EXPECT_LT(time_end(app), kEndBound);
  expect_stopped_by_the_end(reply, "import");
  auto conn = app.state().db.lock();
  auto listed = repo::list_all_documents(*conn, app.data_dir());
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed.value().empty()) << "the half-imported book has no row";
  EXPECT_FALSE(folder_holds_anything(documents)) << "neither a stored copy nor its working file remains";
}

// Whether this process has a file open inside `folder` (an export's working
// file is unnamed until it is whole, so only its open descriptor shows it).
bool working_file_open_in(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(fd.path(), unreadable);
    if (!unreadable && target.native().starts_with(folder.native() + "/")) return true;
  }
  return false;
}

TEST(ProgramEnd, StopsABackupMidArchiveAndWritesNoArchive) {
  TestApp app;
  const fs::path documents = repo::documents_dir(app.data_dir());
  fs::create_directories(documents);
  // A stored copy's name, so that the backup takes it.
  fs::rename(sparse_pdf(app.data_dir().parent_path(), off_t{2} << 30), documents / (std::string(64, 'a') + ".pdf"));
  const fs::path out = app.data_dir().parent_path() / "out";
  fs::create_directories(out);

  std::future<Reply> reply = app.start("export_backup", {{"dest", (out / "library.zip").string()}});
  ASSERT_TRUE(wait_until([&] { return working_file_open_in(out); }));

  EXPECT_LT(time_end(app), kEndBound);
  expect_stopped_by_the_end(reply, "backup");
  EXPECT_FALSE(folder_holds_anything(out)) << "neither an archive nor a working file";
}

// A book's text handed in as the program ends is not indexed at all: no
// chunks and no page rows, as a kill before the first transaction leaves it.
TEST(ProgramEnd, IndexingThatArrivesAtTheEndStoresNothing) {
  TestApp app;
  const std::string document = testing::insert_document(app.state(), "Heat");
  app.state().ending.store(true);
  const Json pages = Json::array({{{"page", 1}, {"text", "Entropy rises in a closed system."}}});
  EXPECT_EQ(app.rejected("index_document_content", {{"documentId", document}, {"pages", pages}}),
            std::string("io error: ") + kProgramEndingCause);
  EXPECT_EQ(app.ok("is_document_indexed", {{"documentId", document}}), false);
  EXPECT_EQ(testing::count(app, "SELECT count(*) FROM document_chunks"), 0);
}

}  // namespace
}  // namespace stackmere
