// The review log days of a connection; see review_log_days.h.
#include "repo/review_log_days.h"

#include <string>

#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

// The day of a log's time `t`: floor division by a day's milliseconds,
// written so that no step can overflow at either end of the 64-bit range; a
// time that is not an integer is counted on kOddLogsDay.
std::string day_of(const std::string& t) {
  return "CASE WHEN typeof(" + t + ") = 'integer' THEN " + t + " / 86400000 - (" + t + " % 86400000 < 0) ELSE " +
         std::to_string(kOddLogsDay) + " END";
}

std::string count_in(const std::string& t) {
  return "INSERT INTO review_log_days (day, reviews) VALUES (" + day_of(t) +
         ", 1) ON CONFLICT (day) DO UPDATE SET reviews = reviews + 1;\n";
}

std::string count_out(const std::string& t) {
  const std::string day = day_of(t);
  return "UPDATE review_log_days SET reviews = reviews - 1 WHERE day = " + day +
         ";\nDELETE FROM review_log_days WHERE day = " + day + " AND reviews <= 0;\n";
}

std::string build_sql() {
  return "CREATE TEMP TABLE review_log_days (day INTEGER PRIMARY KEY, reviews INTEGER NOT NULL);\n"
         "CREATE TEMP TRIGGER review_log_days_insert AFTER INSERT ON main.review_logs BEGIN\n" +
         count_in("new.reviewed_at") +
         "END;\n"
         "CREATE TEMP TRIGGER review_log_days_update AFTER UPDATE OF reviewed_at ON main.review_logs\n"
         "WHEN old.reviewed_at IS NOT new.reviewed_at\n"
         "BEGIN\n" +
         count_out("old.reviewed_at") + count_in("new.reviewed_at") +
         "END;\n"
         "CREATE TEMP TRIGGER review_log_days_delete AFTER DELETE ON main.review_logs BEGIN\n" +
         count_out("old.reviewed_at") +
         "END;\n"
         // One pass over the logs in stored order; the grouping sorts only
         // their day numbers.
         "INSERT INTO review_log_days (day, reviews) SELECT " +
         day_of("reviewed_at") + " AS day, count(*) FROM main.review_logs GROUP BY day;\n";
}

}  // namespace

Status ensure_review_log_days(db::Connection& conn) {
  static const std::string sql = build_sql();
  return ensure_temp_mirror(conn, "review_log_days", sql, MirrorUse::Read);
}

}  // namespace stackmere::repo
