#include "database/migrations.hpp"

#include <optional>
#include <string>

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

}  // namespace

std::span<const migration> user_migrations() { return list; }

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
