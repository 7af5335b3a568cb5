/*
 * Bookmark and history statements on the user connection. Each write is followed by a read-back of
 * the stored row, which is returned as JSON through first_row; lists go through all_rows.
 */
#include "database/progress.hpp"
#include "database/queries.hpp"
#include "database/rows.hpp"

namespace app_lib::database {

std::string set_bookmark_for_law_id(connection& c, std::int64_t now, std::int64_t law_id, bool bookmark) {
    {
        auto st = c.prepare(
            "INSERT INTO Bookmark(timestamp, law, is_set) VALUES (?1, ?2, ?3)\n"
            "ON CONFLICT(law) DO UPDATE SET timestamp=excluded.timestamp, is_set=excluded.is_set");
        st.bind(1, now);
        st.bind(2, law_id);
        st.bind(3, std::int64_t{bookmark ? 1 : 0});
        st.step();
    }
    progress("INSERT INTO Bookmark");
    auto st = c.prepare("SELECT * FROM Bookmark WHERE law = ?1");
    st.bind(1, law_id);
    return first_row(st, Bookmark, "bookmark for this law");
}

std::string law_bookmarks(connection& c) {
    // Cleared bookmarks stay in the table but are left out here.
    auto st = c.prepare("SELECT Law.* FROM Law INNER JOIN Bookmark ON Law.id = Bookmark.law WHERE Bookmark.is_set = 1");
    return all_rows(st, Law);
}

std::string history_push(connection& c, std::int64_t now, std::string_view name, std::string_view label,
                         std::string_view path, std::string_view query) {
    {
        auto st = c.prepare("INSERT INTO History(timestamp, name, label, path, query) VALUES (?1, ?2, ?3, ?4, ?5)");
        st.bind(1, now);
        st.bind(2, name);
        st.bind(3, label);
        st.bind(4, path);
        st.bind(5, query);
        st.step();
    }
    // The row this call inserted, even when others share its timestamp.
    auto st = c.prepare("SELECT * FROM History WHERE rowid = ?1");
    st.bind(1, c.last_insert_rowid());
    return first_row(st, VisitedPage, "inserted history entry");
}

std::string history_latest(connection& c, std::int64_t limit) {
    // The read runs in its own transaction, and the inner block finalizes the statement before the
    // commit. If all_rows throws, the guard rolls back.
    transaction tx(c);
    std::string pages;
    {
        auto st = c.prepare("SELECT * FROM history ORDER BY Timestamp DESC LIMIT ?1");
        st.bind(1, limit);
        pages = all_rows(st, VisitedPage);
    }
    tx.commit();
    return pages;
}

}  // namespace app_lib::database
