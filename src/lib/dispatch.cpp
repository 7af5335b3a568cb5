#include "lib/dispatch.hpp"

#include <string>

#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "lib/json_writer.hpp"

namespace app_lib {

namespace {

using args::decoder;
using shell::app_handle;
using command = std::string (*)(app_handle&, const decoder&);

// Each entry decodes its arguments in declared order, runs the body and writes the answer.
namespace entry {

std::string law_all(app_handle& app, const decoder& a) {
    auto page = a.i32("page");
    auto limit = a.i32("limit");
    return commands::law_all(app, page, limit);
}
std::string law_from_id(app_handle& app, const decoder& a) {
    return commands::law_from_id(app, a.i64("id"));
}
std::string location_from_law_id(app_handle& app, const decoder& a) {
    return commands::location_from_law_id(app, a.i64("lawId"));
}
std::string set_bookmark_for_law_id(app_handle& app, const decoder& a) {
    auto law_id = a.i64("lawId");
    auto bookmark = a.boolean("bookmark");
    return commands::set_bookmark_for_law_id(app, law_id, bookmark);
}
std::string law_bookmarks(app_handle& app, const decoder&) { return commands::law_bookmarks(app); }
std::string subdivisions_from_law_id(app_handle& app, const decoder& a) {
    return commands::subdivisions_from_law_id(app, a.i64("lawId"));
}
std::string law_collections(app_handle& app, const decoder&) { return commands::law_collections(app); }
std::string law_collection(app_handle& app, const decoder& a) {
    return commands::law_collection(app, a.i64("collectionId"));
}
std::string history_latest(app_handle& app, const decoder& a) {
    return commands::history_latest(app, a.i64("limit"));
}
std::string history_push(app_handle& app, const decoder& a) {
    auto name = a.text("name");
    auto label = a.text("label");
    auto path = a.text("path");
    auto query = a.text("query");
    return commands::history_push(app, name, label, path, query);
}
std::string resource_info(app_handle& app, const decoder&) { return to_json(commands::resource_info(app)); }
std::string prod_info(app_handle& app, const decoder&) { return to_json(commands::prod_info(app)); }
std::string db_err(app_handle& app, const decoder&) { return to_json(commands::db_err(app)); }
std::string law_from_search_query(app_handle& app, const decoder& a) {
    auto page = a.i32("page");
    auto limit = a.i32("limit");
    auto search_query = a.text("searchQuery");
    return commands::law_from_search_query(app, page, limit, search_query);
}
std::string law_index(app_handle& app, const decoder& a) { return commands::law_index(app, a.i64("lawId")); }
std::string reset(app_handle& app, const decoder&) { return to_json(commands::reset(app)); }

}  // namespace entry

// By length first, so that a name costs at most two comparisons.
command find_command(std::string_view name) {
    switch (name.size()) {
        case 5: return name == "reset" ? entry::reset : nullptr;
        case 6: return name == "db_err" ? entry::db_err : nullptr;
        case 7: return name == "law_all" ? entry::law_all : nullptr;
        case 9:
            if (name == "prod_info") return entry::prod_info;
            return name == "law_index" ? entry::law_index : nullptr;
        case 11: return name == "law_from_id" ? entry::law_from_id : nullptr;
        case 12: return name == "history_push" ? entry::history_push : nullptr;
        case 13:
            if (name == "law_bookmarks") return entry::law_bookmarks;
            return name == "resource_info" ? entry::resource_info : nullptr;
        case 14:
            if (name == "law_collection") return entry::law_collection;
            return name == "history_latest" ? entry::history_latest : nullptr;
        case 15: return name == "law_collections" ? entry::law_collections : nullptr;
        case 20: return name == "location_from_law_id" ? entry::location_from_law_id : nullptr;
        case 21: return name == "law_from_search_query" ? entry::law_from_search_query : nullptr;
        case 23: return name == "set_bookmark_for_law_id" ? entry::set_bookmark_for_law_id : nullptr;
        case 24: return name == "subdivisions_from_law_id" ? entry::subdivisions_from_law_id : nullptr;
        default: return nullptr;
    }
}

}  // namespace

bool dispatch_command(shell::invoke_request& request) {
    command run = find_command(request.name);
    if (!run) return false;
    try {
        decoder a(request.name, request.payload);
        request.respond.resolve(run(request.app, a));
    } catch (const std::exception& e) {
        request.respond.reject(e.what());
    } catch (...) {
        request.respond.reject("unknown failure");
    }
    return true;
}

}  // namespace app_lib
