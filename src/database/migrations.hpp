#pragma once
// The user schema: five numbered migrations and the step that moves between versions.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "database/sqlite.hpp"

namespace app_lib::database {

struct migration {
    std::int32_t version;
    const char* up;
    const char* down;
};

/// The migrations in ascending version order.
[[nodiscard]] std::span<const migration> user_migrations();

/// Where the user tables differ from what the migrations build up to the recorded version: a
/// table that version has which is missing, or a table whose columns or UNIQUE keys are not
/// those its migration creates. Empty when they agree. Throws when the schema cannot be read.
[[nodiscard]] std::optional<std::string> schema_mismatch(connection& user);

/// Moves the user schema to the version the resource database asks for and records the run,
/// in one transaction. Throws db_error with the engine's message on failure.
void migrate_user_database(connection& user, connection& resource);

}  // namespace app_lib::database
