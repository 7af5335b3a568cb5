#pragma once
// Carries what can still be read of a damaged user database into a new one.
#include <cstdint>
#include <optional>
#include <string>

#include "database/sqlite.hpp"

namespace app_lib::database {

struct carried_rows {
    std::int64_t bookmarks = 0;
    std::int64_t visits = 0;
    std::int64_t copied_laws = 0;
};

/// The first row of `Bookmark`, `History` and `CopiedLaw` that the commands could not read (a
/// NULL or a number where they expect text, text that is not UTF-8), named by table and rowid;
/// empty when every row is readable. An unreadable page throws.
[[nodiscard]] std::optional<std::string> first_unreadable_row(connection& c);

/// Copies every row of `Bookmark`, `History` and `CopiedLaw` that `from` can still read, and that
/// the commands can read (integers and UTF-8 texts where they expect them), into the same tables
/// of `into`, keeping the rowids. Unreadable stretches of a table are stepped over; a table that
/// `from` cannot name at all is skipped. Failures of `into` throw.
[[nodiscard]] carried_rows carry_over(connection& from, connection& into);

}  // namespace app_lib::database
