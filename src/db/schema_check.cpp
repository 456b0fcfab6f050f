// Reading and comparing schemas; see schema_check.h.
//
// A schema is read as it is stored: each object's type, name and CREATE
// text from sqlite_schema, and for tables the columns SQLite reports. The
// scripts are the only writer of both sides, so a database this program
// migrated has the very same texts as the fresh one, whatever version it
// started from.
#include "db/schema_check.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "db/database.h"
#include "db/migrations.h"

namespace stackmere::db {

namespace {

struct Column {
  std::string name;
  std::string type;
  bool not_null = false;
  std::optional<std::string> default_value;
  int64_t primary_key = 0;  // position in the primary key, 0 when not part of it

  bool operator==(const Column&) const = default;
};

struct Object {
  std::string type;  // "table", "index", "trigger", "view"
  std::string sql;   // normalised_sql of the CREATE text
};

struct Schema {
  std::map<std::string, Object> objects;  // by name
};

// The CREATE text without the differences SQLite versions make when they
// rewrite it (ALTER TABLE … RENAME quotes names): quotes dropped, runs of
// white space made one space.
std::string normalised_sql(const std::string& sql) {
  std::string out;
  bool space = false;
  for (char c : sql) {
    if (c == '"') continue;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

Result<Schema> read_schema(Connection& conn) {
  SM_TRY_ASSIGN(Statement stmt, conn.prepare("SELECT type, name, coalesce(sql, '') FROM sqlite_schema "
                                             "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
  Schema schema;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    schema.objects[stmt.get_text(1)] = Object{stmt.get_text(0), normalised_sql(stmt.get_text(2))};
  }
  return schema;
}

Result<std::vector<Column>> read_columns(Connection& conn, const std::string& table) {
  SM_TRY_ASSIGN(Statement stmt, conn.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"));
  stmt.bind(1, table);
  std::vector<Column> columns;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    columns.push_back({stmt.get_text(0), stmt.get_text(1), stmt.get_int(2) != 0, stmt.get_opt_text(3), stmt.get_int(4)});
  }
  return columns;
}

// The schema and the columns of every table of a fresh database, made once.
struct Reference {
  Schema schema;
  std::map<std::string, std::vector<Column>> columns;
};

Result<Reference> build_reference() {
  SM_TRY_ASSIGN(Connection conn, open_connection(":memory:"));
  SM_TRY(run_migrations(conn, migration_scripts(), kSchemaVersion, MigrationLog::None));
  Reference reference;
  SM_TRY_ASSIGN(reference.schema, read_schema(conn));
  for (const auto& [name, object] : reference.schema.objects) {
    if (object.type != "table") continue;
    SM_TRY_ASSIGN(reference.columns[name], read_columns(conn, name));
  }
  return reference;
}

const Result<Reference>& reference() {
  static std::once_flag once;
  static std::optional<Result<Reference>> built;
  std::call_once(once, [] { built.emplace(build_reference()); });
  return *built;
}

// The first few names, then how many more: a file without a single table
// of ours would otherwise list dozens.
std::string joined(const std::vector<std::string>& names) {
  constexpr size_t kShown = 5;
  std::string out;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) out += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kShown) out += " and " + std::to_string(names.size() - kShown) + " more";
  return out;
}

std::string plural(const std::string& word, size_t n) { return n == 1 ? word : word + "s"; }

}  // namespace

Result<std::vector<std::string>> schema_problems(Connection& conn, SchemaMatch match) {
  const Result<Reference>& built = reference();
  if (!built.ok()) return built.error();
  const Reference& want = built.value();
  SM_TRY_ASSIGN(Schema have, read_schema(conn));

  std::vector<std::string> problems;
  auto report_missing = [&](const std::string& type) {
    std::vector<std::string> missing;
    for (const auto& [name, object] : want.schema.objects) {
      auto found = have.objects.find(name);
      if (object.type == type && (found == have.objects.end() || found->second.type != type)) missing.push_back(name);
    }
    if (!missing.empty()) problems.push_back("missing " + plural(type, missing.size()) + ": " + joined(missing));
  };
  // Tables first, then their columns: they say most about what the file is.
  report_missing("table");
  for (const auto& [name, columns] : want.columns) {
    auto found = have.objects.find(name);
    if (found == have.objects.end() || found->second.type != "table") continue;
    SM_TRY_ASSIGN(std::vector<Column> present, read_columns(conn, name));
    std::vector<std::string> lacking;
    std::vector<std::string> differing;
    for (const Column& column : columns) {
      auto same_name = std::find_if(present.begin(), present.end(), [&](const Column& c) { return c.name == column.name; });
      if (same_name == present.end()) {
        lacking.push_back(column.name);
      } else if (match == SchemaMatch::Exact && !(*same_name == column)) {
        differing.push_back(column.name);
      }
    }
    if (!lacking.empty()) {
      problems.push_back("table " + name + " lacks " + plural("column", lacking.size()) + ": " + joined(lacking));
    }
    if (!differing.empty()) {
      problems.push_back("table " + name + " has " + plural("column", differing.size()) + " of another kind: " +
                         joined(differing));
    }
    if (match == SchemaMatch::Exact && lacking.empty() && differing.empty()) {
      std::vector<std::string> extra;
      for (const Column& column : present) {
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) extra.push_back(column.name);
      }
      if (!extra.empty()) {
        problems.push_back("table " + name + " has unexpected " + plural("column", extra.size()) + ": " + joined(extra));
      } else if (found->second.sql != want.schema.objects.at(name).sql) {
        problems.push_back("table " + name + " differs");
      }
    }
  }
  if (match == SchemaMatch::Required) return problems;
  for (const char* type : {"index", "trigger", "view"}) report_missing(type);

  for (const auto& [name, object] : want.schema.objects) {
    auto found = have.objects.find(name);
    if (object.type == "table" || found == have.objects.end() || found->second.type != object.type) continue;
    if (found->second.sql != object.sql) problems.push_back(object.type + " " + name + " differs");
  }
  for (const auto& [name, object] : have.objects) {
    auto expected = want.schema.objects.find(name);
    if (expected == want.schema.objects.end() || expected->second.type != object.type) {
      problems.push_back("unexpected " + object.type + " " + name);
    }
  }
  return problems;
}

std::string describe_schema_problems(const std::vector<std::string>& problems, size_t shown) {
  std::string out;
  for (size_t i = 0; i < problems.size() && i < shown; ++i) out += (i == 0 ? "" : "; ") + problems[i];
  if (problems.size() > shown) out += "; and " + std::to_string(problems.size() - shown) + " more";
  return out;
}

}  // namespace stackmere::db
