/*
 * Wraps the SQLite C API so that engine failures are thrown as db_error, carrying the engine's
 * message and its primary result code. Both opening paths go through open_with, which adds URI
 * names, no per-connection mutex, no link following and a busy timeout. A snapshot open goes
 * through file_uri so the path can carry "?immutable=1". Statements check each column's stored
 * type before reading it, and text reads also pass valid_utf8. The transaction guard begins
 * deferred, and both its destructor and commit roll back whenever the connection is still inside a
 * transaction.
 */
#include "database/sqlite.hpp"
#include "database/utf8.hpp"

#include <cstring>
#include <limits>

namespace app_lib::database {

namespace {

// Names a storage class for check_column's message; any code other than the four listed is
// reported as NULL.
const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "INTEGER";
        case SQLITE_FLOAT: return "REAL";
        case SQLITE_TEXT: return "TEXT";
        case SQLITE_BLOB: return "BLOB";
        default: return "NULL";
    }
}

// "file:" and the path with every byte but the unreserved ones %-escaped ('?', '#', '%' above all).
std::string file_uri(const std::filesystem::path& file) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char ch : file.native()) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '/' || ch == '.' || ch == '_' || ch == '~' || ch == '-';
        if (plain) {
            uri += static_cast<char>(ch);
        } else {
            uri += '%';
            // Each escaped byte becomes two uppercase hex digits: '?' (0x3F) becomes "%3F" and a
            // space (0x20) becomes "%20", so the engine cannot read them as the start of URI
            // parameters.
            uri += hex[ch >> 4];
            uri += hex[ch & 0xF];
        }
    }
    return uri;
}

sqlite3* open_with(const char* name, int flags) {
    sqlite3* db = nullptr;
    // The caller's flags are combined with URI parsing, no mutex and NOFOLLOW, so every connection
    // opened here refuses a file that is a symbolic link.
    int rc = sqlite3_open_v2(name, &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // A handle can exist even when opening fails, and its message is then the more specific
        // one; with no handle, only the result code's generic text is available. rc & 0xFF keeps
        // the primary code and drops the extended bits.
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw db_error(msg, rc & 0xFF);
    }
    // A locked database is retried for up to 5000 ms before the call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

std::filesystem::path engine_path(const std::filesystem::path& file) {
    if (!file.has_parent_path()) return file;  // ":memory:"
    std::error_code ec;
    // Only the folder is resolved, so links among the folders disappear while a link at the file
    // itself still meets NOFOLLOW.
    auto folder = std::filesystem::canonical(file.parent_path(), ec);
    return ec ? file : folder / file.filename();
}

connection connection::open(const std::filesystem::path& file) {
    return connection(open_with(engine_path(file).c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

connection connection::open_snapshot(const std::filesystem::path& file) {
    // The immutable parameter is only read from a URI name, which is why the path is escaped into
    // one first.
    return connection(open_with((file_uri(engine_path(file)) + "?immutable=1").c_str(), SQLITE_OPEN_READONLY));
}

connection& connection::operator=(connection&& other) noexcept {
    // The self-check keeps the handle from being closed just before this object takes it over.
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

connection::~connection() { sqlite3_close_v2(m_db); }

void connection::exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw failure();
}

void connection::exec_ignoring(const char* sql) noexcept { (void)sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

statement connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the text need not end in a null byte.
    if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        throw failure();
    }
    return statement(m_db, stmt);
}

void connection::close() {
    if (!m_db) return;
    // Unlike close_v2, sqlite3_close fails while statements are still unfinalized; m_db then stays
    // set, so the destructor can still close it later.
    if (sqlite3_close(m_db) != SQLITE_OK) throw failure();
    m_db = nullptr;
}

void statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) throw db_error(sqlite3_errmsg(m_db));
}

void statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes the engine copy the text, so the view need not outlive the call.
    if (sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        throw db_error(sqlite3_errmsg(m_db));
    }
}

void statement::bind_null(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) throw db_error(sqlite3_errmsg(m_db));
}

void statement::bind_value(int index, const statement& from, int column) {
    // The source column is checked first, so a bad index throws db_error just as a column read
    // does.
    if (column < 0 || column >= sqlite3_column_count(from.m_stmt)) {
        throw db_error("column index " + std::to_string(column) + " out of range");
    }
    if (sqlite3_bind_value(m_stmt, index, sqlite3_column_value(from.m_stmt, column)) != SQLITE_OK) {
        throw db_error(sqlite3_errmsg(m_db));
    }
}

void statement::reset() {
    // After a failed step the engine answers that failure again: step() has thrown it already.
    if (int rc = sqlite3_reset(m_stmt); rc != SQLITE_OK) throw db_error(sqlite3_errmsg(m_db), rc & 0xFF);
}

bool statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw db_error(sqlite3_errmsg(m_db), rc & 0xFF);
}

// The match must be exact: a REAL 3.0 read as an integer throws "column 2 (x) holds REAL, expected
// INTEGER", and so does a NULL.
void statement::check_column(int column, int wanted) const {
    if (column < 0 || column >= sqlite3_column_count(m_stmt)) {
        throw db_error("column index " + std::to_string(column) + " out of range");
    }
    int type = sqlite3_column_type(m_stmt, column);
    if (type != wanted) {
        throw db_error("column " + std::to_string(column) + " (" + sqlite3_column_name(m_stmt, column) + ") holds " +
                       type_name(type) + ", expected " + type_name(wanted));
    }
}

std::int64_t statement::integer(int column) const {
    check_column(column, SQLITE_INTEGER);
    return sqlite3_column_int64(m_stmt, column);
}

std::int32_t statement::integer32(int column) const {
    std::int64_t v = integer(column);
    // For example, a stored 2147483648 throws instead of wrapping to a negative number.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        throw db_error("column " + std::to_string(column) + " holds " + std::to_string(v) +
                       ", out of range for a 32-bit integer");
    }
    return static_cast<std::int32_t>(v);
}

std::string_view statement::raw_text(int column) const {
    check_column(column, SQLITE_TEXT);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The byte count is taken after sqlite3_column_text, so it measures the returned text. A null
    // pointer is replaced by an empty literal. The view lasts only until the next step, reset or
    // finalize.
    return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}

std::string_view statement::text(int column) const {
    std::string_view s = raw_text(column);
    if (!valid_utf8(s)) throw db_error("column " + std::to_string(column) + " holds text that is not valid UTF-8");
    return s;
}

// A deferred begin takes no lock until the first read or write.
transaction::transaction(connection& c) : m_conn(c) { m_conn.exec("BEGIN DEFERRED"); }

transaction::~transaction() {
    // The engine can already have rolled back after some failures; the check avoids issuing a
    // ROLLBACK outside a transaction.
    if (!m_done && m_conn.in_transaction()) m_conn.exec_ignoring("ROLLBACK");
}

void transaction::commit() {
    // Set before COMMIT, so the destructor stays out of the way even when commit throws.
    m_done = true;
    const bool ok = sqlite3_exec(m_conn.handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Taken before the ROLLBACK answers over it: a full disk must say so.
    const db_error failed = ok ? db_error("") : m_conn.failure();
    // A failed COMMIT (SQLITE_BUSY, for example) can leave the transaction open; this ROLLBACK
    // makes sure none stays open.
    if (m_conn.in_transaction()) m_conn.exec_ignoring("ROLLBACK");
    if (!ok) throw failed;
}

bool valid_utf8(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Plain ASCII runs are the common case: check eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // The mask tests the high bit of all eight bytes, and any set bit marks a non-ASCII
            // byte in the word. The scan then drops to byte-by-byte checks. Empty text returns
            // true.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int n = utf8_sequence_length(p, end);
        // A length of 0 marks an invalid sequence.
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace app_lib::database
