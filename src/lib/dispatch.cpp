#include "lib/dispatch.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "database/queries.hpp"
#include "lib/json_writer.hpp"
#include "shell/app.hpp"
#include "shell/json_number.hpp"
#include "state/app_state.hpp"

namespace app_lib {

namespace {

// Decoding of a command's arguments by key, straight from the request's JSON value.

/// The invalid-args rejection; `what()` is the whole text.
class invalid_args : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class decoder {
public:
    decoder(std::string_view command, const shell::invoke_payload& payload)
        : m_command(command), m_payload(payload) {}

    // Each throws invalid_args naming the key and the reason.
    [[nodiscard]] std::int32_t i32(std::string_view key) const;
    [[nodiscard]] std::int64_t i64(std::string_view key) const;
    [[nodiscard]] bool boolean(std::string_view key) const;
    /// Valid while the request lives.
    [[nodiscard]] std::string_view text(std::string_view key) const;

private:
    const nlohmann::json& member(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
    [[noreturn]] void wrong_type(std::string_view key, const nlohmann::json& v, std::string_view expected) const;
    void check_big_integer(std::string_view key, const nlohmann::json& v, std::string_view expected) const;

    std::string_view m_command;
    const shell::invoke_payload& m_payload;
};

std::string describe_float(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// How a value is named in an "invalid type" reason.
std::string describe(const nlohmann::json& v) {
    using t = nlohmann::json::value_t;
    switch (v.type()) {
        case t::null: return "null";
        case t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case t::number_float: return "floating point `" + describe_float(v.get<double>()) + "`";
        case t::string: return "string " + app_lib::quoted(v.get_ref<const std::string&>());
        case t::array: return "sequence";
        case t::object: return "map";
        case t::binary:
            if (auto digits = shell::big_integer_digits(v)) return "integer `" + *digits + "`";
            return "bytes";
        default: return "bytes";
    }
}

void decoder::fail(std::string_view key, std::string_view reason) const {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += m_command;
    text += "`: ";
    text += reason;
    throw invalid_args(text);
}

void decoder::wrong_type(std::string_view key, const nlohmann::json& v, std::string_view expected) const {
    fail(key, "invalid type: " + describe(v) + ", expected " + std::string(expected));
}

const nlohmann::json& decoder::member(std::string_view key) const {
    const auto* json = std::get_if<nlohmann::json>(&m_payload);
    if (!json) {
        fail(key, "command " + std::string(m_command) + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    }
    if (json->is_object()) {
        auto it = json->find(key);
        if (it != json->end()) return *it;
    }
    fail(key, "command " + std::string(m_command) + " missing required key " + std::string(key));
}

// An integer beyond 64 bits is out of every integer type's range, named by its own digits.
void decoder::check_big_integer(std::string_view key, const nlohmann::json& v, std::string_view expected) const {
    if (auto digits = shell::big_integer_digits(v)) {
        fail(key, "invalid value: integer `" + *digits + "`, expected " + std::string(expected));
    }
}

std::int64_t decoder::i64(std::string_view key) const {
    const auto& v = member(key);
    check_big_integer(key, v, "i64");
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(key, "invalid value: integer `" + std::to_string(u) + "`, expected i64");
        }
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    wrong_type(key, v, "i64");
}

std::int32_t decoder::i32(std::string_view key) const {
    const auto& v = member(key);
    check_big_integer(key, v, "i32");
    if (!v.is_number_integer()) wrong_type(key, v, "i32");
    bool fits;
    std::string digits;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        if (!fits) digits = std::to_string(u);
    } else {
        auto s = v.get<std::int64_t>();
        fits = s >= std::numeric_limits<std::int32_t>::min() && s <= std::numeric_limits<std::int32_t>::max();
        if (!fits) digits = std::to_string(s);
    }
    if (!fits) fail(key, "invalid value: integer `" + digits + "`, expected i32");
    return static_cast<std::int32_t>(v.get<std::int64_t>());
}

bool decoder::boolean(std::string_view key) const {
    const auto& v = member(key);
    if (!v.is_boolean()) wrong_type(key, v, "a boolean");
    return v.get<bool>();
}

std::string_view decoder::text(std::string_view key) const {
    const auto& v = member(key);
    if (!v.is_string()) wrong_type(key, v, "a string");
    return v.get_ref<const std::string&>();
}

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
    return app.state<state::AppState>().with_outcome([&](const std::optional<std::string>& text, const auto& replaced) {
        if (text && !text->empty()) {
            app.emit("initErr", to_json(database::InitEventPayload{*text, std::nullopt}));
            return to_json(*text);
        }
        app.emit("initDone", to_json(database::InitEventPayload{{}, replaced}));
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
    const auto file = dir / "quendal.sqlite";
    auto c = connection::open(file);
    // A mark that did not take must not end the program as if the data were gone: the page says
    // why and what to do, and nothing is lost.
    try {
        c.exec("PRAGMA user_version = 0");
    } catch (const db_error& e) {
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
