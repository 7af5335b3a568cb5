// Hostile messages and arguments: what the page may post must never crash the program, reach a
// file in a form it cannot be read back from, or come back as a library's own error text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "shell/json_guard.hpp"
#include "shell/app_core.hpp"
#include "support/app_fixture.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds depth levels of arrays, or of {"a": objects, around inner, then closes them all. For
// example, nested(2) is [[1]] and nested(2, '{') is {"a":{"a":1}}. Any open other than '[' builds
// objects.
std::string nested(std::size_t depth, char open = '[', std::string_view inner = "1") {
    char close = open == '[' ? ']' : '}';
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open == '[' ? "[" : R"({"a":)";
    text += inner;
    text += std::string(depth, close);
    return text;
}

// Puts args in as the `v` member of a db_err call's args, so the message object and args add two
// levels above it.
std::string message_with_args(const std::string& args) { return R"({"cmd":"db_err","args":{"v":)" + args + "}}"; }

TEST(PageMessages, NestingIsRefusedBeforeTheParseAtAFixedDepth) {
    const std::string deep_refusal = "invalid message: nested deeper than 256 levels";
    struct row { std::size_t depth; char open; bool ok; };
    // The message object and `args` take two levels of the 256.
    const row rows[] = {{1, '[', true}, {254, '[', true}, {254, '{', true}, {255, '[', false},
                        {255, '{', false}, {5000, '[', false}, {100000, '[', false}, {100000, '{', false}};
    // Depth 254 plus the two wrapping levels makes 256 and is accepted; 255 makes 257 and is
    // refused. The 5000 and 100000 rows check that even very deep text gets the same refusal text.
    for (const auto& r : rows) {
        auto text = message_with_args(nested(r.depth, r.open));
        auto decoded = shell::decode_page_message(text);
        EXPECT_EQ(decoded.ok(), r.ok) << r.depth << r.open;
        if (!decoded) {
            EXPECT_EQ(decoded.err(), deep_refusal);
        }
        // The scan and a walk of the parsed value agree wherever a parse is safe.
        if (r.depth < 1000) {
            // json_text_deeper_than scans the raw text and json_deeper_than walks a parsed value.
            // The two are compared only below depth 1000, so the deepest rows are never parsed
            // here.
            EXPECT_EQ(shell::json_text_deeper_than(text), shell::json_deeper_than(json::parse(text)));
        }
    }
    // Brackets inside texts, escaped quotes included, are no nesting.
    auto in_text = R"({"cmd":"x","args":{"s":")" + std::string(1000, '[') + R"(\"[[[["}})";
    // A thousand '[' inside a string, then an escaped quote and four more, must not count as
    // nesting, so the scan has to follow strings and their escapes.
    EXPECT_TRUE(shell::decode_page_message(in_text).ok());
}

TEST(PageMessages, WhatIsNoCallIsRefusedWithAReason) {
    struct row { std::string text, error; };
    // Each row is a text that decodes to no call; where error is empty, as for the lone surrogate
    // escape, only the common prefix and the absence of library text are checked.
    const row rows[] = {
        {"", "invalid message: not JSON: parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        {"[1]", "invalid message: expected an object"},
        {R"({"args":{}})", "invalid message: `cmd` must be a string"},
        {R"({"cmd":7})", "invalid message: `cmd` must be a string"},
        {R"({"cmd":"x","args":1e400})", "invalid message: not JSON: number overflow parsing '1e400'"},
        {R"({"cmd":"x","args":{"s":"\ud800"}})", ""},
    };
    // A label of a visit is stored whole: the size is refused before anything is parsed.
    const std::string head = R"({"cmd":"history_push","args":{"label":")", tail = "\"}}";
    // Pads a history_push label with 'x' so that the whole message is exactly n bytes; n has to be
    // at least the size of head and tail together.
    auto of_size = [&](std::size_t n) { return head + std::string(n - head.size() - tail.size(), 'x') + tail; };
    // A message of exactly max_message_bytes passes, and one byte more is refused by size; the
    // texts show that limit as 1048576.
    EXPECT_TRUE(shell::decode_page_message(of_size(shell::max_message_bytes)).ok());
    EXPECT_EQ(shell::decode_page_message(of_size(shell::max_message_bytes + 1)).err(),
              "invalid message: 1048577 bytes, more than the limit of 1048576");
    // 50u << 20 is 52428800 bytes of '['. The answer is the size refusal, not the depth one, so
    // size is judged first.
    EXPECT_EQ(shell::decode_page_message(std::string(50u << 20, '[')).err(),
              "invalid message: 52428800 bytes, more than the limit of 1048576");
    for (const auto& r : rows) {
        auto decoded = shell::decode_page_message(r.text);
        ASSERT_FALSE(decoded.ok()) << r.text;
        // No refusal may pass on the library's own exception text, whose what() begins with
        // [json.exception.
        EXPECT_EQ(decoded.err().find("[json.exception"), std::string::npos) << decoded.err();
        EXPECT_TRUE(decoded.err().starts_with("invalid message: ")) << decoded.err();
        if (!r.error.empty()) {
            EXPECT_EQ(decoded.err(), r.error);
        }
    }
    auto ok = shell::decode_page_message(R"({"cmd":"plugin:store|get","args":{"rid":1,"key":"k"}})");
    ASSERT_TRUE(ok.ok());
    // cmd is kept as sent, plugin prefix and '|' separator included.
    EXPECT_EQ(ok.value().cmd, "plugin:store|get");
    EXPECT_EQ(std::get<json>(ok.value().payload), json({{"rid", 1}, {"key", "k"}}));
    // A message without args decodes to an empty object payload, not to null.
    EXPECT_EQ(std::get<json>(shell::decode_page_message(R"({"cmd":"db_err"})").value().payload), json::object());
}

// Gives each test fresh data and resource folders under a temporary root and runs a script against
// the headless backend of an app started on them; TearDown removes the whole tree.
class HostileArgs : public ::testing::Test {
protected:
    void SetUp() override {
        root = shell_test::temp_dir("hostile");
        fs::create_directories(root / "data");
        fs::create_directories(root / "res");
    }
    void TearDown() override { fs::remove_all(root); }
    int run(const std::function<void(shell::headless_backend&)>& script) {
        // Returns the exit code of the app run.
        return shell_test::run_app({root / "data", root / "res"}, script);
    }
    // The rejection text of a call that must fail.
    static std::string refusal(shell::headless_backend& h, std::string_view cmd, const std::string& args) {
        // Sends args already parsed, so the checks reach the command's argument validation, not
        // message decoding.
        auto out = h.invoke(cmd, shell::invoke_payload{json::parse(args)});
        EXPECT_FALSE(out.ok) << cmd << " " << args.substr(0, 200);
        EXPECT_EQ(out.text.find("json.exception"), std::string::npos) << out.text;
        // A refusal arrives as a JSON string and is unwrapped here; a call that succeeded gives an
        // empty text after the failed expectation above.
        return out.ok ? "" : json::parse(out.text).get<std::string>();
    }
    fs::path root;
};

TEST_F(HostileArgs, DeepValuesAreRefusedAndNeverReachAStoreFile) {
    run([&](shell::headless_backend& h) {
        // The load answers the resource id as JSON text, which is spliced unquoted into the later
        // args.
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"s.json"})").text;
        auto set = [&](const std::string& value) { return R"({"rid":)" + rid + R"(,"key":"k","value":)" + value + "}"; };
        EXPECT_EQ(refusal(h, "plugin:store|set", set(nested(50000))),
                  "invalid args `value` for command plugin:store|set: nested deeper than 256 levels");
        EXPECT_EQ(refusal(h, "plugin:store|set", set(nested(300, '{'))),
                  "invalid args `value` for command plugin:store|set: nested deeper than 256 levels");
        EXPECT_EQ(refusal(h, "plugin:fs|write_file", R"({"path":"x","baseDir":"appData","data":)" + nested(100000) + "}"),
                  "invalid args `data` for command plugin:fs|write_file: nested deeper than 256 levels");
        EXPECT_EQ(refusal(h, "history_push", R"({"name":)" + nested(100000) + "}"),
                  "invalid args `name` for command history_push: nested deeper than 256 levels");
        // Here the whole args object is replaced by 1000 nested arrays, so the text names no
        // single argument.
        EXPECT_EQ(refusal(h, "plugin:store|set", nested(1000)),
                  "invalid args for command plugin:store|set: nested deeper than 256 levels");
        // Two hundred levels are within the limit and must be accepted and saved, so the limit
        // cannot be stricter than 256.
        EXPECT_TRUE(h.invoke("plugin:store|set", shell::invoke_payload{json::parse(set(nested(200)))}).ok);
        EXPECT_TRUE(h.invoke_json("plugin:store|save", R"({"rid":)" + rid + "}").ok);
    });
    // The saved file stays small because none of the refused deep values got into the store.
    EXPECT_LT(fs::file_size(root / "data" / "s.json"), 100'000u);
    // write_file was refused, so no file x may exist.
    EXPECT_FALSE(fs::exists(root / "data" / "x"));
}

TEST_F(HostileArgs, NumbersThatDoNotFitAreRefusedByName) {
    struct row { std::string cmd, args, error; };
    // Each refusal names the argument and the bad value. 2.3e23 prints as 2.3e+23 and is refused
    // as not an integer rather than as out of range. For a byte array only the first bad element
    // is reported, by index, so [256,-1,1.5] names element 0.
    const row rows[] = {
        {"plugin:store|get", R"({"rid":2.3e23,"key":"k"})",
         "invalid args `rid` for command plugin:store|get: 2.3e+23 is not an integer"},
        {"plugin:store|get", R"({"rid":1.5,"key":"k"})", "invalid args `rid` for command plugin:store|get: 1.5 is not an integer"},
        {"plugin:store|get", R"({"rid":-1,"key":"k"})",
         "invalid args `rid` for command plugin:store|get: -1 is out of range (0 to 18446744073709551615)"},
        {"plugin:store|get", R"({"rid":"1","key":"k"})", "invalid args `rid` for command plugin:store|get: wrong type, expected an integer"},
        {"plugin:fs|write_file", R"({"path":"b","baseDir":"appData","data":[1e300]})",
         "invalid args `data` for command plugin:fs|write_file: element 0 is 1e+300, expected a byte (0 to 255)"},
        {"plugin:fs|write_file", R"({"path":"b","baseDir":"appData","data":[256,-1,1.5]})",
         "invalid args `data` for command plugin:fs|write_file: element 0 is 256, expected a byte (0 to 255)"},
        {"plugin:fs|write_file", R"({"path":"b","baseDir":"appData","data":[0,-1]})",
         "invalid args `data` for command plugin:fs|write_file: element 1 is -1, expected a byte (0 to 255)"},
        {"plugin:fs|write_file", R"({"path":"b","baseDir":"appData","data":[0,1.5]})",
         "invalid args `data` for command plugin:fs|write_file: element 1 is 1.5, expected a byte (0 to 255)"},
        {"plugin:fs|write_file", R"({"path":"b","baseDir":"appData","data":{"0":1}})",
         "invalid args `data` for command plugin:fs|write_file: wrong type, expected an array of bytes"},
        {"plugin:process|exit", R"({"code":null})", "invalid args `code` for command plugin:process|exit: wrong type, expected an integer"},
        {"plugin:process|exit", R"({"code":1e300})", "invalid args `code` for command plugin:process|exit: 1e+300 is not an integer"},
        {"plugin:process|exit", R"({"code":4294967296})",
         "invalid args `code` for command plugin:process|exit: 4294967296 is out of range (-2147483648 to 2147483647)"},
        {"plugin:fs|mkdir", R"({"path":"d","baseDir":"appData","options":"x"})",
         "invalid args `options` for command plugin:fs|mkdir: wrong type, expected an object"},
        {"plugin:fs|mkdir", R"({"path":"d","baseDir":"appData","options":{"recursive":1}})",
         "invalid args `options.recursive` for command plugin:fs|mkdir: wrong type, expected a boolean"},
        {"plugin:event|emit_to", R"({"event":"e","target":{"label":5}})", "invalid args `target` for command plugin:event|emit_to: expected a window label"},
    };
    int code = run([&](shell::headless_backend& h) {
        // The first store loaded in a fresh app gets id 1, which is the rid the rows use.
        ASSERT_EQ(h.invoke_json("plugin:store|load", R"({"path":"s.json"})").text, "1");
        for (const auto& r : rows) EXPECT_EQ(refusal(h, r.cmd, r.args), r.error) << r.cmd << " " << r.args;
        // No refused exit call may have been queued as an exit request.
        EXPECT_TRUE(h.exit_requests().empty());
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(root / "data" / "b"));
    EXPECT_FALSE(fs::exists(root / "data" / "d"));
}

TEST_F(HostileArgs, LibraryFailuresBecomeTextsThatSayWhatWasWrong) {
    auto data = root / "data";
    // The explicit length 19 keeps the NUL and the two bytes after it; the content is not valid
    // UTF-8.
    std::ofstream(data / "binary.bin") << std::string("SQLite format 3\0\xff\xfe", 19);
    fs::create_directories(data / "folder");
    // A file name whose last byte before the extension is not valid UTF-8.
    std::ofstream(data / "folder" / "caf\xe9.txt") << "latin-1 name";
    // A FIFO, which is neither a regular file nor a directory.
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);
    run([&](shell::headless_backend& h) {
        auto path = [&](const char* name) { return R"({"path":)" + json((data / name).string()).dump() + "}"; };
        EXPECT_EQ(refusal(h, "plugin:fs|read_text_file", path("binary.bin")),
                  "cannot read " + (data / "binary.bin").string() + " as text: it is not valid UTF-8");
        EXPECT_EQ(refusal(h, "plugin:fs|read_text_file_lines", path("binary.bin")),
                  "cannot read " + (data / "binary.bin").string() + " as text: it is not valid UTF-8");
        EXPECT_EQ(refusal(h, "plugin:fs|read_file", path("folder")),
                  "cannot read " + (data / "folder").string() + ": it is a directory");
        EXPECT_EQ(refusal(h, "plugin:fs|read_file", path("pipe")),
                  "cannot read " + (data / "pipe").string() + ": not a regular file");
        // Reading as bytes succeeds where reading as text failed, and the answer is a JSON array
        // of byte values, starting with those of the file's first two bytes.
        EXPECT_EQ(h.invoke_json("plugin:fs|read_file", path("binary.bin")).text.substr(0, 6), "[83,81");
        auto listing = h.invoke_json("plugin:fs|read_dir", path("folder"));
        ASSERT_TRUE(listing.ok) << listing.text;
        // The invalid byte in the name comes back as U+FFFD, whose UTF-8 form is EF BF BD.
        EXPECT_EQ(json::parse(listing.text)[0]["name"], "caf\xef\xbf\xbd.txt");

        // A value that could be stored but never dumped again would block every later save.
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"s.json"})").text;
        // The invalid text sits inside a nested object, so the check has to walk into the value.
        json bad{{"rid", json::parse(rid)}, {"key", "k"}, {"value", {{"name", "caf\xe9"}}}};
        auto refused = h.invoke("plugin:store|set", shell::invoke_payload{bad});
        // The value is refused at set time, so it never enters the store and the save below can
        // still dump it.
        EXPECT_EQ(refused.text, R"("invalid args `value` for command plugin:store|set: holds text that is not valid UTF-8")");
        json bad_key{{"rid", json::parse(rid)}, {"key", "caf\xe9"}, {"value", 1}};
        EXPECT_EQ(h.invoke("plugin:store|set", shell::invoke_payload{bad_key}).text,
                  R"("invalid args `key` for command plugin:store|set: holds text that is not valid UTF-8")");
        EXPECT_TRUE(h.invoke_json("plugin:store|set", R"({"rid":)" + rid + R"(,"key":"k","value":"ok"})").ok);
        EXPECT_TRUE(h.invoke_json("plugin:store|save", R"({"rid":)" + rid + "}").ok);
    });
    std::ifstream in(data / "s.json");
    // Only the valid value was saved.
    EXPECT_EQ(json::parse(in), json({{"k", "ok"}}));
}

}  // namespace
