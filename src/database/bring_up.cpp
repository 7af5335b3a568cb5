#include "database/bring_up.hpp"

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

#include "database/files.hpp"
#include "database/migrations.hpp"
#include "database/progress.hpp"
#include "lib/json_writer.hpp"

namespace app_lib::database {

namespace fs = std::filesystem;

namespace {

shell::error fail(std::string text) { return shell::error{std::move(text)}; }

// A failed existence query counts as no file.
bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

std::int32_t read_marker(connection& c) {
    auto st = c.prepare("PRAGMA user_version");
    if (!st.step()) throw db_error("PRAGMA user_version answered no row");
    return st.integer32(0);
}

// "quendal.sqlite.corrupt-20261216T113012Z", with "-2", "-3"... when that name is taken.
fs::path kept_name(const fs::path& file, int attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string name = file.filename().string() + ".corrupt-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return file.parent_path() / name;
}

// Moves an unreadable user database out of the way under a new name. (The engine has played
// back or dropped a hot journal of the file before it reported it unreadable.)
void keep_aside(const fs::path& file, const std::string& reason) {
    fs::path kept;
    for (int attempt = 1;; ++attempt) {
        kept = kept_name(file, attempt);
        int err = rename_no_replace(file, kept);
        if (err == 0) break;
        if (err != EEXIST || attempt >= 100) {
            throw db_error("Failed to move the unreadable database aside: " + system_message(err));
        }
    }
    progress("The user database cannot be read (" + reason + "). Kept it as " + app_lib::quoted(kept.string()));
}

}  // namespace

connection prepare_user_database(const fs::path& prod_db_path) {
    connection c = connection::open(prod_db_path);
    std::optional<std::string> unreadable;
    try {
        if (read_marker(c) == user_database_marker) return c;
    } catch (const db_error& e) {
        // Deleting it would lose the user's data for good, and keeping it in place fails every
        // start: move it aside and begin afresh.
        if (e.code() != SQLITE_NOTADB) throw;
        unreadable = e.what();
    }
    try {
        c.close();
    } catch (const db_error& e) {
        throw db_error(std::string("Should close database for preparation: ") + e.what());
    }
    if (unreadable) keep_aside(prod_db_path, *unreadable);
    if (exists_quietly(prod_db_path)) {
        std::error_code ec;
        fs::remove(prod_db_path, ec);
        if (ec) throw db_error("Failed to delete the file in prod_db_path: " + ec.message());
    }
    if (!exists_quietly(prod_db_path)) {
        progress("Database file does not exist. Creating a new one at " + app_lib::quoted(prod_db_path.string()));
        if (auto err = create_empty_file(prod_db_path)) throw db_error("Failed to create database file: " + *err);
    }
    return connection::open(prod_db_path);
}

void create_combined_law_view(connection& user) {
    user.exec(
        "CREATE TEMP VIEW Law AS\n"
        "SELECT id,\n"
        "title,\n"
        "abbr,\n"
        "published,\n"
        "footnote,\n"
        "NULL AS note\n"
        "FROM resource_db.Law\n"
        "\n"
        "UNION\n"
        "\n"
        "SELECT u.id,\n"
        "u.title,\n"
        "u.abbr,\n"
        "u.published,\n"
        "u.footnote,\n"
        "'removed' AS note\n"
        "FROM CopiedLaw AS u\n"
        "WHERE u.id NOT IN (SELECT id FROM resource_db.Law);");
    // The engine takes a view whose tables are missing (a user schema migrated to a version
    // without CopiedLaw); every law command would then fail. Compiling a read of the view
    // resolves every table and column it names.
    (void)user.prepare("SELECT * FROM Law");
}

shell::result<connection> bring_up_databases(const shell::path_resolver& paths) {
    const fs::path& app_data = paths.app_data_dir();
    if (app_data.empty()) return fail("The app data directory should exist.: no application-data directory");
    std::error_code ec;
    fs::create_directories(app_data, ec);
    if (ec) return fail("The app data directory should be created.: " + ec.message());
    const fs::path prod_db_path = app_data / "quendal.sqlite";

    if (paths.resource_dir().empty()) return fail("failed to resolve resource dir: no resource directory");
    const fs::path default_db_path = paths.resolve_resource("resources/default.sqlite");
    bool present = fs::exists(default_db_path, ec);
    if (ec) return fail("Could not determine if default_db exists: " + ec.message());
    if (!present) return fail("default_db_path '" + app_lib::quoted(default_db_path.string()) + "' does not exist!");

    if (!prod_db_path.has_parent_path()) return fail("Failed to determine parent directory of prod_db_path");
    if (!default_db_path.has_filename()) return fail("default_db_path should have a file name");
    const fs::path resource_copy_path = prod_db_path.parent_path() / default_db_path.filename();

    if (exists_quietly(resource_copy_path)) {
        fs::remove(resource_copy_path, ec);
        if (ec) return fail("Failed to remove existing file: " + ec.message());
    }
    if (auto err = database::copy_file(default_db_path, resource_copy_path)) {
        return fail("Failed to copy default_db_path to prod_db folder: " + *err);
    }

    connection user;
    try {
        user = prepare_user_database(prod_db_path);
    } catch (const db_error& e) {
        return fail(std::string("Failed to prepare database: ") + e.what());
    }

    {
        connection resource;
        try {
            resource = connection::open(default_db_path);
        } catch (const db_error& e) {
            return fail(std::string("Failed to open resource database: ") + e.what());
        }
        try {
            migrate_user_database(user, resource);
        } catch (const db_error& e) {
            return fail(std::string("Failed to migrate database: ") + e.what());
        }
        try {
            resource.close();
        } catch (const db_error& e) {
            return fail(std::string("Failed to close resource database: ") + e.what());
        }
    }

    try {
        auto st = user.prepare("ATTACH DATABASE ?1 AS resource_db");
        const std::string copy_text = (app_data / "default.sqlite").string();
        // Linux paths are bytes; one that is not Unicode text cannot be named to the engine.
        if (valid_utf8(copy_text)) {
            st.bind(1, copy_text);
        } else {
            st.bind_null(1);
        }
        st.step();
        // The copy is this process's own and never written: keep its shared lock instead of
        // taking it, checking for a journal and rereading the header at every command.
        user.exec("PRAGMA resource_db.locking_mode = EXCLUSIVE");
    } catch (const db_error& e) {
        return fail(std::string("Failed to attach database: ") + e.what());
    }
    progress("Databases connected");

    try {
        create_combined_law_view(user);
    } catch (const db_error& e) {
        return fail(std::string("Failed to create combined law view: ") + e.what());
    }
    progress("Successfully created combined law view");
    progress("Successfully initialized database");
    return shell::result<connection>(std::move(user));
}

}  // namespace app_lib::database
