/*
 * Checks how the headless backend routes a page's named commands and decodes their arguments:
 * names that are not commands, each key's type and range with the exact rejection text, integers
 * too large for 64 bits, raw byte payloads, and long answers kept in the core until the page
 * fetches them. Each test runs a script in Dispatch's app environment, whose shipped database
 * SetUp fills with law 1 and an index for it. outcome and outcome_of turn every call into one
 * string, so answers and rejections are compared the same way.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/json_number.hpp"
#include "shell/app_core.hpp"
#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

using shell::headless_backend;

// "ok " and the result, or the rejection's text.
std::string outcome_of(headless_backend& h, std::string_view name, const shell::invoke_payload& payload) {
    auto o = h.invoke(name, payload);
    // An unanswered call becomes a marker rather than an empty text, so it can never equal an
    // expectation.
    if (!o.answered) return "(unanswered)";
    if (o.ok) return "ok " + o.text;
    // Rejections arrive as JSON. A string is unwrapped to its words; anything else keeps its JSON
    // behind a prefix, so it fails any comparison with a message.
    auto v = nlohmann::json::parse(o.text);
    return v.is_string() ? v.get<std::string>() : "(not a string) " + o.text;
}

// The arguments read as the bridge reads a page's call.
std::string outcome(headless_backend& h, std::string_view name, std::string_view args) {
    // Integers outside the 64-bit ranges keep their digits, which the rejections in the
    // big-integer test quote back.
    return outcome_of(h, name, shell::invoke_payload{shell::parse_keeping_big_integers(args)});
}

class Dispatch : public testing::Test {
protected:
    // Runs before every test, so law_from_id and law_index with id 1 find a row; the index's
    // json_data is the text "{}".
    void SetUp() override {
        fixture::resource_db db(m_env.shipped_db());
        db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
        db.index(1, std::string("{}"));
    }
    void run(const std::function<void(headless_backend&)>& script) {
        m_env.run(script);
    }
    fixture::app_env m_env;
};

TEST_F(Dispatch, DeclinesEveryOtherName) {
    run([](headless_backend& h) {
        // Near misses of real names are all refused with the same text: other case, surrounding
        // spaces, an extra or missing letter, a prefix, and the empty name.
        std::vector<std::string> names = {"RESET", "reset ", " reset", "resets", "", "db_er", "law_all_",
                                          "Law_from_id", "history_reset", "plugin_law_all"};
        // Runs of 'x' from one to forty characters long are refused the same way.
        for (std::size_t n : {1, 4, 8, 10, 16, 17, 18, 19, 22, 25, 40}) names.emplace_back(n, 'x');
        for (const auto& name : names) {
            EXPECT_EQ(outcome(h, name, "{}"), "Command " + name + " not found");
        }
        // Only the first ten characters are compared: a real command still answers after all the
        // refusals.
        EXPECT_EQ(outcome(h, "law_from_id", R"({"id":1})").substr(0, 10), "ok {\"id\":1");
    });
}

TEST_F(Dispatch, DecodesArgumentsByKeyWithTheDocumentedReasons) {
    struct row {
        const char* name;
        const char* args;
        std::string expected;
    };
    // Each rejection names the key in backticks, then the command, then the reason.
    const std::string bad = "invalid args ";
    // A key is looked up only by its exact name in an object, so an array or other casing counts
    // as missing. A number with a fraction or an exponent is a float even when whole, and 1e2 is
    // quoted as `100.0`. A value outside the target type is an invalid value, not an invalid type.
    // Unknown keys are ignored, commands without arguments accept any payload, and the i64 and i32
    // extremes pass decoding and reach the command.
    const row rows[] = {
        {"law_from_id", R"([1])", bad + "`id` for command `law_from_id`: command law_from_id missing required key id"},
        {"law_from_id", R"({"ID":1})", bad + "`id` for command `law_from_id`: command law_from_id missing required key id"},
        {"law_from_id", R"({"id":5.0})", bad + "`id` for command `law_from_id`: invalid type: floating point `5.0`, expected i64"},
        {"law_from_id", R"({"id":1e2})", bad + "`id` for command `law_from_id`: invalid type: floating point `100.0`, expected i64"},
        {"law_from_id", R"({"id":-0.25})", bad + "`id` for command `law_from_id`: invalid type: floating point `-0.25`, expected i64"},
        {"law_from_id", R"({"id":null})", bad + "`id` for command `law_from_id`: invalid type: null, expected i64"},
        {"law_from_id", R"({"id":true})", bad + "`id` for command `law_from_id`: invalid type: boolean `true`, expected i64"},
        {"law_from_id", R"({"id":[1]})", bad + "`id` for command `law_from_id`: invalid type: sequence, expected i64"},
        {"law_from_id", R"({"id":{}})", bad + "`id` for command `law_from_id`: invalid type: map, expected i64"},
        {"law_from_id", R"({"id":9223372036854775808})", bad + "`id` for command `law_from_id`: invalid value: integer `9223372036854775808`, expected i64"},
        {"law_from_id", R"({"id":1,"appHandle":{"x":1},"extra":null})", "ok {\"id\":1,\"title\":\"Erstes Gesetz\",\"abbr\":\"EG\",\"published\":\"BGBl. I S. 1\",\"footnote\":\"\"}"},
        {"law_index", R"({"lawId":"5"})", bad + "`lawId` for command `law_index`: invalid type: string \"5\", expected i64"},
        {"law_index", R"({"lawId":-9223372036854775808})", "no search index for this law found"},
        {"law_all", R"({"page":0,"limit":2147483648})", bad + "`limit` for command `law_all`: invalid value: integer `2147483648`, expected i32"},
        {"law_all", R"({"page":-2147483649,"limit":1})", bad + "`page` for command `law_all`: invalid value: integer `-2147483649`, expected i32"},
        {"law_all", R"({"page":"0","limit":1})", bad + "`page` for command `law_all`: invalid type: string \"0\", expected i32"},
        {"law_all", R"({"page":-2147483648,"limit":2147483647})", "ok [{\"id\":1,\"title\":\"Erstes Gesetz\",\"abbr\":\"EG\",\"published\":\"BGBl. I S. 1\",\"footnote\":\"\"}]"},
        {"history_latest", R"({"limit":2147483648})", "ok []"},
        {"history_latest", R"({"limit":-1.5})", bad + "`limit` for command `history_latest`: invalid type: floating point `-1.5`, expected i64"},
        {"law_from_search_query", R"({})", bad + "`page` for command `law_from_search_query`: command law_from_search_query missing required key page"},
        {"law_from_search_query", R"({"page":0})", bad + "`limit` for command `law_from_search_query`: command law_from_search_query missing required key limit"},
        {"law_from_search_query", R"({"page":0,"limit":1,"searchQuery":7})", bad + "`searchQuery` for command `law_from_search_query`: invalid type: integer `7`, expected a string"},
        {"set_bookmark_for_law_id", R"({"lawId":1,"bookmark":1})", bad + "`bookmark` for command `set_bookmark_for_law_id`: invalid type: integer `1`, expected a boolean"},
        {"set_bookmark_for_law_id", R"({"bookmark":true})", bad + "`lawId` for command `set_bookmark_for_law_id`: command set_bookmark_for_law_id missing required key lawId"},
        {"history_push", R"({"name":"n","label":null,"path":"/","query":""})", bad + "`label` for command `history_push`: invalid type: null, expected a string"},
        {"history_push", R"({"name":"n","path":"/","query":""})", bad + "`label` for command `history_push`: command history_push missing required key label"},
        {"history_push", R"({"name":"n","label":"\"q\\","path":"/","query":5})", bad + "`query` for command `history_push`: invalid type: integer `5`, expected a string"},
        {"law_collection", R"({"collectionId":"x\"y"})", bad + "`collectionId` for command `law_collection`: invalid type: string \"x\\\"y\", expected i64"},
        {"law_collections", R"([1,2])", "ok []"},
        {"law_bookmarks", R"("text")", "ok []"},
        {"prod_info", R"(null)", "ok {\"user_version\":-1,\"schema_version\":-1,\"tables\":[]}"},
        {"resource_info", R"({"x":1})", "ok {\"user_version\":-1,\"schema_version\":-1,\"tables\":[]}"},
        {"law_from_id", R"({"id":99})", "no law with this id found"},
    };
    run([&](headless_backend& h) {
        for (const auto& r : rows) {
            // Labels any failure with the row's command and arguments.
            SCOPED_TRACE(std::string(r.name) + " " + r.args);
            EXPECT_EQ(outcome(h, r.name, r.args), r.expected);
            // Whatever went before, the next request is served.
            EXPECT_EQ(outcome(h, "law_index", R"({"lawId":1})"), R"(ok {"law":1,"json_data":"{}"})");
        }
    });
}

TEST_F(Dispatch, IntegersBeyondSixtyFourBitsAreNamedByTheirOwnDigits) {
    // key and expected_type fill in the expected rejection for each row.
    struct row {
        const char* name;
        const char* key;
        const char* args;  // {N} stands for the number
        const char* expected_type;
    };
    const row rows[] = {
        {"law_from_id", "id", R"({"id":{N}})", "i64"},
        {"location_from_law_id", "lawId", R"({"lawId":{N}})", "i64"},
        {"set_bookmark_for_law_id", "lawId", R"({"lawId":{N},"bookmark":true})", "i64"},
        {"subdivisions_from_law_id", "lawId", R"({"lawId":{N}})", "i64"},
        {"law_index", "lawId", R"({"lawId":{N}})", "i64"},
        {"law_collection", "collectionId", R"({"collectionId":{N}})", "i64"},
        {"history_latest", "limit", R"({"limit":{N}})", "i64"},
        {"law_all", "page", R"({"page":{N},"limit":1})", "i32"},
        {"law_all", "limit", R"({"page":0,"limit":{N}})", "i32"},
        {"law_from_search_query", "page", R"({"page":{N},"limit":1,"searchQuery":""})", "i32"},
        {"law_from_search_query", "limit", R"({"page":0,"limit":{N},"searchQuery":""})", "i32"},
    };
    // One below the smallest i64, 2^64 (one past the largest unsigned 64-bit value), and two far
    // larger numbers; each must come back digit for digit, which a double could not do.
    const char* numbers[] = {"-9223372036854775809", "18446744073709551616", "-100000000000000000000000000000",
                             "123456789012345678901234567890123456789012345678901234567890"};
    run([&](headless_backend& h) {
        for (const auto& r : rows) {
            for (const char* n : numbers) {
                std::string args = r.args;
                // Every template holds exactly one {N}, so one replacement is enough.
                args.replace(args.find("{N}"), 3, n);
                SCOPED_TRACE(std::string(r.name) + " " + args);
                EXPECT_EQ(outcome(h, r.name, args), "invalid args `" + std::string(r.key) + "` for command `" + r.name +
                                                        "`: invalid value: integer `" + n + "`, expected " +
                                                        r.expected_type);
            }
        }
        // Other kinds name it as an integer of the wrong type; a fraction or exponent stays a float.
        EXPECT_EQ(outcome(h, "set_bookmark_for_law_id", R"({"lawId":1,"bookmark":-9223372036854775809})"),
                  "invalid args `bookmark` for command `set_bookmark_for_law_id`: invalid type: integer "
                  "`-9223372036854775809`, expected a boolean");
        // The ".0" makes this a float even though its value is whole, so it is a type error that
        // quotes the text as written.
        EXPECT_EQ(outcome(h, "law_from_id", R"({"id":18446744073709551616.0})"),
                  "invalid args `id` for command `law_from_id`: invalid type: floating point `18446744073709551616.0`, "
                  "expected i64");

        // The bridge's own reading of a page's message keeps the digits for the program's
        // commands and gives the shell's plugins the library's numbers.
        auto own = shell::decode_page_message(R"({"cmd":"law_from_id","args":{"id":-9223372036854775809}})");
        // decode_page_message splits a page's message into command and payload; the program's
        // command gets the same digit-keeping payload that outcome builds.
        ASSERT_TRUE(own);
        EXPECT_EQ(outcome_of(h, own.value().cmd, own.value().payload),
                  "invalid args `id` for command `law_from_id`: invalid value: integer `-9223372036854775809`, expected i64");
        auto plugin = shell::decode_page_message(R"({"cmd":"plugin:store|set","args":{"value":[18446744073709551616]}})");
        ASSERT_TRUE(plugin);
        // 2^64 fits no integer type of nlohmann::json, so its ordinary parser makes it a float.
        EXPECT_TRUE(std::get<nlohmann::json>(plugin.value().payload).at("value").at(0).is_number_float());
    });
}

TEST_F(Dispatch, BytePayloadsFailOnlyCommandsWithArguments) {
    run([](headless_backend& h) {
        // The two bytes spell "{}" but arrive as bytes, not JSON. Commands that need a key reject
        // it, naming their first key; commands without arguments answer as usual; an unknown name
        // is refused as unknown.
        const shell::invoke_payload bytes{std::vector<std::uint8_t>{'{', '}'}};
        EXPECT_EQ(outcome_of(h, "law_from_id", bytes),
                  "invalid args `id` for command `law_from_id`: command law_from_id expected a value for key id but "
                  "the IPC call used a bytes payload");
        // history_push's first key is name; only the start of the rejection is compared.
        EXPECT_EQ(outcome_of(h, "history_push", bytes).substr(0, 20), "invalid args `name` ");
        EXPECT_EQ(outcome_of(h, "law_collections", bytes), "ok []");
        EXPECT_EQ(outcome_of(h, "db_err", bytes), R"(ok "")");
        EXPECT_EQ(outcome_of(h, "Law_all", bytes), "Command Law_all not found");
    });
}

TEST_F(Dispatch, ALongLawsTextIsKeptForThePageAndFetchedOnce) {
    {
        fixture::database db(m_env.shipped_db());
        for (int id = 1; id <= 3; ++id) {
            // Three subdivisions of law 1, each with 30000 characters of content, make the answer
            // long. Values follow the Subdivision record's key order, with parent -1.
            db.insert("Subdivision", {std::int64_t{id}, std::string("§ 1"), std::string("T"),
                                      "<P>" + std::string(30000, 'x') + "</P>", std::string(""), std::int64_t{1},
                                      std::int64_t{-1}});
        }
    }
    run([](headless_backend& h) {
        // invoke_unfetched answers with a key in kept instead of the text; the core holds the text
        // under that key.
        auto kept = h.invoke_unfetched("subdivisions_from_law_id", nlohmann::json{{"lawId", 1}});
        ASSERT_TRUE(kept.ok);
        ASSERT_NE(kept.kept, "");
        auto text = h.fetch(kept.kept);
        ASSERT_TRUE(text);
        auto list = nlohmann::json::parse(*text);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[2]["id"], 3);
        // A key can be fetched only once: after handing out the text, the core no longer has it.
        EXPECT_EQ(h.fetch(kept.kept), std::nullopt);
        // As the page's client reads it: the same text, nothing left kept.
        EXPECT_EQ(h.invoke("subdivisions_from_law_id", nlohmann::json{{"lawId", 1}}).text, *text);
        // invoke fetched the kept answer itself, leaving the core's store of answers empty.
        EXPECT_EQ(h.core()->answers().count(), 0u);
    });
}

}  // namespace
