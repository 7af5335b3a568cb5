/*
 * Wraps a raw sqlite3 connection to build test databases: `check` turns any failing result code
 * into an exception carrying SQLite's message, and `insert` builds one placeholder per cell and
 * binds each variant by its type. `resource_db` creates the tables either untyped or typed and
 * adds the shared indexes. It may add a version row, and its helpers map arguments onto each
 * table's column order.
 */
#include "support/fixture.hpp"

#include <stdexcept>

namespace fixture {

namespace {

void check(sqlite3* db, int rc) {
    // SQLITE_DONE and SQLITE_ROW pass as well, so the results of sqlite3_step can go through the
    // same check.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// Finalizes on every exit, including a throw from `check`; finalizing a null statement does
// nothing in SQLite.
struct stmt {
    sqlite3_stmt* p = nullptr;
    ~stmt() { sqlite3_finalize(p); }
};

void bind(sqlite3* db, sqlite3_stmt* st, int i, const cell& c) {
    // Each branch returns the binder's result code, so a failing bind throws through `check`.
    int rc = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(st, i);
            if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(st, i, v);
            if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(st, i, v);
            if constexpr (std::is_same_v<T, std::string>) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the cell need not outlive the
                // bind.
                return sqlite3_bind_text64(st, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if constexpr (std::is_same_v<T, blob>) {
                return sqlite3_bind_blob64(st, i, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
            }
        },
        c);
    check(db, rc);
}

}  // namespace

database::database(const std::filesystem::path& file) {
    // SQLite usually gives a handle even on a failed open, so the message is read from it before
    // it is closed.
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        throw std::runtime_error(msg);
    }
    // Fixtures need no durability; syncing every insert made the tests slow.
    exec("PRAGMA synchronous = OFF");
}

database::~database() { sqlite3_close(m_db); }

void database::exec(const std::string& sql) { check(m_db, sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr)); }

void database::insert(const std::string& table, const std::vector<cell>& row) {
    // The table name goes into the SQL as written; a three-cell row gives "INSERT INTO t VALUES
    // (?,?,?)".
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (std::size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    stmt st;
    check(m_db, sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st.p, nullptr));
    // SQLite parameters count from 1, so cell i binds to parameter i + 1.
    for (std::size_t i = 0; i < row.size(); ++i) bind(m_db, st.p, static_cast<int>(i + 1), row[i]);
    // One step runs the insert, and SQLITE_DONE passes `check`.
    check(m_db, sqlite3_step(st.p));
}

std::string database::scalar(const std::string& sql) {
    stmt st;
    check(m_db, sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st.p, nullptr));
    int rc = sqlite3_step(st.p);
    check(m_db, rc);
    // A query that returns no rows gives an empty string.
    if (rc != SQLITE_ROW) return "";
    if (sqlite3_column_type(st.p, 0) == SQLITE_NULL) return "NULL";
    // SQLite converts numbers to their text form here, so every non-null value comes back as text.
    return reinterpret_cast<const char*>(sqlite3_column_text(st.p, 0));
}

resource_db::resource_db(const std::filesystem::path& file, std::optional<std::int64_t> user_version,
                         columns kind)
    : database(file) {
    if (kind == columns::loose) {
        // Columns without declared types keep every value as given, so that tests can store
        // values of the wrong kind.
        exec(
            "CREATE TABLE Law (id INTEGER PRIMARY KEY, title, abbr, published, footnote);"
            "CREATE TABLE Subdivision (id INTEGER PRIMARY KEY, description, title, content, footnotes, law, parent);"
            "CREATE TABLE Collection (id INTEGER PRIMARY KEY, name);"
            "CREATE TABLE LawCollection (law, collection);"
            "CREATE TABLE Location (periodical, cite, law);"
            "CREATE TABLE SubdivisionSearchIndex (law, json_data);"
            "CREATE TABLE DatabaseDependency (name, depends_on, description, version);");
    } else {
        // The typed schema adds an index on Law(abbr) that the loose schema lacks.
        exec(
            "CREATE TABLE Law (id INTEGER PRIMARY KEY, title TEXT NOT NULL, abbr TEXT NOT NULL,"
            " published TEXT NOT NULL, footnote TEXT NOT NULL);"
            "CREATE INDEX LawByAbbr ON Law(abbr);"
            "CREATE TABLE Subdivision (id INTEGER PRIMARY KEY, description TEXT NOT NULL, title TEXT NOT NULL,"
            " content TEXT NOT NULL, footnotes TEXT NOT NULL, law INTEGER NOT NULL, parent INTEGER NOT NULL);"
            "CREATE TABLE Collection (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE LawCollection (law INTEGER NOT NULL, collection INTEGER NOT NULL);"
            "CREATE TABLE Location (periodical TEXT NOT NULL, cite TEXT NOT NULL, law INTEGER NOT NULL);"
            "CREATE TABLE SubdivisionSearchIndex (law INTEGER NOT NULL, json_data TEXT NOT NULL);"
            "CREATE TABLE DatabaseDependency (name TEXT, depends_on TEXT, description TEXT, version INTEGER);");
    }
    // These indexes on the law column are created for both schemas.
    exec(
        "CREATE INDEX SubdivisionLaw ON Subdivision(law);"
        "CREATE INDEX LocationLaw ON Location(law);"
        "CREATE INDEX SubdivisionSearchIndexLaw ON SubdivisionSearchIndex(law);");
    // The default of 4 adds the 'user' dependency row; nullopt leaves the table empty.
    if (user_version) {
        insert("DatabaseDependency",
               {std::string("quendal-user"), std::string("user"), std::string("user schema"), *user_version});
    }
}

void resource_db::law(std::int64_t id, cell title, cell abbr, cell published, cell footnote) {
    insert("Law", {id, std::move(title), std::move(abbr), std::move(published), std::move(footnote)});
}

void resource_db::subdivision(std::int64_t id, std::int64_t law, std::int64_t parent, cell content, cell description,
                              cell title, cell footnotes) {
    // The arguments come in as content, description, title and footnotes, but the cells follow the
    // table's columns: description, title, content, footnotes, law, parent.
    insert("Subdivision",
           {id, std::move(description), std::move(title), std::move(content), std::move(footnotes), law, parent});
}

void resource_db::collection(std::int64_t id, const std::string& name) { insert("Collection", {id, name}); }

void resource_db::law_collection(std::int64_t law, std::int64_t collection) {
    insert("LawCollection", {law, collection});
}

void resource_db::location(const std::string& periodical, const std::string& cite, std::int64_t law) {
    insert("Location", {periodical, cite, law});
}

void resource_db::index(std::int64_t law, cell json_data) { insert("SubdivisionSearchIndex", {law, std::move(json_data)}); }

}  // namespace fixture
