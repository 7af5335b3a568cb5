#include "lib/dispatch.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "database/queries.hpp"
#include "lib/args.hpp"
#include "lib/json_writer.hpp"
#include "shell/app.hpp"
#include "state/app_state.hpp"

namespace app_lib {

namespace {

using args::decoder;
using database::connection;
using database::db_error;
using shell::app_handle;

// Runs `query` with the decoded arguments on the user connection, holding its lock for the whole call.
template <class Query, class... Args>
std::string locked(app_handle& app, Query query, const Args&... args) {
    return app.state<state::AppState>().with_connection([&](connection& c) { return query(c, args...); });
}

std::int64_t now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Answers the stored start-up error text ("" when none) and emits the matching event again,
// while the lock is held, before the answer.
std::string db_err(app_handle& app) {
    return app.state<state::AppState>().with_init_error([&](const std::optional<std::string>& text) {
        if (text && !text->empty()) {
            app.emit("initErr", to_json(database::InitEventPayload{*text}));
            return to_json(*text);
        }
        app.emit("initDone", to_json(database::InitEventPayload{}));
        return to_json("");
    });
}

// Marks the user database for re-creation at the next start and asks the loop to end with 0.
std::string reset(app_handle& app) {
    const auto& dir = app.path().app_data_dir();
    if (dir.empty()) throw db_error("The app data directory should exist.: no application-data directory");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw db_error("The app data directory should be created.: " + ec.message());
    // A second connection of its own: the main one stays open and untouched.
    auto c = connection::open(dir / "quendal.sqlite");
    // A mark that did not take must not end the program as if the data were gone.
    c.exec("PRAGMA user_version = 0");
    try {
        c.close();
    } catch (const db_error& e) {
        throw db_error(std::string("Should close database for preparation: ") + e.what());
    }
    app.exit(0);
    return to_json(true);
}

struct command {
    std::string_view name;
    // Decodes the arguments in declared order (the first that fails is the one named), runs the
    // body and answers its JSON text.
    std::string (*run)(app_handle&, const decoder&);
};

// Every command of the program, and the only place one is named. A row decodes its arguments into
// locals first: the order in which a call's own arguments are evaluated is unspecified.
constexpr command commands[] = {
    {"law_all", [](app_handle& app, const decoder& a) {
         auto page = a.i32("page");
         auto limit = a.i32("limit");
         return locked(app, database::law_all, page, limit);
     }},
    {"law_from_id", [](app_handle& app, const decoder& a) { return locked(app, database::law_from_id, a.i64("id")); }},
    {"location_from_law_id", [](app_handle& app, const decoder& a) {
         return locked(app, database::location_from_law_id, a.i64("lawId"));
     }},
    {"set_bookmark_for_law_id", [](app_handle& app, const decoder& a) {
         auto law_id = a.i64("lawId");
         auto bookmark = a.boolean("bookmark");
         return locked(app, database::set_bookmark_for_law_id, now(), law_id, bookmark);
     }},
    {"law_bookmarks", [](app_handle& app, const decoder&) { return locked(app, database::law_bookmarks); }},
    {"subdivisions_from_law_id", [](app_handle& app, const decoder& a) {
         return locked(app, database::subdivisions_from_law_id, a.i64("lawId"));
     }},
    {"law_collections", [](app_handle& app, const decoder&) { return locked(app, database::law_collections); }},
    {"law_collection", [](app_handle& app, const decoder& a) {
         return locked(app, database::law_collection, a.i64("collectionId"));
     }},
    {"history_latest", [](app_handle& app, const decoder& a) {
         return locked(app, database::history_latest, a.i64("limit"));
     }},
    {"history_push", [](app_handle& app, const decoder& a) {
         auto name = a.text("name");
         auto label = a.text("label");
         auto path = a.text("path");
         auto query = a.text("query");
         return locked(app, database::history_push, now(), name, label, path, query);
     }},
    {"resource_info", [](app_handle&, const decoder&) { return to_json(database::DatabaseStats{}); }},
    {"prod_info", [](app_handle&, const decoder&) { return to_json(database::DatabaseStats{}); }},
    {"db_err", [](app_handle& app, const decoder&) { return db_err(app); }},
    {"law_from_search_query", [](app_handle& app, const decoder& a) {
         auto page = a.i32("page");
         auto limit = a.i32("limit");
         auto search_query = a.text("searchQuery");
         return locked(app, database::law_from_search_query, page, limit, search_query);
     }},
    {"law_index", [](app_handle& app, const decoder& a) { return locked(app, database::law_index, a.i64("lawId")); }},
    {"reset", [](app_handle& app, const decoder&) { return reset(app); }},
};

// A second row of the same name would never be reached. No more than two names share a length,
// so that a lookup, which compares lengths first, costs at most two comparisons of the bytes.
constexpr bool names_fit() {
    for (const auto& a : commands) {
        int same_length = 0;
        for (const auto& b : commands) {
            if (&a != &b && a.name == b.name) return false;
            if (a.name.size() == b.name.size()) ++same_length;
        }
        if (same_length > 2) return false;
    }
    return true;
}
static_assert(names_fit());

const command* find_command(std::string_view name) {
    for (const auto& c : commands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace

bool dispatch_command(shell::invoke_request& request) {
    const command* found = find_command(request.name);
    if (!found) return false;
    try {
        decoder a(request.name, request.payload);
        request.respond.resolve(found->run(request.app, a));
    } catch (const std::exception& e) {
        request.respond.reject(e.what());
    } catch (...) {
        request.respond.reject("unknown failure");
    }
    return true;
}

}  // namespace app_lib
