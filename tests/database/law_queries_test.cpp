/*
 * Builds a library of 303 laws and checks the paging, search, single-law and collection commands
 * against it through a headless app. 300 of them are numbered with abbreviations A001 to A300, two
 * have lower-case or non-ASCII text, and one is a copied law kept in the user database. span_of
 * reduces each list answer to its count and first and last id, so long pages compare as short
 * strings. A last test fills a smaller library with values of the wrong type and checks that one
 * bad row fails the read without spoiling later ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

using fixture::answer;
using shell::headless_backend;

// "count:first..last" of a list of laws, or the answer itself when it is not a list.
std::string span_of(const std::string& text) {
    // Error answers start with "!", so anything that is not a JSON list comes back unchanged; "[]"
    // gives "0", and [{"id":1},{"id":2}] gives "2:1..2".
    if (text.empty() || text[0] != '[') return text;
    auto list = nlohmann::json::parse(text);
    if (list.empty()) return "0";
    return std::to_string(list.size()) + ":" + std::to_string(list.front().at("id").get<long long>()) + ".." +
           std::to_string(list.back().at("id").get<long long>());
}

class LawQueries : public testing::Test {
protected:
    void SetUp() override {
        {
            fixture::resource_db db(m_env.shipped_db());
            db.exec("BEGIN");
            for (int i = 1; i <= 300; ++i) {
                char abbr[8];
                std::snprintf(abbr, sizeof abbr, "A%03d", i);
                db.law(i, "Gesetz Nummer " + std::to_string(i), std::string(abbr));
            }
            db.law(401, std::string("kleines gesetz"), std::string("a_x"));
            db.law(402, std::string("Änderungsgesetz"), std::string("ÄndG"), std::string("p"), std::string("Fußnote"));
            db.collection(1, "Verkehr");
            db.collection(2, "Leer");
            db.law_collection(3, 1);
            db.law_collection(401, 1);
            db.law_collection(401, 1);  // linked twice: listed twice
            db.exec("COMMIT");
        }
        // Runs the app once so that its start creates the user database with the CopiedLaw table
        // that the next insert writes to.
        m_env.run();
        fixture::database user(m_env.user_db());
        user.exec("INSERT INTO CopiedLaw VALUES (900, 'Aufgehobenes Gesetz', 'B900', 'q', '', 0)");
    }
    fixture::app_env m_env;
};

TEST_F(LawQueries, PagesThroughTheLibraryByAbbreviation) {
    struct row {
        int page, limit;
        const char* expected;
    };
    // The spans show the order by abbreviation, byte by byte: A001 to A300, then B900 (id 900),
    // a_x (401) and ÄndG (402). Page 2 of 50 skips 100 rows and answers 101..150, while page 6
    // skips 300 and leaves the last three. A limit of -1 answers all 303, a negative page starts
    // at the first row, and the largest page and limit answer nothing.
    const row rows[] = {
        {0, 50, "50:1..50"},   {2, 50, "50:101..150"}, {0, -1, "303:1..402"},
        {0, 0, "0"},           {-1, 50, "50:1..50"},   {6, 50, "3:900..402"},
        {2147483647, 2147483647, "0"}, {-2147483648, 1, "1:1..1"}, {1, 300, "3:900..402"},
    };
    m_env.run([&](headless_backend& h) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::to_string(r.page) + "/" + std::to_string(r.limit));
            auto args = nlohmann::json{{"page", r.page}, {"limit", r.limit}}.dump();
            EXPECT_EQ(span_of(answer(h, "law_all", args)), r.expected);
        }
    });
}

TEST_F(LawQueries, SearchesTitlesAndAbbreviationsWithItsOwnOffset) {
    struct row {
        int page, limit;
        const char* query;
        const char* expected;
    };
    // Unlike law_all, from page 1 on these spans skip 50 rows more than page times limit: page 1
    // of 10 answers 61..70, and page 0 skips nothing. "nummer 1" counts laws 1, 10–19 and 100–199,
    // which makes 111. "A_0" counts A001–A009, A100–A109, A200–A209 and A300, which makes 30.
    const row rows[] = {
        {0, 100, "gesetz", "100:1..100"},
        {1, 50, "gesetz", "50:101..150"},
        {2, 50, "gesetz", "50:151..200"},
        {3, 50, "gesetz", "50:201..250"},
        {1, 10, "gesetz", "10:61..70"},
        {-5, 10, "gesetz", "10:1..10"},
        {65536, 65536, "gesetz", "253:51..402"},  // the product wraps to 0
        {46341, 46341, "gesetz", "303:1..402"},   // wraps negative: offset 0
        {0, -1, "", "303:1..402"},
        {0, -1, "Änderungs", "1:402..402"},
        {0, -1, "änderungs", "0"},                // LIKE folds ASCII letters only
        {0, -1, "nummer 1", "111:1..199"},
        {0, -1, "A_0", "30:1..300"},              // an underscore matches any one character
        {0, -1, "gesetz ", "300:1..300"},         // trailing blanks are part of the pattern
        {0, -1, "' OR 1=1 --", "0"},
    };
    auto r = m_env.run([&](headless_backend& h) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.query) + " " + std::to_string(row.page) + "/" + std::to_string(row.limit));
            auto args = nlohmann::json{{"page", row.page}, {"limit", row.limit}, {"searchQuery", row.query}}.dump();
            EXPECT_EQ(span_of(answer(h, "law_from_search_query", args)), row.expected);
        }
    });
    // The command logs page and limit as they were received, so the raw values show up here, the
    // negative page included.
    EXPECT_NE(r.out.find("received page 65536, limit 65536\n"), std::string::npos);
    EXPECT_NE(r.out.find("received page -5, limit 10\n"), std::string::npos);
}

TEST_F(LawQueries, AnswersSingleLawsAndCollections) {
    struct row {
        const char* name;
        const char* args;
        const char* expected;
    };
    // Law 900 comes from the user database's CopiedLaw table. An unknown collection answers an
    // empty list, like the empty collection 2, rather than an error.
    const row rows[] = {
        {"law_from_id", R"({"id":402})",
         R"({"id":402,"title":"Änderungsgesetz","abbr":"ÄndG","published":"p","footnote":"Fußnote"})"},
        {"law_from_id", R"({"id":900})", R"({"id":900,"title":"Aufgehobenes Gesetz","abbr":"B900","published":"q","footnote":""})"},
        {"law_from_id", R"({"id":12345})", R"(!"no law with this id found")"},
        {"law_collections", "{}", R"([{"id":1,"name":"Verkehr"},{"id":2,"name":"Leer"}])"},
        {"law_collection", R"({"collectionId":2})", "[]"},
        {"law_collection", R"({"collectionId":77})", "[]"},
    };
    m_env.run([&](headless_backend& h) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " " + r.args);
            EXPECT_EQ(answer(h, r.name, r.args), r.expected);
        }
        // Collection 1 is checked apart and sorted, because its order is not part of the
        // expectation; law 401, linked twice, appears twice.
        auto listed = nlohmann::json::parse(answer(h, "law_collection", R"({"collectionId":1})"));
        std::vector<long long> ids;
        for (const auto& law : listed) ids.push_back(law.at("id").get<long long>());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<long long>{3, 401, 401}));
    });
}

TEST(LawColumns, AValueOfTheWrongKindFailsTheReadAndLeavesNoTransaction) {
    fixture::app_env env;
    {
        fixture::resource_db db(env.shipped_db());
        db.law(1, std::string("Gut"), std::string("A"));
        db.law(2, std::string("Ohne Fußnote"), std::string("N"), std::string("p"), nullptr);
        db.law(3, 1.5, std::string("R"));
        db.law(4, fixture::blob{"xy"}, std::string("B"));
        db.law(5, std::int64_t{5}, std::string("I"));
        db.law(6, std::string("bad \xff utf-8"), std::string("U"));
        db.law(7, std::string("Gut"), std::string("G"), std::string("p"), std::string(""));
        db.collection(1, "alle");
        for (int i = 1; i <= 7; ++i) db.law_collection(i, 1);
    }
    struct row {
        const char* args;
        const char* expected;
    };
    const row rows[] = {
        {R"({"id":2})", R"(!"column 4 (footnote) holds NULL, expected TEXT")"},
        {R"({"id":3})", R"(!"column 1 (title) holds REAL, expected TEXT")"},
        {R"({"id":4})", R"(!"column 1 (title) holds BLOB, expected TEXT")"},
        {R"({"id":5})", R"(!"column 1 (title) holds INTEGER, expected TEXT")"},
        {R"({"id":6})", R"(!"column 1 holds text that is not valid UTF-8")"},
    };
    env.run([&](headless_backend& h) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.args);
            EXPECT_EQ(answer(h, "law_from_id", r.args), r.expected);
            // After each failed read law 1 still answers, so a failure leaves the connection
            // usable for the next command.
            EXPECT_EQ(answer(h, "law_from_id", R"({"id":1})").substr(0, 7), R"({"id":1)");
        }
        // One bad row fails the whole list.
        EXPECT_EQ(answer(h, "law_all", R"({"page":0,"limit":-1})").substr(0, 8), R"(!"column)");
        EXPECT_EQ(answer(h, "law_collection", R"({"collectionId":1})").substr(0, 8), R"(!"column)");
        // Ordered by abbreviation, law 1 ("A") comes first, so a page of one never reaches the bad
        // rows and succeeds.
        EXPECT_EQ(answer(h, "law_all", R"({"page":0,"limit":1})").substr(0, 8), R"([{"id":1)");
    });
}

}  // namespace
