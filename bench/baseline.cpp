/*
 * Runs each command's SQL directly on a raw sqlite3 handle and answers a count taken from the
 * columns read, so the engine's own work can be timed apart from everything around it. Each
 * statement comes from prepare and then is either stepped once and read with touch_row, or handed
 * to all_rows, which steps to the end and finalizes it. The law lookups wrap their statement in a
 * deferred transaction that is committed after finalizing; the other functions run in autocommit.
 */
#include "baseline.hpp"

namespace baseline {

namespace {

// Touches every column of the current row; answers the bytes read.
std::size_t touch_row(sqlite3_stmt* st) {
    std::size_t n = 0;
    const int columns = sqlite3_column_count(st);
    for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_INTEGER) {
            // Integers add only their lowest bit, so each value is read without summing large
            // numbers: a row holding the integers 7 and 4 adds 1.
            n += static_cast<std::size_t>(sqlite3_column_int64(st, i) & 1);
        } else {
            (void)sqlite3_column_text(st, i);
            // The text is requested before its size, so the count added is the byte length of the
            // text form; a NULL column adds 0.
            n += static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        }
    }
    return n;
}

std::size_t all_rows(sqlite3_stmt* st) {
    std::size_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) n += touch_row(st);
    // all_rows finalizes the statement it is given, so callers must neither use nor finalize it
    // afterwards.
    sqlite3_finalize(st);
    return n;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return st;
}

}  // namespace

std::size_t law_from_id(sqlite3* db, std::int64_t id) {
    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = prepare(db, "SELECT * FROM Law WHERE id = ?1");
    sqlite3_bind_int64(st, 1, id);
    std::size_t n = sqlite3_step(st) == SQLITE_ROW ? touch_row(st) : 0;
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return n;
}

std::size_t law_all(sqlite3* db, std::int32_t page, std::int32_t limit) {
    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    // The offset is limit times page: page 2 with limit 200 skips 400 rows and reads rows 401 to
    // 600 in abbr order.
    sqlite3_stmt* st = prepare(db, "SELECT * FROM Law ORDER BY abbr ASC LIMIT ?1 OFFSET ?1*?2");
    sqlite3_bind_int64(st, 1, limit);
    sqlite3_bind_int64(st, 2, page);
    std::size_t n = all_rows(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return n;
}

std::size_t law_from_search_query(sqlite3* db, std::int32_t page, std::int32_t limit, const std::string& query) {
    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    sqlite3_stmt* st =
        prepare(db, "SELECT * FROM Law WHERE title LIKE ?1 OR abbr LIKE ?1  ORDER BY abbr ASC LIMIT ?2 OFFSET ?3");
    // Wrapping the query in % lets LIKE match it anywhere in title or abbr, so "Gesetz" matches
    // any title containing it; SQLITE_TRANSIENT makes the library copy this local string.
    const std::string pattern = "%" + query + "%";
    sqlite3_bind_text(st, 1, pattern.c_str(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, limit);
    // Page 0 or below gives offset 0.
    sqlite3_bind_int64(st, 3, page <= 0 ? 0 : page * limit + 50);
    std::size_t n = all_rows(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return n;
}

std::size_t subdivisions_from_law_id(sqlite3* db, std::int64_t law_id) {
    sqlite3_stmt* st = prepare(db, "SELECT * FROM resource_db.Subdivision WHERE law = ?1 ORDER BY id ASC");
    sqlite3_bind_int64(st, 1, law_id);
    return all_rows(st);
}

std::size_t history_push(sqlite3* db, std::int64_t now) {
    sqlite3_stmt* st =
        prepare(db, "INSERT INTO History(timestamp, name, label, path, query) VALUES (?1, ?2, ?3, ?4, ?5)");
    sqlite3_bind_int64(st, 1, now);
    sqlite3_bind_text(st, 2, "law-id", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, "BGB", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, "/law/1", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, "", -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    st = prepare(db, "SELECT * FROM History WHERE rowid = ?1");
    // Reads back the row just inserted by its rowid, so the count covers both the write and the
    // read.
    sqlite3_bind_int64(st, 1, sqlite3_last_insert_rowid(db));
    return all_rows(st);
}

std::size_t law_index(sqlite3* db, std::int64_t law_id) {
    sqlite3_stmt* st = prepare(db, "SELECT * FROM resource_db.SubdivisionSearchIndex WHERE law = ?1");
    sqlite3_bind_int64(st, 1, law_id);
    std::size_t n = sqlite3_step(st) == SQLITE_ROW ? touch_row(st) : 0;
    sqlite3_finalize(st);
    return n;
}

}  // namespace baseline
