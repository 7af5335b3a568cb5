#include "lib/json_writer.hpp"

#include <gtest/gtest.h>

namespace {

using namespace app_lib::database;
using app_lib::to_json;

TEST(JsonWriter, EscapesTexts) {
    struct row {
        std::string in, out;
    };
    const row rows[] = {
        {"", R"("")"},
        {"plain text long enough for words", R"("plain text long enough for words")"},
        {"a\"b\\c\td\ne", R"("a\"b\\c\td\ne")"},
        {"\b\f\r", R"("\b\f\r")"},
        {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"/ \x7f", "\"/ \x7f\""},
        {"Änderung \u2028 §", "\"Änderung \u2028 §\""},
        {"12345678\"12345678", R"("12345678\"12345678")"},  // an escape inside a fast eight-byte run
        {"1234567\\", R"("1234567\\")"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(to_json(std::string_view(r.in)), r.out);
    }
}

TEST(JsonWriter, WritesRecordsInDeclaredKeyOrder) {
    EXPECT_EQ(to_json(Law{7, "T", "A", "P", ""}), R"({"id":7,"title":"T","abbr":"A","published":"P","footnote":""})");
    EXPECT_EQ(to_json(Subdivision{-9223372036854775807 - 1, "d", "t", "<P/>", "f", 3, -1}),
              R"({"id":-9223372036854775808,"description":"d","title":"t","content":"<P/>","footnotes":"f","law":3,"parent":-1})");
    EXPECT_EQ(to_json(Bookmark{1700000000, 42, true}), R"({"timestamp":1700000000,"law":42,"is_set":true})");
    EXPECT_EQ(to_json(VisitedPage{0, "n", "", "/p", "q=1"}),
              R"({"timestamp":0,"name":"n","label":"","path":"/p","query":"q=1"})");
    EXPECT_EQ(to_json(std::vector<Collection>{{3, "C"}}), R"([{"id":3,"name":"C"}])");
    EXPECT_EQ(to_json(Location{"BGBl", "1, 2", 5}), R"({"periodical":"BGBl","cite":"1, 2","law":5})");
    EXPECT_EQ(to_json(BackendLawIndex{1, R"({"a":[1]})"}), R"({"law":1,"json_data":"{\"a\":[1]}"})");
    EXPECT_EQ(to_json(DatabaseStats{}), R"({"user_version":-1,"schema_version":-1,"tables":[]})");
    EXPECT_EQ(to_json(DatabaseStats{1, 2, {{"T", "1", "a", "b"}}}),
              R"({"user_version":1,"schema_version":2,"tables":[{"name":"T","entry_count":"1","first_entry":"a","last_entry":"b"}]})");
    EXPECT_EQ(to_json(std::vector<Law>{}), "[]");
    EXPECT_EQ(to_json(InitEventPayload{"C:\\x \"y\""}), R"({"message":"C:\\x \"y\""})");
    EXPECT_EQ(to_json(true), "true");
}

}  // namespace
