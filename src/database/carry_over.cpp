#include "database/carry_over.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::database {

namespace {

using rowid_t = std::int64_t;
constexpr rowid_t first_rowid = std::numeric_limits<rowid_t>::min();
constexpr rowid_t last_rowid = std::numeric_limits<rowid_t>::max();

struct user_table {
    const char* name;
    const char* columns;
    std::string_view kinds;  // per column: 'i' a stored INTEGER, 't' a stored UTF-8 TEXT
    bool own_rowid;          // false when the first column is the rowid itself
    std::int64_t carried_rows::*count;
};

constexpr user_table tables[] = {
    {"Bookmark", "timestamp, law, is_set", "iii", true, &carried_rows::bookmarks},
    {"History", "timestamp, name, label, path, query", "itttt", true, &carried_rows::visits},
    {"CopiedLaw", "id, title, abbr, published, footnote, scope", "itttti", false, &carried_rows::copied_laws},
};

// Column 0 of a read row is the rowid, the table's columns follow.
bool readable_by_commands(const statement& row, std::string_view kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const int type = row.column_type(column);
        if (kinds[i] == 'i' && type != SQLITE_INTEGER) return false;
        if (kinds[i] == 't' && (type != SQLITE_TEXT || !valid_utf8(row.raw_text(column)))) return false;
    }
    return true;
}

// `step` is positive; the sum stops at the last rowid.
rowid_t plus(rowid_t at, rowid_t step) { return at > last_rowid - step ? last_rowid : at + step; }

// The distance from `lo` up to `hi`, which may not fit a signed number.
std::uint64_t span(rowid_t lo, rowid_t hi) { return static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo); }

class table_reader {
public:
    table_reader(connection& from, const user_table& t)
        : m_from(from), m_sql(std::string("SELECT rowid, ") + t.columns + " FROM " + t.name +
                              " WHERE rowid >= ?1 ORDER BY rowid") {}

    /// The rows from `start` on, in rowid order; empty when the table cannot be named.
    std::optional<statement> rows_from(rowid_t start) {
        try {
            statement st = m_from.prepare(m_sql);
            st.bind(1, start);
            return st;
        } catch (const db_error&) {
            return std::nullopt;
        }
    }

    /// The first rowid after `broken` (a start whose first step fails) where reading works again:
    /// a damaged page hides a stretch of rowids, so try ever farther ahead, then narrow down to
    /// the end of the stretch. Empty when nothing after it can be read.
    std::optional<rowid_t> after_damage(rowid_t broken) {
        rowid_t step = 1;
        rowid_t works = plus(broken, step);
        while (!reads(works)) {
            if (works == last_rowid) return std::nullopt;
            broken = works;
            step = step > last_rowid / 2 ? last_rowid : step * 2;
            works = plus(broken, step);
        }
        while (span(broken, works) > 1) {
            const auto mid = static_cast<rowid_t>(static_cast<std::uint64_t>(broken) + span(broken, works) / 2);
            (reads(mid) ? works : broken) = mid;
        }
        return works;
    }

private:
    bool reads(rowid_t start) {
        auto st = rows_from(start);
        if (!st) return false;
        try {
            (void)st->step();
            return true;
        } catch (const db_error&) {
            return false;
        }
    }

    connection& m_from;
    std::string m_sql;
};

bool table_exists(connection& c, const char* name) {
    auto st = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.bind(1, std::string_view(name));
    return st.step();
}

std::int64_t carry_table(connection& from, connection& into, const user_table& t) {
    if (!table_exists(into, t.name)) return 0;
    std::string insert = std::string("INSERT OR IGNORE INTO ") + t.name + " (" + (t.own_rowid ? "rowid, " : "") +
                         t.columns + ") VALUES (?";
    const std::size_t values = t.kinds.size() + (t.own_rowid ? 1 : 0);
    for (std::size_t i = 1; i < values; ++i) insert += ", ?";
    insert += ")";
    auto put = into.prepare(insert);

    table_reader reader(from, t);
    std::int64_t carried = 0;
    std::optional<rowid_t> start = first_rowid;
    while (start) {
        auto rows = reader.rows_from(*start);
        if (!rows) break;
        for (;;) {
            bool row = false;
            try {
                row = rows->step();
            } catch (const db_error&) {
                start = reader.after_damage(*start);
                break;
            }
            if (!row) {
                start.reset();
                break;
            }
            const rowid_t rowid = rows->integer(0);
            // A damaged tree may hand out a row out of order: never step back.
            if (rowid < *start) continue;
            if (readable_by_commands(*rows, t.kinds)) {
                const int skip = t.own_rowid ? 0 : 1;
                for (int i = skip; i <= static_cast<int>(t.kinds.size()); ++i) put.bind_value(i + 1 - skip, *rows, i);
                put.step();
                carried += into.changes();
                put.reset();
            }
            if (rowid == last_rowid) {
                start.reset();
                break;
            }
            *start = rowid + 1;
        }
    }
    return carried;
}

}  // namespace

std::optional<std::string> first_unreadable_row(connection& c) {
    for (const auto& t : tables) {
        if (!table_exists(c, t.name)) continue;
        // Reading all of a long history would cost as much as the rest of the start: the pages
        // ask for the latest few visits, and the newest thousand rows hold them.
        const bool history = t.count == &carried_rows::visits;
        auto rows = c.prepare(std::string("SELECT rowid, ") + t.columns + " FROM " + t.name +
                              (history ? " ORDER BY rowid DESC LIMIT 1000" : ""));
        while (rows.step()) {
            if (!readable_by_commands(rows, t.kinds)) {
                return std::string(t.name) + " row " + std::to_string(rows.integer(0));
            }
        }
    }
    return std::nullopt;
}

carried_rows carry_over(connection& from, connection& into) {
    // Checks each cell's size as it is read, so that a damaged page fails instead of misreading.
    from.exec_ignoring("PRAGMA cell_size_check = ON");
    // Takes a file shorter than its header says as it is, and a schema with a damaged entry with
    // its sound ones. The connection is read-only: nothing is written.
    from.exec_ignoring("PRAGMA writable_schema = ON");
    carried_rows out;
    for (const auto& t : tables) out.*t.count = carry_table(from, into, t);
    return out;
}

}  // namespace app_lib::database
