#pragma once
// The records that commands answer. A database record is written straight from its row: field i
// comes from column i, under the column rule of `statement`; the keys stand in declared order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib::database {

enum class field_kind {
    integer,  // a stored INTEGER, as a signed 64-bit number
    text,     // a stored TEXT, valid UTF-8
    flag,     // a stored INTEGER, true unless 0
};

struct field {
    std::string_view prefix;  // what precedes the value: "{\"id\":" or ",\"title\":"
    field_kind kind;
};

using record = std::span<const field>;

namespace layout {
using enum field_kind;
inline constexpr field law[] = {
    {"{\"id\":", integer}, {",\"title\":", text}, {",\"abbr\":", text}, {",\"published\":", text},
    {",\"footnote\":", text}};
inline constexpr field subdivision[] = {
    {"{\"id\":", integer},   {",\"description\":", text}, {",\"title\":", text}, {",\"content\":", text},
    {",\"footnotes\":", text}, {",\"law\":", integer},      {",\"parent\":", integer}};
inline constexpr field bookmark[] = {{"{\"timestamp\":", integer}, {",\"law\":", integer}, {",\"is_set\":", flag}};
inline constexpr field visited_page[] = {
    {"{\"timestamp\":", integer}, {",\"name\":", text}, {",\"label\":", text}, {",\"path\":", text},
    {",\"query\":", text}};
inline constexpr field collection[] = {{"{\"id\":", integer}, {",\"name\":", text}};
inline constexpr field location[] = {{"{\"periodical\":", text}, {",\"cite\":", text}, {",\"law\":", integer}};
inline constexpr field backend_law_index[] = {{"{\"law\":", integer}, {",\"json_data\":", text}};
}  // namespace layout

inline constexpr record Law{layout::law};
inline constexpr record Subdivision{layout::subdivision};
inline constexpr record Bookmark{layout::bookmark};
inline constexpr record VisitedPage{layout::visited_page};
inline constexpr record Collection{layout::collection};
inline constexpr record Location{layout::location};
inline constexpr record BackendLawIndex{layout::backend_law_index};

// Records that do not come from a row.
struct TableStats {
    std::string name, entry_count, first_entry, last_entry;
};

struct DatabaseStats {
    std::int32_t user_version = -1;
    std::int32_t schema_version = -1;
    std::vector<TableStats> tables;
};

/// A user database that could not be used: where it is kept, and how many of its bookmarks and
/// visits the new one holds.
struct ReplacedUserDatabase {
    std::string kept_as;
    std::int64_t bookmarks = 0;
    std::int64_t visits = 0;
};

/// `replaced` is written only after a start that replaced the user database.
struct InitEventPayload {
    std::string message;
    std::optional<ReplacedUserDatabase> replaced = std::nullopt;
};

}  // namespace app_lib::database
