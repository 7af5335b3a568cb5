/*
 * Checks the commands backed by the user database on a library of two laws: setting, clearing and
 * listing bookmarks, and pushing and listing history. SetUp runs the app once so its user database
 * exists. Between runs, user_exec and user_scalar reach that file directly to plant rows or read
 * what the commands wrote. now() gives the wall clock in whole seconds, the unit of the timestamps
 * the commands answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "state/app_state.hpp"
#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

using fixture::answer;
using shell::headless_backend;

std::int64_t now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

class UserQueries : public testing::Test {
protected:
    void SetUp() override {
        {
            fixture::resource_db db(m_env.shipped_db());
            db.law(1, std::string("Erstes"), std::string("EG"));
            db.law(2, std::string("Zweites"), std::string("ZG"));
        }
        m_env.run();
    }
    void user_exec(const std::string& sql) {
        fixture::database user(m_env.user_db());
        user.exec(sql);
    }
    std::string user_scalar(const std::string& sql) {
        fixture::database user(m_env.user_db());
        return user.scalar(sql);
    }
    fixture::app_env m_env;
};

TEST_F(UserQueries, SetsClearsAndListsBookmarks) {
    const std::int64_t before = now();
    auto r = m_env.run([&](headless_backend& h) {
        auto set = nlohmann::json::parse(answer(h, "set_bookmark_for_law_id", R"({"lawId":1,"bookmark":true})"));
        // The timestamp must fall between the clock read before the run and the clock now, both in
        // whole seconds.
        EXPECT_GE(set.at("timestamp").get<std::int64_t>(), before);
        EXPECT_LE(set.at("timestamp").get<std::int64_t>(), now());
        EXPECT_EQ(set.at("law"), 1);
        EXPECT_EQ(set.at("is_set"), true);
        // The listing shows the bookmarked law's own columns; "BGBl. I S. 1" is the fixture's
        // default published text.
        EXPECT_EQ(answer(h, "law_bookmarks", "{}"),
                  R"([{"id":1,"title":"Erstes","abbr":"EG","published":"BGBl. I S. 1","footnote":""}])");

        auto cleared = answer(h, "set_bookmark_for_law_id", R"({"lawId":1,"bookmark":false})");
        EXPECT_NE(cleared.find(R"("law":1,"is_set":false})"), std::string::npos) << cleared;
        EXPECT_EQ(answer(h, "law_bookmarks", "{}"), "[]");

        // A law that no law has: stored and answered, never listed.
        EXPECT_NE(answer(h, "set_bookmark_for_law_id", R"({"lawId":777,"bookmark":true})").find(R"("law":777,"is_set":true})"),
                  std::string::npos);
        EXPECT_EQ(answer(h, "law_bookmarks", "{}"), "[]");
        EXPECT_NE(answer(h, "set_bookmark_for_law_id", R"({"lawId":1,"bookmark":true})").find("true"), std::string::npos);
    });
    EXPECT_NE(r.out.find("INSERT INTO Bookmark\n"), std::string::npos);
    // Setting, clearing and setting law 1 again left one row for it, not three.
    EXPECT_EQ(user_scalar("SELECT group_concat(law || ':' || is_set) FROM Bookmark"), "1:1,777:1");
}

TEST_F(UserQueries, ListsOnlyFlagsOfExactlyOneAndLawsInTheView) {
    // Columns are timestamp, law and is_set; law 2's flag is 2, not 1, so it is not listed.
    user_exec("INSERT INTO Bookmark VALUES (5, 2, 2); INSERT INTO Bookmark VALUES (5, 1, 1);"
              "INSERT INTO Bookmark VALUES (5, 3, 1)");  // law 3 has left the library
    m_env.run([](headless_backend& h) {
        EXPECT_EQ(answer(h, "law_bookmarks", "{}"),
                  R"([{"id":1,"title":"Erstes","abbr":"EG","published":"BGBl. I S. 1","footnote":""}])");
    });
}

TEST_F(UserQueries, RecordsVisitsAndListsThemNewestFirst) {
    const std::string visit = R"({"name":"law-id","label":"EG","path":"/law/1","query":"?q=\"x\""})";
    m_env.run([&](headless_backend& h) {
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":3})"), "[]");
        auto first = nlohmann::json::parse(answer(h, "history_push", visit));
        EXPECT_EQ(first.at("label"), "EG");
        EXPECT_EQ(first.at("query"), "?q=\"x\"");
        // Same second, other texts: each call answers its own row.
        auto second = answer(h, "history_push", R"({"name":"","label":"","path":"","query":""})");
        // Cutting at the first comma drops the timestamp, leaving the texts this call sent.
        EXPECT_EQ(second.substr(second.find(',')), R"(,"name":"","label":"","path":"","query":""})");
        // A limit of -1 answers every row, and 0 answers none.
        EXPECT_EQ(nlohmann::json::parse(answer(h, "history_latest", R"({"limit":-1})")).size(), 2u);
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":0})"), "[]");
    });
    // Rows are planted out of order, so the answer shows sorting by timestamp, not by insertion.
    user_exec("DELETE FROM History; INSERT INTO History VALUES (20, 'b', 'B', '/b', ''), (30, 'c', 'C', '/c', ''),"
              "(10, 'a', 'A', '/a', '')");
    m_env.run([](headless_backend& h) {
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":2})"),
                  R"([{"timestamp":30,"name":"c","label":"C","path":"/c","query":""},)"
                  R"({"timestamp":20,"name":"b","label":"B","path":"/b","query":""}])");
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":-1})").substr(0, 16), R"([{"timestamp":30)");
    });
}

// A start keeps a database without them aside; one that loses them while it runs fails only
// the commands that need them.
TEST_F(UserQueries, AMissingTableFailsTheCommandOnly) {
    m_env.run([](headless_backend& h) {
        // Drops both tables through the connection the running app itself uses.
        h.core()->state<app_lib::state::AppState>().with_connection(
            [](app_lib::database::connection& c) { c.exec("DROP TABLE History; DROP TABLE Bookmark"); });
        EXPECT_EQ(answer(h, "history_push", R"({"name":"n","label":"l","path":"/","query":""})"),
                  R"(!"no such table: History")");
        // The engine names the table as the failing statement spells it, hence the lower-case
        // "history" here.
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":1})"), R"(!"no such table: history")");
        EXPECT_EQ(answer(h, "set_bookmark_for_law_id", R"({"lawId":1,"bookmark":true})"),
                  R"(!"no such table: Bookmark")");
        // Commands that need neither History nor Bookmark keep working.
        EXPECT_EQ(answer(h, "law_all", R"({"page":0,"limit":1})").substr(0, 8), R"([{"id":1)");
    });
}

}  // namespace
