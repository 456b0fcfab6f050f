// The due list as the plain join over `cards` and `review_states` reads it,
// without the review due index: what the tests compare the list with and
// the benchmark times it against. Parameters: ?1 now, ?2 the notebook id or
// NULL, ?3 the tag id or NULL.
#pragma once

#include <string>

#include "repo/cards.h"
#include "repo/review.h"

namespace stackmere::testing {

inline const std::string kPlainDueListSql =
    std::string("SELECT ") + repo::CARD_COLUMNS + ", " + repo::REVIEW_COLUMNS +
    " FROM cards JOIN review_states rs ON rs.card_id = cards.id"
    " WHERE cards.deleted_at IS NULL AND rs.suspended = 0 AND rs.due <= ?1"
    " AND (?2 IS NULL OR cards.notebook_id = ?2)"
    " AND (?3 IS NULL OR EXISTS (SELECT 1 FROM card_tags ct WHERE ct.card_id = cards.id AND ct.tag_id = ?3))"
    " ORDER BY rs.due LIMIT " +
    std::to_string(repo::kDueListLimit);

}  // namespace stackmere::testing
