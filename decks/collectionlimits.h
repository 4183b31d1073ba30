// The limits a collection from a stranger is read under: its tables checked
// to be tables (not views, virtual tables or tables with triggers, which would
// run code of the file's own), SQLite opened defensively with lengths capped,
// a memory limit for the reading, and a budget of steps for each statement in
// proportion to the database's pages, so that no statement runs long on a
// small file.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

// The longest text or blob a collection may hold (a field, a note type's JSON):
// 64 MiB, far past any deck's, and short of what would fill the memory.
constexpr int CollectionLengthLimit = 64 << 20;
// The steps a statement may take for each 4 KiB page of the database (Anki's
// page size; the pages are counted by the image's bytes, whatever size its
// header gives them): the readers' statements take a few thousand a page (a
// page holds at most a few hundred rows); 65,536 leaves room for every real
// collection. Every statement may take a million at least.
constexpr std::uint64_t StepsPerPage = 65536;
constexpr std::uint64_t StepsFloor = 1 << 20;
// How often, in steps, the budget is looked at.
constexpr int StepsBetweenLooks = 1000;

struct StepBudget {
  std::uint64_t Budget = 0, Used = 0;
  bool Spent = false;
};

// The steps a statement may take on a database image of this size.
std::uint64_t StepsFor(std::uint64_t imageSize);

// The memory SQLite may hold while it reads an image of this size: 64 MiB,
// and twice the image besides (a sort of the notes, the cache).
std::int64_t HeapLimitFor(std::uint64_t imageSize);

// Sets SQLite's memory limit, which is the process's, for the time one
// collection is read, and gives the former limit back after.
struct HeapLimitScope {
  std::int64_t Before = 0;
  explicit HeapLimitScope(std::int64_t limit);
  ~HeapLimitScope();
  HeapLimitScope(const HeapLimitScope&) = delete;
  HeapLimitScope& operator=(const HeapLimitScope&) = delete;
};

// Defensive mode on, the schema untrusted, no extensions, no triggers or
// views run, lengths and depths capped; the step budget watched.
void LimitConnection(sqlite3* db, StepBudget& steps);

// What the database's object of that name is, as SQLite finds it (without
// regard to ASCII case). Failed: the schema could not be read.
enum class TableKind { Table, Missing, View, Virtual, Triggered, Failed };
TableKind KindOfTable(sqlite3* db, const char* name);
