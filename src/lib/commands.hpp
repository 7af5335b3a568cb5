#pragma once
// The bodies of the sixteen commands. Each gets the application handle first, then its
// decoded arguments; it answers its result (the database ones as JSON text) or throws with
// the failure text.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records.hpp"
#include "shell/app.hpp"

namespace app_lib::commands {

using database::DatabaseStats;

[[nodiscard]] std::string law_all(shell::app_handle& app, std::int32_t page, std::int32_t limit);
[[nodiscard]] std::string law_from_id(shell::app_handle& app, std::int64_t id);
[[nodiscard]] std::string location_from_law_id(shell::app_handle& app, std::int64_t law_id);
[[nodiscard]] std::string set_bookmark_for_law_id(shell::app_handle& app, std::int64_t law_id, bool bookmark);
[[nodiscard]] std::string law_bookmarks(shell::app_handle& app);
[[nodiscard]] std::string subdivisions_from_law_id(shell::app_handle& app, std::int64_t law_id);
[[nodiscard]] std::string law_collections(shell::app_handle& app);
[[nodiscard]] std::string law_collection(shell::app_handle& app, std::int64_t collection_id);
[[nodiscard]] std::string history_latest(shell::app_handle& app, std::int64_t limit);
[[nodiscard]] std::string history_push(shell::app_handle& app, std::string_view name, std::string_view label,
                                       std::string_view path, std::string_view query);
[[nodiscard]] DatabaseStats resource_info(shell::app_handle& app);
[[nodiscard]] DatabaseStats prod_info(shell::app_handle& app);
/// Answers the stored start-up error text ("" when none) and emits the matching event again.
[[nodiscard]] std::string db_err(shell::app_handle& app);
[[nodiscard]] std::string law_from_search_query(shell::app_handle& app, std::int32_t page, std::int32_t limit,
                                                     std::string_view search_query);
[[nodiscard]] std::string law_index(shell::app_handle& app, std::int64_t law_id);
/// Marks the user database for re-creation at the next start and asks the loop to end with 0.
[[nodiscard]] bool reset(shell::app_handle& app);

}  // namespace app_lib::commands
