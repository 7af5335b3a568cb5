/*
 * Command bodies that each run one database query on the shared user connection, through
 * AppState's with_connection, and hand back its JSON text. Commands that write stamp their rows
 * with the current Unix time in seconds. db_err replays the stored start-up outcome as an initErr
 * or initDone event. reset marks the database file through a separate connection, then asks the
 * application to exit with 0.
 */
#include "lib/commands.hpp"

#include <chrono>
#include <system_error>

#include "database/queries.hpp"
#include "lib/json_writer.hpp"
#include "state/app_state.hpp"

namespace app_lib::commands {

using database::connection;
using database::db_error;
using database::InitEventPayload;

namespace {

// Forwards the body to AppState::with_connection, so every query runs on that state's connection
// under its lock; the return type follows whatever the body answers.
template <class F>
decltype(auto) with_connection(shell::app_handle& app, F&& body) {
    return app.state<state::AppState>().with_connection(std::forward<F>(body));
}

// Whole seconds since the Unix epoch by the system clock; duration_cast truncates, so 1.9 s past a
// second counts as that second.
std::int64_t now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string law_all(shell::app_handle& app, std::int32_t page, std::int32_t limit) {
    return with_connection(app, [&](connection& c) { return database::law_all(c, page, limit); });
}

std::string law_from_id(shell::app_handle& app, std::int64_t id) {
    return with_connection(app, [&](connection& c) { return database::law_from_id(c, id); });
}

std::string location_from_law_id(shell::app_handle& app, std::int64_t law_id) {
    return with_connection(app, [&](connection& c) { return database::location_from_law_id(c, law_id); });
}

std::string set_bookmark_for_law_id(shell::app_handle& app, std::int64_t law_id, bool bookmark) {
    // The timestamp is read inside the lambda, so it is taken only once the connection has been
    // handed over.
    return with_connection(app,
                           [&](connection& c) { return database::set_bookmark_for_law_id(c, now(), law_id, bookmark); });
}

std::string law_bookmarks(shell::app_handle& app) {
    return with_connection(app, [&](connection& c) { return database::law_bookmarks(c); });
}

std::string subdivisions_from_law_id(shell::app_handle& app, std::int64_t law_id) {
    return with_connection(app, [&](connection& c) { return database::subdivisions_from_law_id(c, law_id); });
}

std::string law_collections(shell::app_handle& app) {
    return with_connection(app, [&](connection& c) { return database::law_collections(c); });
}

std::string law_collection(shell::app_handle& app, std::int64_t collection_id) {
    return with_connection(app, [&](connection& c) { return database::law_collection(c, collection_id); });
}

std::string history_latest(shell::app_handle& app, std::int64_t limit) {
    return with_connection(app, [&](connection& c) { return database::history_latest(c, limit); });
}

std::string history_push(shell::app_handle& app, std::string_view name, std::string_view label, std::string_view path,
                         std::string_view query) {
    return with_connection(
        app, [&](connection& c) { return database::history_push(c, now(), name, label, path, query); });
}

// Both answer a default DatabaseStats without touching the database or the handle.
DatabaseStats resource_info(shell::app_handle&) { return DatabaseStats{}; }

DatabaseStats prod_info(shell::app_handle&) { return DatabaseStats{}; }

std::string db_err(shell::app_handle& app) {
    // The event goes out while the lock is held, before the answer.
    return app.state<state::AppState>().with_outcome([&](const std::optional<std::string>& text, const auto& replaced) {
        // An empty stored text counts as no error, so this emits initDone with the replaced value
        // and answers an empty string.
        if (text && !text->empty()) {
            app.emit("initErr", to_json(InitEventPayload{*text, std::nullopt}));
            return *text;
        }
        app.emit("initDone", to_json(InitEventPayload{{}, replaced}));
        return std::string();
    });
}

std::string law_from_search_query(shell::app_handle& app, std::int32_t page, std::int32_t limit,
                                       std::string_view search_query) {
    return with_connection(
        app, [&](connection& c) { return database::law_from_search_query(c, page, limit, search_query); });
}

std::string law_index(shell::app_handle& app, std::int64_t law_id) {
    return with_connection(app, [&](connection& c) { return database::law_index(c, law_id); });
}

bool reset(shell::app_handle& app) {
    const auto& dir = app.path().app_data_dir();
    // Without a data directory there is no file to mark, so this fails before opening anything.
    if (dir.empty()) throw db_error("The app data directory should exist.: no application-data directory");
    std::error_code ec;
    // create_directories reports no error when the directory already exists, so only a real
    // failure throws here.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw db_error("The app data directory should be created.: " + ec.message());
    // A second connection of its own: the main one stays open and untouched.
    const auto file = dir / "quendal.sqlite";
    auto c = connection::open(file);
    // A mark that did not take must not end the program as if the data were gone: the page says
    // why and what to do, and nothing is lost.
    try {
        // Setting user_version to 0 is the whole mark; no table or row is changed here.
        c.exec("PRAGMA user_version = 0");
    } catch (const db_error& e) {
        // Busy or locked means another connection holds the file, so the text asks the user to
        // close it; any other code points at write permission. The SQLite code is passed on with
        // the new text.
        const bool busy = e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED;
        throw db_error("Cannot reset " + file.string() + ": " + e.what() + ". Nothing was changed. " +
                           (busy ? "Another program is using the file: close it, then reset again."
                                 : "Make sure you may write to the file, then reset again."),
                       e.code());
    }
    try {
        c.close();
    } catch (const db_error& e) {
        throw db_error(std::string("Should close database for preparation: ") + e.what());
    }
    // The exit request comes only after the mark is written and the connection is closed, so a
    // failure in either step leaves the program running.
    app.exit(0);
    return true;
}

}  // namespace app_lib::commands
