// Source index states and clearing a document's text index, through the
// dispatcher, with the current embedding model taken from llm.json.
#include <gtest/gtest.h>

#include <fstream>

#include "llm/credential_store.h"
#include "llm/settings.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::TestApp;

void write_settings(TestApp& app, const std::string& json) {
  std::ofstream(app.data_dir() / "llm.json", std::ios::binary) << json;
}

void add_vector(TestApp& app, const std::string& doc, const std::string& model, int chunks) {
  testing::exec_sql(app.state(), "INSERT INTO chunk_embeddings (chunk_id, model, dims, vec) SELECT id, '" + model +
                                     "', 1, x'00000000' FROM document_chunks WHERE document_id = '" + doc +
                                     "' ORDER BY ord LIMIT " + std::to_string(chunks));
}

Json index_pages(int count) {
  Json pages = Json::array();
  for (int i = 1; i <= count; ++i)
    pages.push_back({{"page", i}, {"text", "Sentence one. " + std::string(1700, 'x') + "."}});
  return pages;
}

TEST(SourceIndexStates, FiguresPerDocumentAndModel) {
  TestApp app;
  std::string banana = testing::insert_document(app.state(), "Banana");
  std::string apple = testing::insert_document(app.state(), "apple");
  std::string cherry = testing::insert_document(app.state(), "cherry");
  app.ok("index_document_content", {{"documentId", banana}, {"pages", index_pages(3)}});
  app.ok("index_document_content", {{"documentId", apple}, {"pages", Json::array({{{"page", 1}, {"text", " "}}})}});
  const int64_t chunks = testing::query_int(
      app.state(), "SELECT count(*) FROM document_chunks WHERE document_id = '" + banana + "'");
  ASSERT_GE(chunks, 3);
  add_vector(app, banana, "nomic", 2);
  add_vector(app, banana, "big,model", 1);

  const Json ids = Json::array({cherry, banana, "ghost", apple, banana});
  struct Case {
    const char* settings;  // llm.json, or empty for none
    int64_t embedded;
  };
  const Case cases[] = {
      {"", 0},
      {R"({"enabled": true, "embeddingModel": "  nomic \n"})", 2},
      {R"({"enabled": false, "embeddingModel": "nomic"})", 0},
      {R"({"enabled": true, "embeddingModel": "big,model"})", 1},
      {R"({"enabled": true, "embeddingModel": 5})", 0},
      {"not json", 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(app.data_dir() / "llm.json");
    if (*c.settings != '\0') write_settings(app, c.settings);
    Json states = app.ok("source_index_states", {{"documentIds", ids}});
    ASSERT_EQ(states.size(), 3u) << states.dump();
    // Ordered by title without regard to case; the id given twice once.
    EXPECT_EQ(states[0]["title"], "apple");
    EXPECT_EQ(states[1]["title"], "Banana");
    EXPECT_EQ(states[2]["title"], "cherry");
    const Json& b = states[1];
    EXPECT_EQ(b["documentId"], banana);
    EXPECT_TRUE(b["contentIndexedAt"].is_number_integer());
    EXPECT_EQ(b["chunks"], chunks);
    EXPECT_EQ(b["embedded"], c.embedded) << c.settings;
    std::vector<std::string> models = b["models"].get<std::vector<std::string>>();
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"big,model", "nomic"}));  // a comma stays inside its name
    // Indexed without text: a time and no chunks. Never indexed: null.
    EXPECT_TRUE(states[0]["contentIndexedAt"].is_number_integer());
    EXPECT_EQ(states[0]["chunks"], 0);
    EXPECT_EQ(states[2], Json({{"documentId", cherry}, {"title", "cherry"}, {"contentIndexedAt", nullptr},
                               {"chunks", 0}, {"embedded", 0}, {"models", Json::array()}}));
  }
  EXPECT_EQ(app.ok("source_index_states", {{"documentIds", Json::array()}}), Json::array());

  // Clearing drops pages, chunks, their full-text rows and vectors.
  EXPECT_EQ(app.ok("clear_source_index", {{"documentId", banana}}), nullptr);
  Json cleared = app.ok("source_index_states", {{"documentIds", Json::array({banana})}});
  EXPECT_EQ(cleared[0], Json({{"documentId", banana}, {"title", "Banana"}, {"contentIndexedAt", nullptr},
                              {"chunks", 0}, {"embedded", 0}, {"models", Json::array()}}));
  for (const char* table : {"document_pages_fts", "document_chunks_fts", "document_chunks"})
    EXPECT_EQ(testing::query_int(app.state(), std::string("SELECT count(*) FROM ") + table +
                                                  " WHERE document_id = '" + banana + "'"),
              0)
        << table;
  EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM chunk_embeddings"), 0);
  EXPECT_EQ(app.ok("is_document_indexed", {{"documentId", banana}}), false);
  EXPECT_EQ(app.ok("clear_source_index", {{"documentId", "ghost"}}), nullptr);
}

// The sources panel asks for its figures whenever a notebook opens; they
// need the embedding model's name and no key, so a locked keyring (each
// call waits for an unlock) must not hold the command thread for them.
TEST(SourceIndexStates, AskNothingOfTheKeyring) {
  llm::MemoryCredentialStore keyring;
  llm::ScopedCredentialStore installed(keyring);
  TestApp app;
  const std::string doc = testing::insert_document(app.state(), "Book");
  write_settings(app, R"({"enabled": true, "preset": "openrouter", "embeddingModel": "nomic",
                          "profiles": {"openrouter": {}, "ollama": {}}})");
  ASSERT_TRUE(keyring.write(llm::api_key_entry_name("openrouter"), "k-router").ok());
  keyring.set_unreadable(true);
  const size_t before = keyring.calls();
  app.ok("source_index_states", {{"documentIds", Json::array({doc})}});
  app.ok("embedding_coverage", {{"documentIds", Json::array({doc})}});
  EXPECT_EQ(keyring.calls(), before);
}

}  // namespace
}  // namespace stackmere
