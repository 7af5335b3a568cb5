#include "database/migrations.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "database/progress.hpp"

namespace app_lib::database {

namespace {

constexpr migration list[] = {
    {0, "PRAGMA user_version = 4321", "PRAGMA user_version = 4321"},
    {1,
     "CREATE TABLE IF NOT EXISTS DatabaseVersion (\n"
     "            version INTEGER,\n"
     "            created_at INTEGER DEFAULT (strftime('%s', 'now')),\n"
     "            changes TEXT\n"
     "        );",
     "DROP TABLE IF EXISTS DatabaseVersion"},
    {2,
     "CREATE TABLE IF NOT EXISTS History (\n"
     "                timestamp INTEGER NOT NULL,\n"
     "                name TEXT NOT NULL,\n"
     "                label TEXT,\n"
     "                path TEXT NOT NULL,\n"
     "                query TEXT\n"
     "            );",
     "DROP TABLE IF EXISTS History;"},
    {3,
     "CREATE TABLE IF NOT EXISTS Bookmark (\n"
     "        timestamp INTEGER NOT NULL,\n"
     "        law INTEGER NOT NULL UNIQUE,\n"
     "        is_set INTEGER NOT NULL\n"
     "        );",
     "DROP TABLE IF EXISTS Bookmark;"},
    {4,
     "CREATE TABLE IF NOT EXISTS CopiedLaw (\n"
     "                id INTEGER PRIMARY KEY,\n"
     "                title TEXT NOT NULL,\n"
     "                abbr TEXT NOT NULL,\n"
     "                published TEXT NOT NULL,\n"
     "                footnote TEXT,\n"
     "                scope INTEGER NOT NULL\n"
     "               );",
     "DROP TABLE IF EXISTS CopiedLaw;"},
};

// A failed check counts as a missing table.
bool table_exists(connection& c, const char* sql) {
    try {
        auto st = c.prepare(sql);
        return st.step() && st.integer(0) != 0;
    } catch (const db_error&) {
        return false;
    }
}

std::int32_t current_version(connection& user) {
    if (!table_exists(user,
                      "SELECT EXISTS (\n"
                      "                SELECT 1\n"
                      "                FROM sqlite_master\n"
                      "                WHERE type='table' AND name='DatabaseVersion'\n"
                      "            );")) {
        return -1;
    }
    auto st = user.prepare(
        "SELECT version, created_at, changes\n"
        "         FROM DatabaseVersion\n"
        "         ORDER BY created_at DESC\n"
        "         LIMIT 1;");
    // No row: the first run's record never landed (an earlier build wrote it after the commit,
    // and a kill could fall in between). Every up statement creates only what is missing, so
    // running from the start again is harmless.
    if (!st.step()) return -1;
    return st.integer32(0);
}

constexpr std::int32_t no_version = -1;

// Empty when the resource database names no user-schema version at all.
std::optional<std::int32_t> target_version(connection& resource) {
    if (!table_exists(resource,
                      "SELECT EXISTS (\n"
                      "                SELECT 1\n"
                      "                FROM sqlite_master\n"
                      "                WHERE type='table' AND name='DatabaseDependency'\n"
                      "            );")) {
        return std::nullopt;
    }
    auto st = resource.prepare("SELECT * FROM DatabaseDependency WHERE depends_on = 'user' LIMIT 1;");
    if (!st.step()) throw db_error("DatabaseDependency holds no row for 'user'");
    (void)st.text(0);
    (void)st.text(1);
    (void)st.text(2);
    return st.integer32(3);
}

// A table as the commands rely on it: per column its name, declared type, NOT NULL, default and
// place in the primary key, then the columns of each UNIQUE key. Empty when there is no table.
std::string shape(connection& c, const std::string& table) {
    std::string out;
    auto columns = c.prepare(
        "SELECT name, type, \"notnull\", ifnull(dflt_value, ''), pk FROM pragma_table_info(?1) ORDER BY cid");
    columns.bind(1, table);
    while (columns.step()) {
        for (int i = 0; i < 5; ++i) {
            out += columns.column_type(i) == SQLITE_INTEGER ? std::to_string(columns.integer(i))
                                                           : std::string(columns.raw_text(i));
            out += i < 4 ? '|' : ';';
        }
    }
    auto keys = c.prepare(
        "SELECT group_concat(k.name) FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS k "
        "WHERE l.\"unique\" GROUP BY l.name ORDER BY 1");
    keys.bind(1, table);
    while (keys.step()) out += " unique " + std::string(keys.raw_text(0));
    return out;
}

// The schema that the up statements build up to `version`, in a database of its own in memory.
connection built_up_to(std::int32_t version) {
    connection c = connection::open(":memory:");
    for (const auto& m : list) {
        if (m.version <= version) c.exec(m.up);
    }
    return c;
}

}  // namespace

std::span<const migration> user_migrations() { return list; }

std::optional<std::string> schema_mismatch(connection& user) {
    std::int32_t version = 0;
    try {
        version = current_version(user);
    } catch (const db_error& e) {
        return std::string("its version row cannot be read (") + e.what() + ")";
    }
    // The mark and the table of versions come in one run: a marked file always has the table.
    version = std::max(version, std::int32_t{1});
    connection all = built_up_to(std::numeric_limits<std::int32_t>::max());
    connection expected = built_up_to(version);
    std::vector<std::string> tables;
    for (auto st = all.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"); st.step();) {
        tables.emplace_back(st.text(0));
    }
    for (const auto& t : tables) {
        const std::string have = shape(user, t);
        if (have.empty()) {
            if (!shape(expected, t).empty()) {
                return "its table " + t + " is missing";
            }
        } else if (have != shape(all, t)) {
            return "its table " + t + " does not have the columns of its version";
        }
    }
    return std::nullopt;
}

void migrate_user_database(connection& user, connection& resource) {
    const std::int32_t current = current_version(user);
    const std::optional<std::int32_t> named = target_version(resource);
    const std::int32_t target = named.value_or(no_version);
    progress("Current version: " + std::to_string(current));
    progress("Target version: " + std::to_string(target));
    // Without a named version the steps would go down to nothing and drop the user's history
    // and bookmarks, only to fail on the record of the run: refuse before touching anything.
    if (!named) throw db_error("the resource database names no user-schema version (no table DatabaseDependency)");

    transaction tx(user);
    progress("Migrating database version " + std::to_string(current) + " to " + std::to_string(target));
    if (current < target) {
        for (const auto& m : list) {
            if (m.version > current && m.version <= target) {
                progress("migrating up");
                user.exec(m.up);
            }
        }
    } else if (current > target) {
        for (auto it = std::rbegin(list); it != std::rend(list); ++it) {
            if (it->version > target && it->version <= current) {
                progress("migrating down");
                user.exec(it->down);
            }
        }
    }
    // The record belongs to the run it describes: both commit together, or neither does.
    {
        auto st = user.prepare("INSERT INTO DatabaseVersion (version, changes) VALUES (?, ?);");
        st.bind(1, std::int64_t{target});
        st.bind(2, "Migrations from starting version " + std::to_string(current));
        st.step();
    }
    tx.commit();
}

}  // namespace app_lib::database
