#pragma once
// The command statements. Each runs on the user connection its caller holds locked, answers the
// JSON text of its records, throws db_error on any failure, and leaves no transaction open.
#include <cstdint>
#include <string_view>

#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib::database {

// Law catalogue.
[[nodiscard]] std::string law_all(connection& c, std::int32_t page, std::int32_t limit);
[[nodiscard]] std::string law_from_id(connection& c, std::int64_t id);
[[nodiscard]] std::string law_from_search_query(connection& c, std::int32_t page, std::int32_t limit,
                                                     std::string_view search_query);
[[nodiscard]] std::string law_collections(connection& c);
[[nodiscard]] std::string law_collection(connection& c, std::int64_t collection_id);

/// Offset of a search page: 0 up to page 0, else page * limit + 50, wrapping in 32 bits.
[[nodiscard]] std::int32_t search_offset(std::int32_t page, std::int32_t limit);

// Bookmarks and history; `now` is Unix seconds.
[[nodiscard]] std::string set_bookmark_for_law_id(connection& c, std::int64_t now, std::int64_t law_id, bool bookmark);
[[nodiscard]] std::string law_bookmarks(connection& c);
[[nodiscard]] std::string history_push(connection& c, std::int64_t now, std::string_view name, std::string_view label,
                                       std::string_view path, std::string_view query);
[[nodiscard]] std::string history_latest(connection& c, std::int64_t limit);

// Law content.
[[nodiscard]] std::string subdivisions_from_law_id(connection& c, std::int64_t law_id);
[[nodiscard]] std::string law_index(connection& c, std::int64_t law_id);
[[nodiscard]] std::string location_from_law_id(connection& c, std::int64_t law_id);

}  // namespace app_lib::database
