#include "database/bring_up.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "database/carry_over.hpp"
#include "database/files.hpp"
#include "database/json_writer.hpp"
#include "database/migrations.hpp"
#include "database/progress.hpp"
#include "shell/files.hpp"

namespace app_lib::database {

namespace fs = std::filesystem;

namespace {

shell::error fail(std::string text) { return shell::error{std::move(text)}; }

// What stands in the way, as far as the user can do something about it.
enum class cause { access, space, busy, program, other };

cause of_errno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS: return cause::access;
        case ENOSPC:
        case EDQUOT: return cause::space;
        case EBUSY:
        case ETXTBSY: return cause::busy;
        default: return cause::other;
    }
}

cause of_engine(int code) {
    switch (code) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return cause::access;
        case SQLITE_FULL: return cause::space;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return cause::busy;
        default: return cause::other;
    }
}

// Whether the engine's failure lies in the file itself, so that a new file helps; otherwise it
// lies in the folder, the disk or the system, and moving the file aside would change nothing.
bool fault_of_the_file(int code) {
    switch (code) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_NOLFS:
        case SQLITE_PROTOCOL: return false;
        default: return true;
    }
}

// The splash page cuts the text into items at each full stop before a blank: the path is
// quoted, and the hint is a sentence of its own.
std::string about(const fs::path& file, std::string_view message, cause c) {
    std::string text = app_lib::quoted(file.string()) + ": " + std::string(message) + ". ";
    switch (c) {
        case cause::access:
            text += "Check that your account may read and write this file and its folder (neither read-only nor "
                    "another user's), then start Quendal again";
            break;
        case cause::space: text += "Free some space on its disk, then start Quendal again"; break;
        case cause::busy: text += "Another program is using it: close that program, then start Quendal again"; break;
        case cause::program: text += "The program's files are incomplete or damaged: install Quendal again"; break;
        case cause::other: text += "Check the disk and this file's folder, then start Quendal again"; break;
    }
    return text + ".";
}

std::string about_errno(const fs::path& file, int err) { return about(file, system_message(err), of_errno(err)); }

db_error engine_failure(const fs::path& file, const db_error& e) {
    return db_error(about(file, e.what(), of_engine(e.code())), e.code());
}

// The shipped file is only read: unless access is refused, it is damaged.
std::string about_shipped(const fs::path& file, const db_error& e) {
    const cause c = of_engine(e.code());
    return about(file, e.what(), c == cause::access ? c : cause::program);
}

// What stands at a path, the path itself looked at, never a link's target. A failed query
// counts as nothing there.
enum class entry { none, file, folder, link, other };

entry at(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return entry::none;
    if (S_ISREG(st.st_mode)) return entry::file;
    if (S_ISDIR(st.st_mode)) return entry::folder;
    return S_ISLNK(st.st_mode) ? entry::link : entry::other;
}

bool present(const fs::path& p) { return at(p) != entry::none; }

// Why something that is not a plain file cannot be used as one.
std::string not_a_file(entry e) {
    switch (e) {
        case entry::folder: return "it is a folder, not a file";
        case entry::link: return "it is a symbolic link, not a file";
        default: return "it is not a plain file";
    }
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) { return fs::path(file.string() + std::string(suffix)); }

// The engine's files beside a database, which belong to it.
constexpr std::string_view companions[] = {"-journal", "-wal", "-shm"};

std::int32_t read_marker(connection& c) {
    auto st = c.prepare("PRAGMA user_version");
    if (!st.step()) throw db_error("PRAGMA user_version answered no row");
    return st.integer32(0);
}

// The first damage found in the file's pages, or in a row the commands would fail on ever after,
// or nothing. (The user database is small: the check costs milliseconds, see the README.)
std::optional<std::string> damage_found(connection& c) {
    {
        auto st = c.prepare("PRAGMA quick_check(1)");
        if (!st.step()) throw db_error("PRAGMA quick_check answered no row");
        std::string verdict(st.raw_text(0));
        if (verdict != "ok") {
            constexpr std::string_view heading = "*** in database main ***\n";
            if (verdict.starts_with(heading)) verdict.erase(0, heading.size());
            return "it fails its integrity check: " + verdict.substr(0, verdict.find('\n'));
        }
    }
    // Tables missing or unlike their version would fail their commands for good.
    if (auto mismatch = schema_mismatch(c)) return mismatch;
    if (auto row = first_unreadable_row(c)) return "its " + *row + " cannot be read";
    return std::nullopt;
}

// Moves a file (a folder or a link too) out of the way under a name of its own, with its companions.
fs::path keep_aside(const fs::path& file) {
    const auto moved = shell::keep_aside(file, companions);
    if (!moved) {
        if (moved.err == EEXIST && moved.failed == file) {
            throw db_error(about(file, "every name to keep the file under is taken", cause::other));
        }
        throw db_error(about_errno(moved.failed, moved.err));
    }
    return moved.kept;
}

// Clears the place of a file the program makes itself: a file there is its own and goes, and
// anything else (a folder, a link) is moved aside, never followed or deleted.
void clear_own(const fs::path& p) {
    const entry e = at(p);
    if (e == entry::none) return;
    if (e == entry::file) {
        if (::unlink(p.c_str()) != 0) throw db_error(about_errno(p, errno));
        return;
    }
    const auto moved = shell::keep_aside(p);
    if (!moved) throw db_error(about_errno(moved.failed, moved.err));
    progress("Moved " + app_lib::quoted(p.string()) + " (" + not_a_file(e) + ") aside to " +
             app_lib::quoted(moved.kept.string()));
}

void remove_quietly(const fs::path& fresh) {
    ::unlink(fresh.c_str());
    ::unlink(with_suffix(fresh, "-journal").c_str());
}

// The new database is built beside the unusable one and takes its place only when complete. A
// start killed after the unusable file went aside leaves only the new one: put it in place. One
// killed earlier leaves a half-built new one beside the file it comes from: drop it, it is made
// again from that file. Only a file is ours: anything else there is left to the replacement,
// which moves it aside.
void finish_replacement(const fs::path& prod_db_path, const fs::path& fresh) {
    if (at(fresh) != entry::file) return;
    if (present(prod_db_path) || present(with_suffix(fresh, "-journal"))) {
        remove_quietly(fresh);
        return;
    }
    if (shell::rename_no_replace(fresh, prod_db_path) == 0) {
        (void)shell::sync_folder(prod_db_path.parent_path());
        progress("Put the new user database in place at " + app_lib::quoted(prod_db_path.string()));
    }
}

// A new user database at `prod_db_path` with all the rows of the unusable one that can still be
// read; the unusable one is kept aside, never deleted.
connection replace_unusable(const fs::path& prod_db_path, const std::string& why, ReplacedUserDatabase* replaced) {
    const std::string unusable = "the user database cannot be used (" + why + ")";
    const fs::path fresh = with_suffix(prod_db_path, ".new");
    try {
        clear_own(fresh);
        clear_own(with_suffix(fresh, "-journal"));
    } catch (const db_error& e) {
        throw db_error(unusable + ", and the place for a new one beside it cannot be cleared: " + e.what());
    }
    carried_rows carried;
    try {
        connection into = connection::open(fresh);
        transaction tx(into);
        for (const auto& m : user_migrations()) into.exec(m.up);
        connection from;
        // A link is never followed: what it points to is not this user's database.
        if (at(prod_db_path) == entry::file) {
            try {
                from = connection::open_snapshot(prod_db_path);
            } catch (const db_error&) {
                // nothing of it can be read
            }
        }
        if (from) carried = carry_over(from, into);
        tx.commit();
        into.close();
    } catch (const db_error& e) {
        remove_quietly(fresh);
        throw db_error(unusable + ", and no new one can be made beside it: " + engine_failure(fresh, e).what());
    }

    fs::path kept;
    try {
        kept = keep_aside(prod_db_path);
    } catch (const db_error& e) {
        remove_quietly(fresh);
        throw db_error(unusable + ", and moving it aside failed: " + e.what());
    }
    if (int err = shell::rename_no_replace(fresh, prod_db_path)) {
        throw db_error(unusable + ", and the new one cannot take its place: " + about_errno(prod_db_path, err));
    }
    (void)shell::sync_folder(prod_db_path.parent_path());
    progress("The user database cannot be used (" + why + "). Kept it as " + app_lib::quoted(kept.string()));
    progress("Carried " + std::to_string(carried.bookmarks) + " bookmarks and " + std::to_string(carried.visits) +
             " visits over into a new user database at " + app_lib::quoted(prod_db_path.string()));
    if (replaced) *replaced = {kept.string(), carried.bookmarks, carried.visits};
    try {
        return connection::open(prod_db_path);
    } catch (const db_error& e) {
        throw engine_failure(prod_db_path, e);
    }
}

}  // namespace

connection prepare_user_database(const fs::path& prod_db_path, ReplacedUserDatabase* replaced) {
    finish_replacement(prod_db_path, with_suffix(prod_db_path, ".new"));
    std::optional<std::string> unusable;
    std::error_code ec;
    if (const entry e = at(prod_db_path); e != entry::none && e != entry::file) unusable = not_a_file(e);
    // The engine would refuse a journal that is no file of its own, at every start.
    for (auto c : companions) {
        if (unusable) break;
        const fs::path companion = with_suffix(prod_db_path, c);
        if (const entry e = at(companion); e != entry::none && e != entry::file) {
            unusable = "its companion " + app_lib::quoted(companion.filename().string()) + " is " +
                       not_a_file(e).substr(std::string_view("it is ").size());
        }
    }
    if (!unusable) {
        connection c;
        try {
            c = connection::open(prod_db_path);
            const std::int32_t marker = read_marker(c);
            if (marker == user_database_marker) {
                unusable = damage_found(c);
                if (!unusable) return c;
            } else if (marker != 0) {
                // Only the reset card's mark discards the data.
                unusable = "it carries the version mark " + std::to_string(marker) + " instead of " +
                           std::to_string(user_database_marker);
            }
        } catch (const db_error& e) {
            if (!fault_of_the_file(e.code())) throw engine_failure(prod_db_path, e);
            unusable = e.what();
        }
        try {
            c.close();
        } catch (const db_error& e) {
            throw db_error(std::string("Should close database for preparation: ") + engine_failure(prod_db_path, e).what());
        }
    }
    if (unusable) return replace_unusable(prod_db_path, *unusable, replaced);

    // The mark 0: a new empty file, or data the user discarded with the reset card.
    if (present(prod_db_path)) {
        fs::remove(prod_db_path, ec);
        if (ec) throw db_error("Failed to delete the file in prod_db_path: " + about_errno(prod_db_path, ec.value()));
    }
    if (!present(prod_db_path)) {
        progress("Database file does not exist. Creating a new one at " + app_lib::quoted(prod_db_path.string()));
        if (int err = create_empty_file(prod_db_path)) {
            throw db_error("Failed to create database file: " + about_errno(prod_db_path, err));
        }
    }
    try {
        return connection::open(prod_db_path);
    } catch (const db_error& e) {
        throw engine_failure(prod_db_path, e);
    }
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

shell::result<connection> bring_up_databases(const shell::path_resolver& paths, ReplacedUserDatabase* replaced) {
    const fs::path& app_data = paths.app_data_dir();
    if (app_data.empty()) return fail("The app data directory should exist.: no application-data directory");
    std::error_code ec;
    fs::create_directories(app_data, ec);
    if (ec) return fail("The app data directory should be created.: " + about_errno(app_data, ec.value()));
    const fs::path prod_db_path = app_data / "quendal.sqlite";

    if (paths.resource_dir().empty()) return fail("failed to resolve resource dir: no resource directory");
    const fs::path default_db_path = paths.resolve_resource("resources/default.sqlite");
    const bool shipped = fs::exists(default_db_path, ec);
    if (ec) return fail("Could not determine if default_db exists: " + about_errno(default_db_path, ec.value()));
    if (!shipped) {
        return fail("default_db_path '" + app_lib::quoted(default_db_path.string()) +
                    "' does not exist! The program's files are incomplete: install Quendal again.");
    }

    if (!prod_db_path.has_parent_path()) return fail("Failed to determine parent directory of prod_db_path");
    if (!default_db_path.has_filename()) return fail("default_db_path should have a file name");
    const fs::path resource_copy_path = prod_db_path.parent_path() / default_db_path.filename();

    try {
        clear_own(resource_copy_path);
    } catch (const db_error& e) {
        return fail(std::string("Failed to remove existing file: ") + e.what());
    }
    if (auto failed = database::copy_file(default_db_path, resource_copy_path)) {
        return fail("Failed to copy default_db_path to prod_db folder: " + about_errno(failed->file, failed->err));
    }

    connection user;
    try {
        user = prepare_user_database(prod_db_path, replaced);
    } catch (const db_error& e) {
        return fail(std::string("Failed to prepare database: ") + e.what());
    }

    {
        connection resource;
        try {
            resource = connection::open(default_db_path);
        } catch (const db_error& e) {
            return fail("Failed to open resource database: " + about_shipped(default_db_path, e));
        }
        try {
            migrate_user_database(user, resource);
        } catch (const db_error& e) {
            return fail(std::string("Failed to migrate database: ") + engine_failure(prod_db_path, e).what());
        }
        try {
            resource.close();
        } catch (const db_error& e) {
            return fail("Failed to close resource database: " + about_shipped(default_db_path, e));
        }
    }

    try {
        auto st = user.prepare("ATTACH DATABASE ?1 AS resource_db");
        // Linux paths are bytes, and the engine hands a file name's bytes to the system as they
        // are, Unicode or not.
        st.bind(1, engine_path(app_data / "default.sqlite").native());
        st.step();
        // The copy is this process's own and never written: keep its shared lock instead of
        // taking it, checking for a journal and rereading the header at every command.
        user.exec("PRAGMA resource_db.locking_mode = EXCLUSIVE");
    } catch (const db_error& e) {
        return fail(std::string("Failed to attach database: ") + engine_failure(resource_copy_path, e).what());
    }
    progress("Databases connected");

    try {
        create_combined_law_view(user);
    } catch (const db_error& e) {
        // The view names tables of both files; one is missing only when the program's files disagree.
        return fail("Failed to create combined law view: " + about(prod_db_path, e.what(), cause::program));
    }
    progress("Successfully created combined law view");
    progress("Successfully initialized database");
    return shell::result<connection>(std::move(user));
}

}  // namespace app_lib::database
