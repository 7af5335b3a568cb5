#pragma once
// The command statements. Each runs on the user connection its caller holds locked,
// throws db_error on any failure, and leaves no transaction open.
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib::database {

// Law catalogue.
[[nodiscard]] std::vector<Law> law_all(connection& c, std::int32_t page, std::int32_t limit);
[[nodiscard]] Law law_from_id(connection& c, std::int64_t id);
[[nodiscard]] std::vector<Law> law_from_search_query(connection& c, std::int32_t page, std::int32_t limit,
                                                     std::string_view search_query);
[[nodiscard]] std::vector<Collection> law_collections(connection& c);
[[nodiscard]] std::vector<Law> law_collection(connection& c, std::int64_t collection_id);

/// Offset of a search page: 0 up to page 0, else page * limit + 50, wrapping in 32 bits.
[[nodiscard]] std::int32_t search_offset(std::int32_t page, std::int32_t limit);

// Bookmarks and history; `now` is Unix seconds.
[[nodiscard]] Bookmark set_bookmark_for_law_id(connection& c, std::int64_t now, std::int64_t law_id, bool bookmark);
[[nodiscard]] std::vector<Law> law_bookmarks(connection& c);
[[nodiscard]] VisitedPage history_push(connection& c, std::int64_t now, std::string_view name, std::string_view label,
                                       std::string_view path, std::string_view query);
[[nodiscard]] std::vector<VisitedPage> history_latest(connection& c, std::int64_t limit);

// Law content.
[[nodiscard]] std::vector<Subdivision> subdivisions_from_law_id(connection& c, std::int64_t law_id);
[[nodiscard]] BackendLawIndex law_index(connection& c, std::int64_t law_id);
[[nodiscard]] Location location_from_law_id(connection& c, std::int64_t law_id);

}  // namespace app_lib::database
