// The live card counts of a connection: for each notebook and each document,
// how many live cards it holds, kept as numbers rather than counted again.
// The library listings show a count beside every notebook and every
// document; counted on each listing, those added up every live card of the
// library, however few notebooks or documents were listed.
//
// The counts are tables of the connection's temporary schema (see
// temp_mirror.h). Beside them a third holds the notebook and document of
// every live card; temporary triggers on `cards` keep it equal to the file
// (a card's row is dropped and put back whole on every change of its id,
// notebook, document or deletion, so a REPLACE into cards, which fires no
// delete trigger, cannot count a card twice), and triggers on it move the
// counts. A connection builds them on its first call of
// ensure_live_card_counts (one read of every live card) and keeps them until
// it closes; a rolled-back transaction takes its changes with it; a commit
// through another connection goes around the triggers, and they are then
// built again from the file.
//
// Threading: the caller holds the database mutex, as for every repository call.
#pragma once

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

// The queries read temp.notebook_live_cards (notebook_id, cards) and
// temp.document_live_cards (document_id, cards), each keyed by its id; an
// owner without a row, or with 0, holds no live card. Call it inside the
// transaction that reads them (see read_through_mirrors), saying whether
// that transaction writes. Database error when the cards cannot be read or
// no transaction is open.
Status ensure_live_card_counts(db::Connection& conn, MirrorUse use);

}  // namespace stackmere::repo
