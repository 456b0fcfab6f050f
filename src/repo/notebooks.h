// The `notebooks` and `notebook_documents` tables: the Notebook record the
// page receives, the notebook list with its counts and covers, creation,
// renaming, deletion with everything its cards own, document membership, and
// the notebook a document opens in (creating its automatic notebook when it
// has none).
//
// Threading: every function runs under the database mutex, which the command
// body holds for the whole call; that is what lets the membership changes and
// the automatic notebook's two inserts run as separate statements without a
// transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/documents.h"

namespace stackmere::repo {

struct Notebook {
  std::string id;
  std::string title;
  int64_t created_at = 0;
  int64_t modified_at = 0;
  int64_t card_count = 0;      // live cards
  int64_t due_count = 0;       // live, unsuspended, due now
  int64_t document_count = 0;  // attached documents
  std::vector<std::string> cover_paths;      // at most four, oldest import first
  std::optional<std::string> auto_document_id;  // set for an automatic notebook
};

// Page contract: keys and their order.
Json notebook_json(const Notebook& notebook);

// Every user notebook, and every automatic notebook that holds a live card,
// most recently changed first, with all counts and up to four cover paths.
// `now` is the moment due times are compared with. A damaged `metadata` value
// only means no cover.
Result<std::vector<Notebook>> notebook_summaries(db::Connection& conn, const std::filesystem::path& data_dir,
                                                 int64_t now);

// A new user notebook with `title` stored as given (the caller trims it).
Result<Notebook> insert_notebook(db::Connection& conn, const std::string& title);

// Retitles (trimmed of Unicode white space). NotFound "notebook <id>".
Status retitle_notebook(db::Connection& conn, const std::string& id, const std::string& title);

// Deletes the notebook with all its cards and what they own (review logs and
// states, tags, links from or to them) in one transaction; documents and
// their files stay. NotFound "notebook <id>" changes nothing.
Status purge_notebook(db::Connection& conn, const std::string& id);

// Attaches (again attaching is no error) and touches the notebook. Database
// "FOREIGN KEY constraint failed" for an unknown notebook or document.
Status link_document_to_notebook(db::Connection& conn, const std::string& notebook_id,
                                 const std::string& document_id);

// Detaches and touches the notebook; the cards stay. InvalidInput when the
// notebook is the document's own automatic notebook; NotFound "document <d> in
// notebook <n>" when there is no such membership.
Status unlink_document_from_notebook(db::Connection& conn, const std::string& notebook_id,
                                     const std::string& document_id);

// The notebook the document opens in: its last notebook while still
// attached, else its automatic notebook, else a new automatic notebook
// titled like the document with the document attached.
Result<Notebook> notebook_for_document(db::Connection& conn, const std::string& document_id,
                                       const std::string& document_title);

// The notebook's documents, oldest import first, each counting the live cards
// of this notebook taken from it. An unknown id gives an empty list.
Result<std::vector<Document>> list_documents_for_notebook(db::Connection& conn, const std::filesystem::path& data_dir,
                                                          const std::string& notebook_id);

}  // namespace stackmere::repo
