// The notebooks family's rows: notebooks and the documents they hold.
// The rows sit here, beside the family's bodies (commands/notebooks*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/notebooks.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

std::vector<CommandSpec> notebooks_command_rows() {
  return {
      {"attach_document_to_notebook", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, attach_document_to_notebook, "null",
       "Adds a document to a notebook."},
      {"create_notebook", CommandKind::Sync, {req("title", T::String)}, kInjectState, DbLock::Whole, create_notebook, "Notebook",
       "Creates a notebook."},
      {"delete_notebook", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, delete_notebook, "null",
       "Deletes a notebook for good."},
      {"detach_document_from_notebook", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, detach_document_from_notebook, "null",
       "Removes a document from a notebook."},
      {"list_notebook_documents", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_notebook_documents, {"Document", true},
       "Lists the documents of a notebook."},
      {"list_notebooks", CommandKind::Sync, {}, kInjectState, DbLock::Whole, list_notebooks, {"Notebook", true},
       "Lists every notebook."},
      {"rename_notebook", CommandKind::Sync, {req("id", T::String), req("title", T::String)}, kInjectState, DbLock::Whole, rename_notebook, "null",
       "Renames a notebook."},
      {"resolve_document_notebook", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, resolve_document_notebook, "Notebook",
       "Answers the notebook a document opens in, making one when needed."},
  };
}

}  // namespace stackmere::commands
