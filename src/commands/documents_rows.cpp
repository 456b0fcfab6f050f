// The documents family's rows: the library's documents, their import, metadata,
// covers and chapters.
// The rows sit here, beside the family's bodies (commands/documents*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/documents.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

constexpr FieldSpec kChapterInputFields[] = {
    {"title", T::String, kReq},
    {"unitStart", T::Integer, kReq},
};
constexpr RecordSchema kChapterInput{"ChapterInput", kChapterInputFields};

}  // namespace

std::vector<CommandSpec> documents_command_rows() {
  return {
      {"get_document", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, get_document, "Document",
       "Answers one document."},
      {"import_documents", CommandKind::Async, {req("paths", T::StringList)}, kInjectState, DbLock::PerStep, import_documents, {"ImportResult", true},
       "Imports PDF and EPUB files into the library."},
      {"list_document_chapters", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, list_document_chapters, {"DocumentSection", true},
       "Lists a document's chapters, stored or from its chunks."},
      {"list_documents", CommandKind::Sync, {}, kInjectState, DbLock::Whole, list_documents, {"Document", true},
       "Lists every document of the library."},
      {"mark_document_opened", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, mark_document_opened, "integer",
       "Stamps a document as opened and answers the time."},
      {"remove_document", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, remove_document, "null",
       "Removes a document and its stored files."},
      {"save_document_cover", CommandKind::Async, {req("id", T::String), req("png", T::ByteList)}, kInjectState, DbLock::Whole, save_document_cover, "null",
       "Stores a document's cover image."},
      {"set_document_chapters", CommandKind::Sync, {req("documentId", T::String), records("chapters", kChapterInput), req("unitCount", T::Integer)}, kInjectState, DbLock::Whole, set_document_chapters, "null",
       "Replaces a document's stored chapter list."},
      {"update_document_meta", CommandKind::Sync, {req("id", T::String), opt("title", T::String), opt("authors", T::String), opt("pageCount", T::Integer)}, kInjectState, DbLock::Whole, update_document_meta, "null",
       "Changes the given metadata of a document."},
  };
}

}  // namespace stackmere::commands
