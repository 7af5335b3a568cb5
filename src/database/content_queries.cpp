/*
 * Reads a law's subdivisions, search index and location from the attached resource_db as JSON
 * text, each by one statement whose parameter 1 is the law id, passed to all_rows for a list or
 * first_row for one record.
 */
#include "database/queries.hpp"
#include "database/rows.hpp"

namespace app_lib::database {

std::string subdivisions_from_law_id(connection& c, std::int64_t law_id) {
    auto st = c.prepare("SELECT * FROM resource_db.Subdivision WHERE law = ?1 ORDER BY id ASC");
    st.bind(1, law_id);
    return all_rows(st, Subdivision);
}

std::string law_index(connection& c, std::int64_t law_id) {
    auto st = c.prepare("SELECT * FROM resource_db.SubdivisionSearchIndex WHERE law = ?1");
    st.bind(1, law_id);
    return first_row(st, BackendLawIndex, "search index for this law");
}

std::string location_from_law_id(connection& c, std::int64_t law_id) {
    transaction tx(c);
    std::string loc;
    {
        auto st = c.prepare("SELECT * FROM resource_db.Location WHERE law = ?1");
        st.bind(1, law_id);
        // The braces end the statement before the commit.
        loc = first_row(st, Location, "location for this law");
    }
    tx.commit();
    return loc;
}

}  // namespace app_lib::database
