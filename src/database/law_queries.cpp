/*
 * Serves law listings and searches from the Law table, and collections from the attached
 * resource_db, as JSON text: each function prepares one statement, binds its parameters and passes
 * it to all_rows or first_row with the Law or Collection record. The paging, id and search reads
 * run in a transaction whose statement is scoped to end before the commit.
 */
#include <cinttypes>
#include <cstdio>
#include <string>

#include "database/progress.hpp"
#include "database/queries.hpp"
#include "database/rows.hpp"

namespace app_lib::database {

std::string law_all(connection& c, std::int32_t page, std::int32_t limit) {
    transaction tx(c);
    std::string laws;
    {
        // The engine computes the offset in 64 bits, so it cannot overflow.
        auto st = c.prepare("SELECT * FROM Law ORDER BY abbr ASC LIMIT ?1 OFFSET ?1*?2");
        // Parameter 1 is both the limit and the factor of the offset: with limit 20 and page 3,
        // the query skips 60 rows and returns rows 61 to 80.
        st.bind(1, std::int64_t{limit});
        st.bind(2, std::int64_t{page});
        laws = all_rows(st, Law);
    }
    tx.commit();
    return laws;
}

std::string law_from_id(connection& c, std::int64_t id) {
    transaction tx(c);
    std::string law;
    {
        auto st = c.prepare("SELECT * FROM Law WHERE id = ?1");
        st.bind(1, id);
        law = first_row(st, Law, "law with this id");
    }
    tx.commit();
    return law;
}

// Pages at or below zero start at the top; otherwise the offset is page times limit plus 50, so
// page 2 with limit 20 skips 90 rows.
std::int32_t search_offset(std::int32_t page, std::int32_t limit) {
    if (page <= 0) return 0;
    // Two's-complement wrap, done in unsigned arithmetic.
    auto wrapped = static_cast<std::uint32_t>(page) * static_cast<std::uint32_t>(limit) + 50u;
    return static_cast<std::int32_t>(wrapped);
}

std::string law_from_search_query(connection& c, std::int32_t page, std::int32_t limit,
                                       std::string_view search_query) {
    transaction tx(c);
    char line[64];
    std::snprintf(line, sizeof line, "received page %" PRId32 ", limit %" PRId32, page, limit);
    progress(line);
    // Wrapping the query in percent signs makes LIKE match it anywhere in the title or the abbr.
    std::string pattern;
    pattern.reserve(search_query.size() + 2);
    pattern += '%';
    pattern += search_query;
    pattern += '%';
    std::string laws;
    {
        auto st = c.prepare("SELECT * FROM Law WHERE title LIKE ?1 OR abbr LIKE ?1  ORDER BY abbr ASC LIMIT ?2 OFFSET ?3");
        st.bind(1, pattern);
        st.bind(2, std::int64_t{limit});
        st.bind(3, std::int64_t{search_offset(page, limit)});
        laws = all_rows(st, Law);
    }
    tx.commit();
    return laws;
}

std::string law_collections(connection& c) {
    auto st = c.prepare("SELECT id, name FROM resource_db.Collection");
    return all_rows(st, Collection);
}

std::string law_collection(connection& c, std::int64_t collection_id) {
    auto st = c.prepare(
        "SELECT Law.id, Law.title, Law.abbr, Law.published, Law.footnote FROM Law LEFT JOIN "
        "resource_db.LawCollection AS LawCollection ON Law.id = LawCollection.law WHERE LawCollection.collection = ?");
    st.bind(1, collection_id);
    return all_rows(st, Law);
}

}  // namespace app_lib::database
