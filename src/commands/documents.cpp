// Command bodies of the document family: listing, import, removal, metadata,
// opening stamps, covers and chapter lists; the SQL and the files belong to
// src/repo.
//
// Threading: each body but the import locks the database mutex once and holds
// it for its whole work, file work included (cover saving runs on the pool,
// and every other database command waits for it). The import (on the pool)
// takes the mutex once per path, only for that path's database step: the
// reading, hashing, copying and flushing of a file, which take minutes for a
// big book on a loaded machine, happen without it.
#include "commands/documents.h"

#include "db/app_state.h"
#include "repo/chapters.h"
#include "repo/chunk_outline.h"
#include "repo/document_import.h"
#include "repo/documents.h"

namespace stackmere::commands {

namespace {

Json documents_json(const std::vector<repo::Document>& docs) {
  Json out = Json::array();
  for (const repo::Document& doc : docs) out.push_back(repo::document_json(doc));
  return out;
}

// The `chapters` argument: records the command layer has already checked, so
// a wrong shape here is a fault of that layer, reported rather than thrown.
Result<std::vector<repo::ChapterInput>> chapter_inputs(const Json& list) {
  std::vector<repo::ChapterInput> out;
  if (!list.is_array()) return AppError::invalid_input("chapters must be a list");
  for (const Json& entry : list) {
    const Json* title = entry.is_object() && entry.contains("title") ? &entry["title"] : nullptr;
    const Json* start = entry.is_object() && entry.contains("unitStart") ? &entry["unitStart"] : nullptr;
    if (title == nullptr || !title->is_string() || start == nullptr || !start->is_number_integer() ||
        (start->is_number_unsigned() && start->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
      return AppError::invalid_input("malformed chapter entry");
    out.push_back({title->get<std::string>(), start->get<int64_t>()});
  }
  return out;
}

}  // namespace

Result<Reply> get_document(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Document doc, repo::load_document(*conn, ctx.state.data_dir, args.str("id")));
  return Reply::json(repo::document_json(doc));
}

Result<Reply> list_documents(CommandContext& ctx, const CommandArgs&) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::Document> docs, repo::list_all_documents(*conn, ctx.state.data_dir));
  return Reply::json(documents_json(docs));
}

Result<Reply> import_documents(CommandContext& ctx, const CommandArgs& args) {
  std::vector<std::string> paths = args.str_list("paths");
  // No transaction around the batch: each document is committed as it is
  // imported, so those before a failing path stay and a later path sees them.
  Json results = Json::array();
  for (const std::string& path : paths) {
    SM_TRY_ASSIGN(repo::StagedImport staged,
                  repo::stage_document_import(ctx.state.data_dir, path, &ctx.state.ending));
    auto conn = ctx.state.db.lock();
    SM_TRY_ASSIGN(repo::ImportResult result, repo::record_document_import(*conn, ctx.state.data_dir, staged));
    results.push_back(repo::import_result_json(result));
  }
  return Reply::json(std::move(results));
}

Result<Reply> remove_document(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::purge_document(*conn, ctx.state.data_dir, args.str("id")));
  return Reply::json(nullptr);
}

Result<Reply> update_document_meta(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::update_document_meta(*conn, args.str("id"), args.opt_str("title"), args.opt_str("authors"),
                                    args.opt_integer("pageCount")));
  return Reply::json(nullptr);
}

Result<Reply> mark_document_opened(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(int64_t stamp, repo::stamp_document_opened(*conn, args.str("id"), args.str("notebookId")));
  return Reply::json(stamp);
}

Result<Reply> save_document_cover(CommandContext& ctx, const CommandArgs& args) {
  std::vector<uint8_t> png = args.bytes("png");
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::store_document_cover(*conn, ctx.state.data_dir, args.str("id"), png));
  return Reply::json(nullptr);
}

Result<Reply> list_document_chapters(CommandContext& ctx, const CommandArgs& args) {
  std::string id = args.str("documentId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::DocumentSection> sections, repo::load_document_chapters(*conn, id));
  if (sections.empty()) {
    // A document that declares no chapters (every EPUB) is outlined from the
    // headings of its retrieval chunks.
    SM_TRY_ASSIGN(sections, repo::chunk_outline(*conn, id));
  }
  Json out = Json::array();
  for (const repo::DocumentSection& section : sections) out.push_back(repo::document_section_json(section));
  return Reply::json(std::move(out));
}

Result<Reply> set_document_chapters(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(std::vector<repo::ChapterInput> chapters, chapter_inputs(args.at("chapters")));
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::replace_document_chapters(*conn, args.str("documentId"), chapters, args.integer("unitCount")));
  return Reply::json(nullptr);
}

}  // namespace stackmere::commands
