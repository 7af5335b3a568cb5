/*
 * Fills a shipped resource database with three laws and their subdivisions, search index and
 * locations, then starts the app headless and checks the exact text each content command answers.
 * An answer that begins with "!" carries a quoted error. Law 1 reads cleanly, while law 2 and law
 * 3 each hold a row with a NULL column that fails the whole read of that law.
 */
#include <gtest/gtest.h>

#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

using fixture::answer;
using shell::headless_backend;

TEST(ContentQueries, AnswersSubdivisionsIndexesAndLocations) {
    fixture::app_env env;
    {
        fixture::resource_db db(env.shipped_db());
        db.law(1, std::string("Erstes"), std::string("EG"));
        db.law(2, std::string("Zweites"), std::string("ZG"));
        db.law(3, std::string("Kaputt"), std::string("KG"));
        // Inserted out of order and with a child before its parent: answered by id alone.
        db.subdivision(12, 1, 10, std::string("<P>b</P>"), std::string("§ 2"), std::string(""), std::string("<P>f</P>"));
        db.subdivision(10, 1, -1, std::string("<P>\"a\"\n</P>"), std::string("Teil 1"), std::string("Titel"));
        // Left to the fixture's defaults, which the expected answer shows as "§ 1", "T",
        // "<P>x</P>" and empty footnotes.
        db.subdivision(11, 1, 10);
        db.subdivision(20, 3, -1, nullptr);
        db.subdivision(21, 3, std::int64_t{-1}, std::string("x"), std::string("d"), std::string("t"), std::string(""));
        db.index(1, std::string(R"({"version":"2.3.9","docs":[10,11]})"));
        // A second index row for law 1; the expected answer carries only the first one stored.
        db.index(1, std::string("second"));
        db.location("BGBl I", "1990, 1", 1);
        // A second location for law 1; again only the first is expected.
        db.location("BGBl II", "1991, 2", 1);
        // Values go in column order id, description, title, content, footnotes, law, parent, so
        // the NULL parent is the column 6 that fails every read of law 2.
        db.insert("Subdivision", {std::int64_t{30}, std::string("d"), std::string("t"), std::string("c"),
                                  std::string("f"), std::int64_t{2}, nullptr});
    }
    struct row {
        const char* name;
        const char* args;
        std::string expected;
    };
    // Law 99 has no rows and answers an empty list rather than an error; law 2 and law 3 fail on
    // the NULL their rows hold.
    const row rows[] = {
        {"subdivisions_from_law_id", R"({"lawId":1})",
         R"([{"id":10,"description":"Teil 1","title":"Titel","content":"<P>\"a\"\n</P>","footnotes":"","law":1,"parent":-1},)"
         R"({"id":11,"description":"§ 1","title":"T","content":"<P>x</P>","footnotes":"","law":1,"parent":10},)"
         R"({"id":12,"description":"§ 2","title":"","content":"<P>b</P>","footnotes":"<P>f</P>","law":1,"parent":10}])"},
        {"subdivisions_from_law_id", R"({"lawId":99})", "[]"},
        {"subdivisions_from_law_id", R"({"lawId":2})", R"(!"column 6 (parent) holds NULL, expected INTEGER")"},
        {"subdivisions_from_law_id", R"({"lawId":3})", R"(!"column 3 (content) holds NULL, expected TEXT")"},
        {"law_index", R"({"lawId":1})", R"({"law":1,"json_data":"{\"version\":\"2.3.9\",\"docs\":[10,11]}"})"},
        {"law_index", R"({"lawId":2})", R"(!"no search index for this law found")"},
        {"location_from_law_id", R"({"lawId":1})", R"({"periodical":"BGBl I","cite":"1990, 1","law":1})"},
        {"location_from_law_id", R"({"lawId":2})", R"(!"no location for this law found")"},
    };
    env.run([&](headless_backend& h) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " " + r.args);
            EXPECT_EQ(answer(h, r.name, r.args), r.expected);
            // The transactional one proves that no transaction was left open.
            EXPECT_EQ(answer(h, "location_from_law_id", R"({"lawId":1})").substr(0, 14), R"({"periodical":)");
        }
    });
}

}  // namespace
