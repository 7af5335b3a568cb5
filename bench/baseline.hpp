#pragma once
// The commands' statements through the sqlite3 library alone: no dispatch, records or JSON.
// Each reads every column of every row it needs, so the engine does the same work.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace baseline {

std::size_t law_from_id(sqlite3* db, std::int64_t id);
std::size_t law_all(sqlite3* db, std::int32_t page, std::int32_t limit);
std::size_t law_from_search_query(sqlite3* db, std::int32_t page, std::int32_t limit, const std::string& query);
std::size_t subdivisions_from_law_id(sqlite3* db, std::int64_t law_id);
std::size_t history_push(sqlite3* db, std::int64_t now);
std::size_t law_index(sqlite3* db, std::int64_t law_id);

}  // namespace baseline
