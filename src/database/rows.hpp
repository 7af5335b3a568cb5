#pragma once
// The two shapes of a query: every row as a list, or the first row alone. Rows go straight into
// the answer's JSON; a failing row throws and the text written so far is dropped with the writer.
#include <string>

#include "database/json_writer.hpp"
#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib::database {

[[nodiscard]] inline std::string all_rows(statement& st, record r) {
    json_writer w;
    w.raw('[');
    for (bool first = true; st.step(); first = false) {
        if (!first) w.raw(',');
        w.row(st, r);
    }
    w.raw(']');
    return w.take();
}

[[nodiscard]] inline std::string first_row(statement& st, record r, const char* what) {
    if (!st.step()) throw db_error(std::string("no ") + what + " found");
    json_writer w;
    w.row(st, r);
    return w.take();
}

}  // namespace app_lib::database
