#pragma once
// Owning wrappers for SQLite connections and statements, and a transaction guard.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace app_lib::database {

/// Any failure inside the database code; the dispatcher turns `what()` into the rejection text.
class db_error : public std::runtime_error {
public:
    explicit db_error(const std::string& text, int code = SQLITE_ERROR) : std::runtime_error(text), m_code(code) {}
    /// The engine's primary result code (SQLITE_NOTADB...); SQLITE_ERROR for our own failures.
    [[nodiscard]] int code() const noexcept { return m_code; }

private:
    int m_code;
};

class statement;

class connection {
public:
    /// Read-write, created when missing, URI names, no per-connection mutex, busy timeout 5000 ms.
    /// A file that is a symbolic link is refused (SQLITE_CANTOPEN), never followed.
    static connection open(const std::filesystem::path& file);
    /// Read-only, for a file that nothing changes meanwhile: no locks, no journal played back,
    /// so reading it never writes to it. A link is refused as by `open`.
    static connection open_snapshot(const std::filesystem::path& file);

    connection() = default;
    connection(connection&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    connection& operator=(connection&& other) noexcept;
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;
    ~connection();

    /// Runs statements without parameters; throws with the engine's message.
    void exec(const char* sql);
    /// Runs `sql` and ignores its outcome (ROLLBACK after a failure).
    void exec_ignoring(const char* sql) noexcept;
    [[nodiscard]] statement prepare(std::string_view sql);
    [[nodiscard]] bool in_transaction() const noexcept { return sqlite3_get_autocommit(m_db) == 0; }
    [[nodiscard]] std::int64_t last_insert_rowid() const noexcept { return sqlite3_last_insert_rowid(m_db); }
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    [[nodiscard]] std::int64_t changes() const noexcept { return sqlite3_changes64(m_db); }
    [[nodiscard]] std::string message() const { return sqlite3_errmsg(m_db); }
    /// The engine's message and primary result code of the last failure.
    [[nodiscard]] db_error failure() const { return db_error(message(), sqlite3_errcode(m_db) & 0xFF); }

    /// Closes now; throws with the engine's message when the engine refuses (the handle stays open).
    void close();

    [[nodiscard]] sqlite3* handle() const noexcept { return m_db; }
    [[nodiscard]] explicit operator bool() const noexcept { return m_db != nullptr; }

private:
    explicit connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

class statement {
public:
    statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    statement(statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    statement& operator=(statement&&) = delete;
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    ~statement() { sqlite3_finalize(m_stmt); }

    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view value);
    void bind_null(int index);
    /// Binds the value in `column` of the current row of `from` as it is stored.
    void bind_value(int index, const statement& from, int column);
    /// Back to before the first step, keeping the bindings, after a step that did not fail.
    void reset();

    /// True when a row is ready, false when done; throws on an engine error.
    bool step();

    // Column reads follow one rule: integers only from stored INTEGER, texts only from stored
    // valid UTF-8 TEXT. Nothing is converted; anything else throws.
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::int32_t integer32(int column) const;
    [[nodiscard]] std::string_view text(int column) const;
    /// A stored TEXT without the UTF-8 check, for callers that check while they copy.
    [[nodiscard]] std::string_view raw_text(int column) const;
    /// The kind of value stored in `column` (SQLITE_INTEGER, SQLITE_TEXT...).
    [[nodiscard]] int column_type(int column) const noexcept { return sqlite3_column_type(m_stmt, column); }

    [[nodiscard]] sqlite3_stmt* handle() const noexcept { return m_stmt; }

private:
    void check_column(int column, int wanted) const;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

/// "BEGIN DEFERRED" now; "COMMIT" on commit(); "ROLLBACK" on every other way out while the
/// connection is still inside a transaction. Never throws from its destructor.
class transaction {
public:
    explicit transaction(connection& c);
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    ~transaction();
    void commit();

private:
    connection& m_conn;
    bool m_done = false;
};

/// `file` in its folder's real place. The engine refuses a link anywhere on a file's path when it
/// may not follow links; the folders the user chose may be reached through links, only the file
/// itself may not be one. A folder that cannot be resolved leaves `file` as it is.
[[nodiscard]] std::filesystem::path engine_path(const std::filesystem::path& file);

/// Whether `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
[[nodiscard]] bool valid_utf8(std::string_view text) noexcept;

}  // namespace app_lib::database
