// Card search: live cards of every notebook whose title, excerpt or note holds
// every word of the query as the start of a token, best match first, each
// with a short snippet of its best column ("[mark]" … "[/mark]" around hits,
// "…" where the text was cut). The page-text search is repo/content_search.h.
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/cards.h"

namespace stackmere::repo {

// Hits when the page gives no limit.
inline constexpr int64_t kDefaultCardSearchLimit = 30;

struct CardSearchHit {
  Card card;
  std::string snippet;
};

Json card_search_hit_to_json(const CardSearchHit& hit);

// The hits, at most `limit` (0: none; negative: all). A query without a
// usable word gives no hits without touching the database.
Result<std::vector<CardSearchHit>> search_card_text(db::Connection& conn, std::string_view query, int64_t limit);

}  // namespace stackmere::repo
