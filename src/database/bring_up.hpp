#pragma once
// Turns the database files into the one open user connection, or into the start-up error text.
#include <filesystem>

#include "database/records.hpp"
#include "database/sqlite.hpp"
#include "shell/paths.hpp"
#include "shell/result.hpp"

namespace app_lib::database {

inline constexpr std::int32_t user_database_marker = 4321;

/// Renews the resource copy, validates or recreates the user database, migrates it, attaches
/// the copy as `resource_db` and creates the view `Law`. The first failing step ends it. When
/// an unusable user database was kept aside and replaced, `replaced` learns where it lies and
/// what of it was carried over.
[[nodiscard]] shell::result<connection> bring_up_databases(const shell::path_resolver& paths,
                                                           ReplacedUserDatabase* replaced = nullptr);

/// The marked user connection at `prod_db_path`, recreating the file when the marker is wrong.
[[nodiscard]] connection prepare_user_database(const std::filesystem::path& prod_db_path,
                                               ReplacedUserDatabase* replaced = nullptr);

/// The temporary view `Law` over the resource laws and the user's copied laws.
void create_combined_law_view(connection& user);

}  // namespace app_lib::database
