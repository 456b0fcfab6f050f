// The migration scripts, verbatim as they run. Each is plain multi-statement
// SQL; the runner wraps it in BEGIN/COMMIT together with the new version
// number, so a script never manages its own transaction. Foreign keys are
// enforced while they run.
#include "db/migrations.h"

#include <array>

namespace stackmere::db {
namespace {

// 1: the library, the cards with their tree, links, review, tags and the
// first card full-text index (excerpt and note only).
constexpr std::string_view kScript1 = R"sql(
CREATE TABLE documents (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('pdf', 'epub')),
  title TEXT NOT NULL,
  authors TEXT,
  file_hash TEXT NOT NULL UNIQUE,
  file_name TEXT NOT NULL,
  page_count INTEGER,
  metadata TEXT,
  added_at INTEGER NOT NULL,
  last_opened_at INTEGER,
  reading_position TEXT
);

CREATE TABLE notebooks (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  modified_at INTEGER NOT NULL
);

CREATE TABLE notebook_documents (
  notebook_id TEXT NOT NULL REFERENCES notebooks(id),
  document_id TEXT NOT NULL REFERENCES documents(id),
  PRIMARY KEY (notebook_id, document_id)
);

CREATE TABLE cards (
  id TEXT PRIMARY KEY,
  notebook_id TEXT NOT NULL REFERENCES notebooks(id),
  document_id TEXT REFERENCES documents(id),
  anchor TEXT,
  excerpt_text TEXT,
  excerpt_image TEXT,
  note_md TEXT,
  color TEXT NOT NULL DEFAULT 'yellow',
  parent_card_id TEXT REFERENCES cards(id),
  sort_order REAL NOT NULL DEFAULT 0,
  collapsed INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  deleted_at INTEGER
);

CREATE INDEX idx_cards_notebook ON cards(notebook_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_cards_document ON cards(document_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_cards_parent ON cards(parent_card_id) WHERE deleted_at IS NULL;

CREATE TABLE card_links (
  from_card_id TEXT NOT NULL REFERENCES cards(id),
  to_card_id TEXT NOT NULL REFERENCES cards(id),
  label TEXT,
  PRIMARY KEY (from_card_id, to_card_id)
);

CREATE TABLE review_states (
  card_id TEXT PRIMARY KEY REFERENCES cards(id),
  state INTEGER NOT NULL DEFAULT 0,
  due INTEGER NOT NULL,
  stability REAL NOT NULL DEFAULT 0,
  difficulty REAL NOT NULL DEFAULT 0,
  reps INTEGER NOT NULL DEFAULT 0,
  lapses INTEGER NOT NULL DEFAULT 0,
  last_review INTEGER,
  suspended INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX idx_review_due ON review_states(due) WHERE suspended = 0;

CREATE TABLE review_logs (
  id TEXT PRIMARY KEY,
  card_id TEXT NOT NULL REFERENCES cards(id),
  rating INTEGER NOT NULL,
  reviewed_at INTEGER NOT NULL,
  elapsed_ms INTEGER,
  fsrs_log TEXT
);

CREATE INDEX idx_review_logs_card ON review_logs(card_id);

CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);

CREATE TABLE card_tags (
  card_id TEXT NOT NULL REFERENCES cards(id),
  tag_id TEXT NOT NULL REFERENCES tags(id),
  PRIMARY KEY (card_id, tag_id)
);

CREATE VIRTUAL TABLE cards_fts USING fts5(
  excerpt_text,
  note_md,
  content='cards',
  content_rowid='rowid'
);

CREATE TRIGGER cards_fts_insert AFTER INSERT ON cards BEGIN
  INSERT INTO cards_fts(rowid, excerpt_text, note_md)
  VALUES (new.rowid, new.excerpt_text, new.note_md);
END;

CREATE TRIGGER cards_fts_delete AFTER DELETE ON cards BEGIN
  INSERT INTO cards_fts(cards_fts, rowid, excerpt_text, note_md)
  VALUES ('delete', old.rowid, old.excerpt_text, old.note_md);
END;

CREATE TRIGGER cards_fts_update AFTER UPDATE OF excerpt_text, note_md ON cards BEGIN
  INSERT INTO cards_fts(cards_fts, rowid, excerpt_text, note_md)
  VALUES ('delete', old.rowid, old.excerpt_text, old.note_md);
  INSERT INTO cards_fts(rowid, excerpt_text, note_md)
  VALUES (new.rowid, new.excerpt_text, new.note_md);
END;
)sql";

// 2: manual canvas positions.
constexpr std::string_view kScript2 = R"sql(
ALTER TABLE cards ADD COLUMN pos_x REAL;
ALTER TABLE cards ADD COLUMN pos_y REAL;
)sql";

// 3: group cards drawn as frames.
constexpr std::string_view kScript3 = R"sql(
ALTER TABLE cards ADD COLUMN is_group INTEGER NOT NULL DEFAULT 0;
)sql";

// 4: the automatic notebook of a document.
constexpr std::string_view kScript4 = R"sql(
ALTER TABLE notebooks ADD COLUMN auto_document_id TEXT;
)sql";

// 5: the page-text index, written and cleared by the indexing code itself.
constexpr std::string_view kScript5 = R"sql(
CREATE VIRTUAL TABLE document_pages_fts USING fts5(
  document_id UNINDEXED,
  page UNINDEXED,
  content,
  tokenize = 'unicode61'
);
)sql";

// 6: manual group frame sizes.
constexpr std::string_view kScript6 = R"sql(
ALTER TABLE cards ADD COLUMN frame_w REAL;
ALTER TABLE cards ADD COLUMN frame_h REAL;
)sql";

// 7: card titles, and the card index rebuilt to search them too.
constexpr std::string_view kScript7 = R"sql(
ALTER TABLE cards ADD COLUMN display_title TEXT;

DROP TRIGGER cards_fts_insert;
DROP TRIGGER cards_fts_delete;
DROP TRIGGER cards_fts_update;
DROP TABLE cards_fts;

CREATE VIRTUAL TABLE cards_fts USING fts5(
  display_title,
  excerpt_text,
  note_md,
  content='cards',
  content_rowid='rowid'
);

CREATE TRIGGER cards_fts_insert AFTER INSERT ON cards BEGIN
  INSERT INTO cards_fts(rowid, display_title, excerpt_text, note_md)
  VALUES (new.rowid, new.display_title, new.excerpt_text, new.note_md);
END;

CREATE TRIGGER cards_fts_delete AFTER DELETE ON cards BEGIN
  INSERT INTO cards_fts(cards_fts, rowid, display_title, excerpt_text, note_md)
  VALUES ('delete', old.rowid, old.display_title, old.excerpt_text, old.note_md);
END;

CREATE TRIGGER cards_fts_update AFTER UPDATE OF display_title, excerpt_text, note_md ON cards BEGIN
  INSERT INTO cards_fts(cards_fts, rowid, display_title, excerpt_text, note_md)
  VALUES ('delete', old.rowid, old.display_title, old.excerpt_text, old.note_md);
  INSERT INTO cards_fts(rowid, display_title, excerpt_text, note_md)
  VALUES (new.rowid, new.display_title, new.excerpt_text, new.note_md);
END;

INSERT INTO cards_fts(cards_fts) VALUES ('rebuild');
)sql";

// 8: saved canvas views.
constexpr std::string_view kScript8 = R"sql(
CREATE TABLE canvas_views (
  id TEXT PRIMARY KEY,
  notebook_id TEXT NOT NULL REFERENCES notebooks(id) ON DELETE CASCADE,
  name TEXT NOT NULL COLLATE NOCASE,
  focused_card_id TEXT REFERENCES cards(id) ON DELETE SET NULL,
  viewport_x REAL NOT NULL,
  viewport_y REAL NOT NULL,
  viewport_zoom REAL NOT NULL CHECK (viewport_zoom BETWEEN 0.2 AND 2.0),
  density TEXT NOT NULL CHECK (density IN ('compact', 'standard', 'study')),
  outline_open INTEGER NOT NULL DEFAULT 0 CHECK (outline_open IN (0, 1)),
  created_at INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  UNIQUE (notebook_id, name)
);

CREATE INDEX idx_canvas_views_notebook ON canvas_views(notebook_id, modified_at DESC);
)sql";

// 9: the notebook inbox; group frames made earlier never come up for review.
constexpr std::string_view kScript9 = R"sql(
ALTER TABLE cards ADD COLUMN in_inbox INTEGER NOT NULL DEFAULT 0 CHECK(in_inbox IN (0, 1));

CREATE INDEX idx_cards_notebook_inbox ON cards(notebook_id, created_at DESC)
  WHERE deleted_at IS NULL AND in_inbox = 1;

UPDATE review_states SET suspended = 1
WHERE card_id IN (SELECT id FROM cards WHERE is_group = 1);
)sql";

// 10: the indexing time; documents that already have page rows count as
// indexed at their import time.
constexpr std::string_view kScript10 = R"sql(
ALTER TABLE documents ADD COLUMN content_indexed_at INTEGER;

UPDATE documents SET content_indexed_at = added_at
WHERE id IN (SELECT document_id FROM document_pages_fts);
)sql";

// 11: the notebook a document was last read in.
constexpr std::string_view kScript11 = R"sql(
ALTER TABLE documents ADD COLUMN last_notebook_id TEXT REFERENCES notebooks(id) ON DELETE SET NULL;
)sql";

// 12: no schema change. The runner repairs stored excerpt texts right after
// this version commits.
constexpr std::string_view kScript12 = R"sql(
-- Stored excerpts are normalised once (paragraphs, joined hyphenation) by the
-- repair that runs after this version is recorded.
)sql";

// 13: reading sessions.
constexpr std::string_view kScript13 = R"sql(
CREATE TABLE reading_sessions (
  id TEXT PRIMARY KEY,
  document_id TEXT REFERENCES documents(id),
  started_at INTEGER NOT NULL,
  ended_at INTEGER NOT NULL,
  active_ms INTEGER NOT NULL,
  pages_read REAL NOT NULL DEFAULT 0
);

CREATE INDEX idx_reading_sessions_started ON reading_sessions(started_at);
CREATE INDEX idx_reading_sessions_document ON reading_sessions(document_id);
)sql";

// 14: the assistant's passages, their index and vectors, and chat threads;
// every document is indexed again so passages get built.
constexpr std::string_view kScript14 = R"sql(
CREATE TABLE document_chunks (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  ord INTEGER NOT NULL,
  page_start INTEGER NOT NULL,
  page_end INTEGER NOT NULL,
  text TEXT NOT NULL,
  UNIQUE (document_id, ord)
);

CREATE VIRTUAL TABLE document_chunks_fts USING fts5(
  chunk_id UNINDEXED,
  document_id UNINDEXED,
  content,
  tokenize = 'unicode61'
);

CREATE TABLE chunk_embeddings (
  chunk_id TEXT PRIMARY KEY REFERENCES document_chunks(id) ON DELETE CASCADE,
  model TEXT NOT NULL,
  dims INTEGER NOT NULL,
  vec BLOB NOT NULL
);

CREATE INDEX idx_chunk_embeddings_model ON chunk_embeddings(model);

CREATE TABLE chat_threads (
  id TEXT PRIMARY KEY,
  notebook_id TEXT NOT NULL REFERENCES notebooks(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  scope TEXT NOT NULL,
  document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
  created_at INTEGER NOT NULL,
  modified_at INTEGER NOT NULL
);

CREATE INDEX idx_chat_threads_notebook ON chat_threads(notebook_id, modified_at DESC);

CREATE TABLE chat_messages (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES chat_threads(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  citations TEXT,
  created_at INTEGER NOT NULL
);

CREATE INDEX idx_chat_messages_thread ON chat_messages(thread_id, created_at);

UPDATE documents SET content_indexed_at = NULL;
)sql";

// 15: passage headings; the readers hand their text over again with them.
constexpr std::string_view kScript15 = R"sql(
ALTER TABLE document_chunks ADD COLUMN heading TEXT;

UPDATE documents SET content_indexed_at = NULL;
)sql";

// 16: passages and vectors made before headings existed are dropped.
constexpr std::string_view kScript16 = R"sql(
DELETE FROM document_chunks_fts;
DELETE FROM document_chunks;
UPDATE documents SET content_indexed_at = NULL;
)sql";

// 17: vectors keyed by passage and model, so several models can coexist.
constexpr std::string_view kScript17 = R"sql(
CREATE TABLE chunk_embeddings_per_model (
  chunk_id TEXT NOT NULL REFERENCES document_chunks(id) ON DELETE CASCADE,
  model TEXT NOT NULL,
  dims INTEGER NOT NULL,
  vec BLOB NOT NULL,
  PRIMARY KEY (chunk_id, model)
);

INSERT INTO chunk_embeddings_per_model (chunk_id, model, dims, vec)
SELECT chunk_id, model, dims, vec FROM chunk_embeddings;

DROP TABLE chunk_embeddings;

ALTER TABLE chunk_embeddings_per_model RENAME TO chunk_embeddings;

CREATE INDEX idx_chunk_embeddings_model ON chunk_embeddings(model);
)sql";

// 18: threads bound to a chapter.
constexpr std::string_view kScript18 = R"sql(
ALTER TABLE chat_threads ADD COLUMN chapter TEXT;
)sql";

// 19: the chapter lists documents declare.
constexpr std::string_view kScript19 = R"sql(
CREATE TABLE document_chapters (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  ord INTEGER NOT NULL,
  title TEXT NOT NULL,
  unit_start INTEGER NOT NULL,
  unit_end INTEGER NOT NULL,
  PRIMARY KEY (document_id, ord)
);
)sql";

// 20: the unit range of a thread's chapter.
constexpr std::string_view kScript20 = R"sql(
ALTER TABLE chat_threads ADD COLUMN chapter_start INTEGER;
ALTER TABLE chat_threads ADD COLUMN chapter_end INTEGER;
)sql";

// 21: passages are now cut at chapter boundaries; page rows stay so content
// search keeps working until each document is extracted again.
constexpr std::string_view kScript21 = R"sql(
UPDATE documents SET content_indexed_at = NULL;
)sql";

// 22: read-aloud time beside reading time.
constexpr std::string_view kScript22 = R"sql(
ALTER TABLE reading_sessions ADD COLUMN listened_ms INTEGER NOT NULL DEFAULT 0;
)sql";

constexpr std::array<std::string_view, kSchemaVersion> kScripts = {
    kScript1,  kScript2,  kScript3,  kScript4,  kScript5,  kScript6,  kScript7,  kScript8,
    kScript9,  kScript10, kScript11, kScript12, kScript13, kScript14, kScript15, kScript16,
    kScript17, kScript18, kScript19, kScript20, kScript21, kScript22,
};

}  // namespace

std::span<const std::string_view> migration_scripts() { return kScripts; }

}  // namespace stackmere::db
