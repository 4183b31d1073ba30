#include "decks/collectionlimits.h"

#include <algorithm>

namespace {

int LookAtSteps(void* context) {
  auto& steps = *static_cast<StepBudget*>(context);
  steps.Used += StepsBetweenLooks;
  if (steps.Used <= steps.Budget) return 0;
  steps.Spent = true;
  return 1;  // interrupts the statement
}

struct Finalized {
  sqlite3_stmt* S = nullptr;
  ~Finalized() { sqlite3_finalize(S); }
};

}  // namespace

std::uint64_t StepsFor(std::uint64_t imageSize) {
  const std::uint64_t pages = imageSize / 4096 + 1;
  return std::max(StepsFloor, pages * StepsPerPage);
}

std::int64_t HeapLimitFor(std::uint64_t imageSize) {
  return (std::int64_t{64} << 20) + 2 * static_cast<std::int64_t>(imageSize);
}

HeapLimitScope::HeapLimitScope(std::int64_t limit) : Before(sqlite3_hard_heap_limit64(limit)) {}

HeapLimitScope::~HeapLimitScope() { sqlite3_hard_heap_limit64(Before); }

void LimitConnection(sqlite3* db, StepBudget& steps) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, CollectionLengthLimit);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 16);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
  sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 10);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
  sqlite3_progress_handler(db, StepsBetweenLooks, LookAtSteps, &steps);
}

TableKind KindOfTable(sqlite3* db, const char* name) {
  Finalized st;
  if (sqlite3_prepare_v2(db,
                         "select type = 'view', sql like 'create virtual table%',"
                         " exists (select 1 from sqlite_schema t where t.type = 'trigger'"
                         " and t.tbl_name = s.name collate nocase)"
                         " from sqlite_schema s where name = ?1 collate nocase"
                         " and type in ('table', 'view')",
                         -1, &st.S, nullptr) != SQLITE_OK)
    return TableKind::Failed;
  sqlite3_bind_text(st.S, 1, name, -1, SQLITE_STATIC);
  const int status = sqlite3_step(st.S);
  if (status == SQLITE_DONE) return TableKind::Missing;
  if (status != SQLITE_ROW) return TableKind::Failed;
  if (sqlite3_column_int(st.S, 0) != 0) return TableKind::View;
  if (sqlite3_column_int(st.S, 1) != 0) return TableKind::Virtual;
  if (sqlite3_column_int(st.S, 2) != 0) return TableKind::Triggered;
  return TableKind::Table;
}
