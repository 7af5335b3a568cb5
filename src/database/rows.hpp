#pragma once
// Row mapping by column position, and the two shapes of a query: all rows or the first one.
#include <utility>
#include <vector>

#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib::database {

inline void read_row(const statement& st, Law& r) {
    r.id = st.integer(0);
    r.title = st.text(1);
    r.abbr = st.text(2);
    r.published = st.text(3);
    r.footnote = st.text(4);
}

inline void read_row(const statement& st, Collection& r) {
    r.id = st.integer(0);
    r.name = st.text(1);
}

inline void read_row(const statement& st, Bookmark& r) {
    r.timestamp = st.integer(0);
    r.law = st.integer(1);
    r.is_set = st.integer(2) != 0;
}

inline void read_row(const statement& st, VisitedPage& r) {
    r.timestamp = st.integer(0);
    r.name = st.text(1);
    r.label = st.text(2);
    r.path = st.text(3);
    r.query = st.text(4);
}

inline void read_row(const statement& st, Subdivision& r) {
    r.id = st.integer(0);
    r.description = st.text(1);
    r.title = st.text(2);
    r.content = st.text(3);
    r.footnotes = st.text(4);
    r.law = st.integer(5);
    r.parent = st.integer(6);
}

inline void read_row(const statement& st, BackendLawIndex& r) {
    r.law = st.integer(0);
    r.json_data = st.text(1);
}

inline void read_row(const statement& st, Location& r) {
    r.periodical = st.text(0);
    r.cite = st.text(1);
    r.law = st.integer(2);
}

template <class R>
[[nodiscard]] std::vector<R> all_rows(statement& st) {
    std::vector<R> out;
    while (st.step()) read_row(st, out.emplace_back());
    return out;
}

template <class R>
[[nodiscard]] R first_row(statement& st, const char* what) {
    if (!st.step()) throw db_error(std::string("no ") + what + " found");
    R r;
    read_row(st, r);
    return r;
}

}  // namespace app_lib::database
