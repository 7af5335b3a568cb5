#pragma once
// The bodies of the sixteen commands. Each gets the application handle first, then its
// decoded arguments; it answers a record or throws with the failure text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.hpp"
#include "shell/app.hpp"

namespace app_lib::commands {

using namespace app_lib::database;

[[nodiscard]] std::vector<Law> law_all(shell::app_handle& app, std::int32_t page, std::int32_t limit);
[[nodiscard]] Law law_from_id(shell::app_handle& app, std::int64_t id);
[[nodiscard]] Location location_from_law_id(shell::app_handle& app, std::int64_t law_id);
[[nodiscard]] Bookmark set_bookmark_for_law_id(shell::app_handle& app, std::int64_t law_id, bool bookmark);
[[nodiscard]] std::vector<Law> law_bookmarks(shell::app_handle& app);
[[nodiscard]] std::vector<Subdivision> subdivisions_from_law_id(shell::app_handle& app, std::int64_t law_id);
[[nodiscard]] std::vector<Collection> law_collections(shell::app_handle& app);
[[nodiscard]] std::vector<Law> law_collection(shell::app_handle& app, std::int64_t collection_id);
[[nodiscard]] std::vector<VisitedPage> history_latest(shell::app_handle& app, std::int64_t limit);
[[nodiscard]] VisitedPage history_push(shell::app_handle& app, std::string_view name, std::string_view label,
                                       std::string_view path, std::string_view query);
[[nodiscard]] DatabaseStats resource_info(shell::app_handle& app);
[[nodiscard]] DatabaseStats prod_info(shell::app_handle& app);
/// Answers the stored start-up error text ("" when none) and emits the matching event again.
[[nodiscard]] std::string db_err(shell::app_handle& app);
[[nodiscard]] std::vector<Law> law_from_search_query(shell::app_handle& app, std::int32_t page, std::int32_t limit,
                                                     std::string_view search_query);
[[nodiscard]] BackendLawIndex law_index(shell::app_handle& app, std::int64_t law_id);
/// Marks the user database for re-creation at the next start and asks the loop to end with 0.
[[nodiscard]] bool reset(shell::app_handle& app);

}  // namespace app_lib::commands
