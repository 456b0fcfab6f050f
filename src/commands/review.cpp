// Spaced-repetition review: the command bodies of this family. Each locks the
// database mutex (AppState::db) for its whole body; `now` is read only once
// the mutex is held, and one value serves every statement of a command. Each
// change runs in one transaction inside the review repository.
#include "commands/review.h"

#include <optional>
#include <string>

#include "base/ids.h"
#include "db/app_state.h"
#include "repo/review.h"

namespace stackmere::commands {

namespace {

// Field readers for the record arguments, which the dispatcher has already
// checked and normalised to objects with every declared field present. A
// field of the wrong type is refused rather than thrown.
Result<int64_t> int_field(const Json& record, const char* key) {
  auto it = record.find(key);
  // An absent key gets the same refusal as a wrong type. A number stored as floating point is
  // refused even when it is whole, so 3.0 fails where 3 passes.
  if (it == record.end() || !it->is_number_integer()) return AppError::invalid_input(std::string(key) + " must be an integer");
  // The integer test above also accepts unsigned storage, which reaches past int64_t. Without this
  // check 9223372036854775808 would be converted to a negative number. The unsigned test comes
  // first so that a negative value is not read as uint64_t.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    return AppError::invalid_input(std::string(key) + " is out of range");
  return it->get<int64_t>();
}

// Takes integers as well as fractions, so a stability sent as 3 is read as 3.0.
Result<double> number_field(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return AppError::invalid_input(std::string(key) + " must be a number");
  return it->get<double>();
}

// An absent key and an explicit null both give an empty optional. Any other value goes through
// int_field, so the type and range refusals are the same as for a required field.
Result<std::optional<int64_t>> opt_int_field(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::optional<int64_t>();
  SM_TRY_ASSIGN(int64_t value, int_field(record, key));
  return std::optional<int64_t>(value);
}

// Only an absent key or null counts as no value; an empty string is kept as a string.
Result<std::optional<std::string>> opt_text_field(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return AppError::invalid_input(std::string(key) + " must be a string");
  return std::optional<std::string>(it->get<std::string>());
}

// The scheduler's memory fields, which an outcome and a snapshot share.
template <typename State>
Status read_memory_fields(const Json& r, State& s) {
  // The fields are written straight into the caller's object and the first failure ends the
  // reading, leaving the object partly filled. Both callers return the error and drop the object.
  // Each type passed as State needs these six members under the same names.
  SM_TRY_ASSIGN(s.state, int_field(r, "state"));
  SM_TRY_ASSIGN(s.due, int_field(r, "due"));
  SM_TRY_ASSIGN(s.stability, number_field(r, "stability"));
  SM_TRY_ASSIGN(s.difficulty, number_field(r, "difficulty"));
  SM_TRY_ASSIGN(s.reps, int_field(r, "reps"));
  SM_TRY_ASSIGN(s.lapses, int_field(r, "lapses"));
  return {};
}

Result<repo::ReviewOutcome> read_outcome(const Json& r) {
  repo::ReviewOutcome o;
  SM_TRY(read_memory_fields(r, o));
  SM_TRY_ASSIGN(o.rating, int_field(r, "rating"));
  SM_TRY_ASSIGN(o.elapsed_ms, opt_int_field(r, "elapsedMs"));
  SM_TRY_ASSIGN(o.fsrs_log, opt_text_field(r, "fsrsLog"));
  return o;
}

// The snapshot carries no suspended flag, so undoing a review has no earlier suspension to restore
// from it.
Result<repo::ReviewSnapshot> read_snapshot(const Json& r) {
  repo::ReviewSnapshot s;
  SM_TRY(read_memory_fields(r, s));
  SM_TRY_ASSIGN(s.last_review, opt_int_field(r, "lastReview"));
  return s;
}

}  // namespace

Result<Reply> apply_review(CommandContext& ctx, const CommandArgs& args) {
  const std::string card_id = args.str("cardId");
  // The record is read before the mutex is taken, so a refused field does not wait for the
  // database.
  SM_TRY_ASSIGN(repo::ReviewOutcome outcome, read_outcome(args.at("outcome")));
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::string log_id, repo::record_review(*conn, card_id, outcome));
  // The page keeps this id, because revert_review needs it as logId to find the log row to drop.
  return Reply::json(log_id);
}

Result<Reply> revert_review(CommandContext& ctx, const CommandArgs& args) {
  const std::string card_id = args.str("cardId");
  // The earlier state comes from the page, not from the database, so the page must hold on to what
  // the card's state was before apply_review.
  SM_TRY_ASSIGN(repo::ReviewSnapshot previous, read_snapshot(args.at("previous")));
  const std::string log_id = args.str("logId");
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::undo_review(*conn, card_id, previous, log_id));
  return Reply::json(nullptr);
}

Result<Reply> get_review_state(CommandContext& ctx, const CommandArgs& args) {
  const std::string card_id = args.str("cardId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ReviewState state, repo::load_review_state(*conn, card_id));
  return Reply::json(repo::review_state_to_json(state));
}

Result<Reply> set_review_suspended(CommandContext& ctx, const CommandArgs& args) {
  // The flag is the wanted state, not a toggle, so repeating a call leaves the card as it is.
  const std::string card_id = args.str("cardId");
  const bool suspended = args.boolean("suspended");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ReviewState state, repo::set_suspended(*conn, card_id, suspended));
  return Reply::json(repo::review_state_to_json(state));
}

Result<Reply> list_due_cards(CommandContext& ctx, const CommandArgs& args) {
  const std::optional<std::string> notebook_id = args.opt_str("notebookId");
  const std::optional<std::string> tag_id = args.opt_str("tagId");
  auto conn = ctx.state.db.lock();
  // Waiting for the mutex can take a while. A time read before the lock would leave out cards that
  // fell due during the wait.
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(std::vector<repo::DueCard> due, repo::list_due_card_rows(*conn, notebook_id, tag_id, now));
  // Starting from an explicit array makes an empty result answer [] instead of null.
  Json out = Json::array();
  for (const repo::DueCard& entry : due) out.push_back(repo::due_card_to_json(entry));
  return Reply::json(std::move(out));
}

Result<Reply> list_tag_decks(CommandContext& ctx, const CommandArgs&) {
  auto conn = ctx.state.db.lock();
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(std::vector<repo::TagDeck> decks, repo::count_due_by_tag(*conn, now));
  // As in list_due_cards, no decks must still answer an array.
  Json out = Json::array();
  for (const repo::TagDeck& deck : decks) out.push_back(repo::tag_deck_to_json(deck));
  return Reply::json(std::move(out));
}

Result<Reply> review_stats(CommandContext& ctx, const CommandArgs&) {
  auto conn = ctx.state.db.lock();
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(repo::ReviewStats stats, repo::compute_review_stats(*conn, now));
  return Reply::json(repo::review_stats_to_json(stats));
}

}  // namespace stackmere::commands
