// The reading family's rows: the reading position, the page-text index and
// reading activity.
// The rows sit here, beside the family's bodies (commands/reading*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/reading.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

constexpr FieldSpec kPageTextFields[] = {
    {"page", T::Integer, kReq},
    {"text", T::String, kReq},
    {"heading", T::String, kOpt},
    {"chapterStart", T::Boolean, kDef},
};
constexpr RecordSchema kPageText{"PageText", kPageTextFields};

}  // namespace

std::vector<CommandSpec> reading_command_rows() {
  return {
      {"index_document_content", CommandKind::Async, {req("documentId", T::String), records("pages", kPageText)}, kInjectState, DbLock::Whole, index_document_content, "null",
       "Stores a document's extracted page text and its retrieval chunks."},
      {"is_document_indexed", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, is_document_indexed, "boolean",
       "Whether a document's page text has been indexed."},
      {"reading_activity", CommandKind::Sync, {req("dayOffsetMs", T::Integer), req("fromDay", T::Integer), req("toDay", T::Integer)}, kInjectState, DbLock::Whole, reading_activity, "ReadingActivity",
       "Answers the reading figures of a range of days."},
      {"reading_day_detail", CommandKind::Sync, {req("dayOffsetMs", T::Integer), req("day", T::Integer)}, kInjectState, DbLock::Whole, reading_day_detail, "ReadingDayDetail",
       "Answers the reading figures of one day."},
      {"record_reading_session", CommandKind::Sync, {req("documentId", T::String), req("startedAt", T::Integer), req("endedAt", T::Integer), req("activeMs", T::Integer), req("listenedMs", T::Integer), req("pagesRead", T::Number)}, kInjectState, DbLock::Whole, record_reading_session, "null",
       "Records one slice of reading and listening time."},
      {"reset_reading_progress", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, reset_reading_progress, "null",
       "Forgets a document's reading position."},
      {"search_document_content", CommandKind::Sync, {req("query", T::String), opt("limit", T::Integer)}, kInjectState, DbLock::Whole, search_document_content, {"ContentSearchHit", true},
       "Searches the indexed page text of every document."},
      {"update_reading_position", CommandKind::Sync, {req("id", T::String), req("anchor", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, update_reading_position, "null",
       "Stores a document's reading position."},
  };
}

}  // namespace stackmere::commands
