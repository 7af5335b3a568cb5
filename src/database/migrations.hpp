#pragma once
// The user schema: five numbered migrations and the step that moves between versions.
#include <cstdint>
#include <span>

#include "database/sqlite.hpp"

namespace app_lib::database {

struct migration {
    std::int32_t version;
    const char* up;
    const char* down;
};

/// The migrations in ascending version order.
[[nodiscard]] std::span<const migration> user_migrations();

/// Moves the user schema to the version the resource database asks for and records the run,
/// in one transaction. Throws db_error with the engine's message on failure.
void migrate_user_database(connection& user, connection& resource);

}  // namespace app_lib::database
