/*
 * Checks the JSON writer's texts and records. Escaping is compared with expected strings,
 * including at the edges of its eight- and sixteen-byte runs, and on random texts with a byte-wise
 * reference, for both the AVX2 scan and the plain one. Rows read from an in-memory SQLite
 * statement must come out as records with a fixed key order and checked column kinds. Bytes that
 * are not UTF-8 become U+FFFD in texts for the page, and the remaining answer types have fixed
 * forms.
 */
#include "lib/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace app_lib::database;
using app_lib::to_json;
using app_lib::database::connection;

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
        // Blocks of sixteen: marks at the edges, sequences across a block's end.
        {"0123456789abcde\"", R"("0123456789abcde\"")"},
        {"\"123456789abcdef\\", R"("\"123456789abcdef\\")"},
        {"0123456789abcdeÄndG und § 5 Straße\n", "\"0123456789abcdeÄndG und § 5 Straße\\n\""},
        {"0123456789abcd\U0001F600xyz0123456789abcdef\t", "\"0123456789abcd\U0001F600xyz0123456789abcdef\\t\""},
        {"äöüäöüäöüäöüäöüäöüäöü\x01", "\"äöüäöüäöüäöüäöüäöüäöü\\u0001\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(to_json(std::string_view(r.in)), r.out);
    }
    // append_escaped reports whether the text is well-formed UTF-8 but copies it unchanged either
    // way. A lead byte followed by '(', a lead cut off at the end, an encoded surrogate and an
    // overlong form all answer false.
    const std::pair<std::string, bool> utf8[] = {
        {"abcdefgh\xc3(", false},
        {"abcdefgh\xc3\xa4", true},
        {"0123456789abcde\xc3", false},                  // cut at the very end
        {"0123456789abcde\xc3\xa4 and more text", true},  // across a block's end
        {"0123456789abcde\xed\xa0\x80 surrogate", false},
        {"0123456789abcdef\xc0\xaf overlong", false},
        {"\xf0\x9f\x98\x80", true},
    };
    for (const auto& [text, valid] : utf8) {
        std::string out;
        EXPECT_EQ(app_lib::append_escaped(out, text), valid) << testing::PrintToString(text);
        EXPECT_EQ(out, text);
    }
}

// The window-wise scan (with and without 32-byte vectors) against a byte-wise reading of the
// rules, on random texts made of the bytes that matter: escapes, sequence leads and continuations, plain letters.
TEST(JsonWriter, BlockScanAgreesWithAByteWiseReading) {
    auto reference = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                static const char* named[] = {"b", "t", "n", "", "f", "r"};
                if (c >= 8 && c <= 13 && c != 11) {
                    out += '\\';
                    out += named[c - 8];
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                }
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    };
    // Well-formed UTF-8, decoded code point by code point.
    auto reference_valid = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Leads C2–DF open two bytes, E0–EF three and F0–F4 four. Continuations 80–BF, the
            // overlong leads C0 and C1, and F5–FF give 0 and fail.
            std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
            if (n == 0 || i + n > text.size()) return false;
            // The mask keeps the lead's payload bits: for two bytes, 0x7F >> 2 is 0x1F. For C3 A4,
            // 0x03 << 6 | 0x24 is 0xE4, which is ä.
            std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (b & 0x3F);
            }
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            // least[n] is the smallest code point that needs n bytes, so E0 80 80, which decodes
            // to 0, is overlong. Surrogates and values past 0x10FFFF fail too.
            if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            i += n;
        }
        return true;
    };
    const unsigned char alphabet[] = {'a', 'Z', ' ', '"', '\\', '\n', 0x01, 0x1f, 0x7f, 0xc3, 0xa4, 0xc2, 0xa7,
                                      0xe2, 0x80, 0x9e, 0xf0, 0x9f, 0x98, 0xbf, 0xc0, 0xed, 0xa0, 0xff};
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator makes every run draw the same texts; the shift
    // drops its low bits.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // 0 to 69 bytes, plus 40 to 239 more in every fifth round.
        const unsigned length = next() % 70 + (round % 5 == 0 ? 40 + next() % 200 : 0);  // some across stretches
        if (round % 3 == 2) {
            // Whole characters, now and then a broken one: mostly valid texts. Half of them hold
            // no character longer than two bytes, so that whole stretches pass on their masks.
            const char* tokens[] = {"x", "ab", " ", "\"", "\\", "\n", "ä", "§", "„", "\u2028", "\U0001F600", "\xc3"};
            // With eight kinds, every token is at most two bytes; eleven kinds add three- and
            // four-byte characters. Token 11, a lone C3, is drawn about once in fifty picks. No
            // token starts with a continuation byte, so the lone C3 always leaves the text
            // invalid.
            const unsigned kinds = round % 2 ? 8 : 11;
            while (text.size() < length) text += tokens[next() % 50 == 0 ? 11 : next() % kinds];
        } else {
            const bool letters_only = round % 3 == 0;  // long plain runs with a few specials
            for (unsigned i = 0; i < length; ++i) {
                text += static_cast<char>(letters_only && next() % 8 ? 'x' : alphabet[next() % std::size(alphabet)]);
            }
        }
        // Now and then after text already written, as a record's later fields are.
        const std::string before(round % 4 == 1 ? next() % 40 : 0, 'w');
        // Both scans must match the references; ASSERT stops at the first text that differs and
        // prints it with its escapes.
        for (auto* escape : {app_lib::append_escaped, app_lib::append_escaped_without_avx2}) {
            std::string out = before;
            const bool valid = escape(out, text);
            ASSERT_EQ(valid, reference_valid(text)) << testing::PrintToString(text);
            ASSERT_EQ(out, before + reference(text)) << testing::PrintToString(text);
        }
    }
}

// Each record from one row of literals: field i comes from column i.
std::string record_from(const char* select, app_lib::database::record r) {
    // An in-memory database evaluates the SELECT of literals, and one step gives the row; the
    // record kind chooses the keys and the column types it expects.
    auto c = connection::open(":memory:");
    auto st = c.prepare(select);
    EXPECT_TRUE(st.step());
    app_lib::json_writer w;
    w.row(st, r);
    return w.take();
}

TEST(JsonWriter, WritesRowsAsRecordsInDeclaredKeyOrder) {
    struct row {
        const char* select;
        app_lib::database::record record;
        const char* expected;
    };
    // Bookmark's is_set is true for any nonzero integer, -3 included. The smallest i64 passes
    // unchanged. A column beyond the record's fields, such as Law's trailing NULL, is not written.
    const row rows[] = {
        {"SELECT 7, 'T', 'A', 'P', '', NULL", Law, R"({"id":7,"title":"T","abbr":"A","published":"P","footnote":""})"},
        {"SELECT -9223372036854775808, 'd', 't', '<P/>', 'f', 3, -1", Subdivision,
         R"({"id":-9223372036854775808,"description":"d","title":"t","content":"<P/>","footnotes":"f","law":3,"parent":-1})"},
        {"SELECT 1700000000, 42, 1", Bookmark, R"({"timestamp":1700000000,"law":42,"is_set":true})"},
        {"SELECT 1, 42, 0", Bookmark, R"({"timestamp":1,"law":42,"is_set":false})"},
        {"SELECT 1, 42, -3", Bookmark, R"({"timestamp":1,"law":42,"is_set":true})"},
        {"SELECT 0, 'n', '', '/p', 'q=1'", VisitedPage, R"({"timestamp":0,"name":"n","label":"","path":"/p","query":"q=1"})"},
        {"SELECT 3, 'C'", Collection, R"({"id":3,"name":"C"})"},
        {"SELECT 'BGBl', '1, 2', 5", Location, R"({"periodical":"BGBl","cite":"1, 2","law":5})"},
        {R"(SELECT 1, '{"a":[1]}')", BackendLawIndex, R"({"law":1,"json_data":"{\"a\":[1]}"})"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.select);
        EXPECT_EQ(record_from(r.select, r.record), r.expected);
    }
}

TEST(JsonWriter, RefusesColumnsOfTheWrongKind) {
    // Collection expects an integer and then a text. Each of these throws db_error: NULL, a real,
    // a blob or an integer for the name; a text or real id; a missing column; text that is not
    // UTF-8.
    const char* rows[] = {
        "SELECT 1, NULL", "SELECT 1, 2.5", "SELECT 1, x'00'", "SELECT 1, 7", "SELECT '1', 'n'", "SELECT 1.0, 'n'",
        "SELECT 1", "SELECT 1, CAST(x'ff' AS TEXT)",
    };
    for (const char* select : rows) {
        SCOPED_TRACE(select);
        EXPECT_THROW(record_from(select, Collection), app_lib::database::db_error);
    }
}

// A file name need not be UTF-8; what goes to the page must be.
TEST(JsonWriter, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Each bad byte becomes one U+FFFD, so the three-byte surrogate gives three. Valid characters
    // after a bad byte stay as they are, and the 70 'a's put the bad byte past several blocks.
    const struct {
        std::string in, out;
    } rows[] = {
        {"daten-\xfc/quendal.sqlite", "daten-" + fffd + "/quendal.sqlite"},
        {"\xc3", fffd},                                      // cut off at the end
        {"\xed\xa0\x80\"", fffd + fffd + fffd + "\\\""},  // a surrogate, then a quote to escape
        {std::string(70, 'a') + "\xff" + "\xc3\xa4", std::string(70, 'a') + fffd + "\xc3\xa4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(to_json(std::string_view(r.in)), "\"" + r.out + "\"");
        // quoted and an init message replace bad bytes the same way to_json does.
        EXPECT_EQ(app_lib::quoted(r.in), "\"" + r.out + "\"");
        EXPECT_EQ(to_json(InitEventPayload{r.in}), R"({"message":")" + r.out + "\"}");
    }
}

TEST(JsonWriter, WritesOtherAnswers) {
    // Versions default to -1 and tables to empty; a table's count and entries are written as
    // strings.
    EXPECT_EQ(to_json(DatabaseStats{}), R"({"user_version":-1,"schema_version":-1,"tables":[]})");
    EXPECT_EQ(to_json(DatabaseStats{1, 2, {{"T", "1", "a", "b"}}}),
              R"({"user_version":1,"schema_version":2,"tables":[{"name":"T","entry_count":"1","first_entry":"a","last_entry":"b"}]})");
    EXPECT_EQ(to_json(InitEventPayload{"C:\\x \"y\""}), R"({"message":"C:\\x \"y\""})");
    EXPECT_EQ(to_json(InitEventPayload{}), R"({"message":""})");
    // replaced is written only when the payload holds one, with the path the old database was kept
    // as and its counts.
    EXPECT_EQ(to_json(InitEventPayload{"", app_lib::database::ReplacedUserDatabase{"/d/q.corrupt-1", 0, 12}}),
              R"({"message":"","replaced":{"kept_as":"/d/q.corrupt-1","bookmarks":0,"visits":12}})");
    EXPECT_EQ(to_json(true), "true");
    EXPECT_EQ(to_json(std::string_view()), R"("")");
}

}  // namespace
