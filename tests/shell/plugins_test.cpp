#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/open_url.hpp"
#include "support/app_fixture.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StorePlugin, KeepsValuesInAJsonFileThatSurvivesARestart) {
    auto dir = shell_test::temp_dir("store");
    shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"settings.json"})");
        ASSERT_TRUE(rid.ok) << rid.text;
        EXPECT_EQ(slurp(dir / "settings.json"), "{}");
        auto call = [&](std::string_view cmd, json args) {
            args["rid"] = json::parse(rid.text);
            return h.invoke(cmd, args);
        };
        EXPECT_EQ(call("plugin:store|get", {{"key", "paginationLimit"}}).text, "[null,false]");
        EXPECT_TRUE(call("plugin:store|set", {{"key", "paginationLimit"}, {"value", 50}}).ok);
        EXPECT_TRUE(call("plugin:store|set", {{"key", "virtualScroller"}, {"value", true}}).ok);
        EXPECT_TRUE(call("plugin:store|set", {{"key", "gone"}, {"value", "x"}}).ok);
        EXPECT_EQ(call("plugin:store|delete", {{"key", "gone"}}).text, "true");
        EXPECT_EQ(call("plugin:store|delete", {{"key", "gone"}}).text, "false");
        EXPECT_EQ(call("plugin:store|get", {{"key", "paginationLimit"}}).text, "[50,true]");
        EXPECT_EQ(call("plugin:store|has", {{"key", "virtualScroller"}}).text, "true");
        EXPECT_EQ(call("plugin:store|keys", json::object()).text, R"(["paginationLimit","virtualScroller"])");
        EXPECT_EQ(call("plugin:store|entries", json::object()).text, R"([["paginationLimit",50],["virtualScroller",true]])");
        EXPECT_EQ(call("plugin:store|length", json::object()).text, "2");
        EXPECT_EQ(h.invoke_json("plugin:store|load", R"({"path":"settings.json"})").text, rid.text);
        EXPECT_TRUE(call("plugin:store|save", json::object()).ok);
        auto missing_key = call("plugin:store|get", json::object());
        EXPECT_EQ(missing_key.text, R"("invalid args `key` for command plugin:store|get: missing")");
    });
    EXPECT_EQ(slurp(dir / "settings.json"), "{\n  \"paginationLimit\": 50,\n  \"virtualScroller\": true\n}");
    shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"settings.json"})");
        auto got = h.invoke("plugin:store|get", json{{"rid", json::parse(rid.text)}, {"key", "paginationLimit"}});
        EXPECT_EQ(got.text, "[50,true]");
        auto cleared = h.invoke("plugin:store|clear", json{{"rid", json::parse(rid.text)}});
        EXPECT_TRUE(cleared.ok);
    });
    EXPECT_NE(slurp(dir / "settings.json").find("paginationLimit"), std::string::npos);  // cleared, not saved
    fs::remove_all(dir);
}

TEST(StorePlugin, RefusesPathsOutsideTheDataDirectoryAndKeepsAFileItCannotRead) {
    auto dir = shell_test::temp_dir("store-bad");
    std::ofstream(dir / "hotkeys.json") << "{ not json";
    shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        for (auto path : {"../outside.json", "/tmp/abs.json", "a/../../b.json", ""}) {
            auto r = h.invoke("plugin:store|load", json{{"path", path}});
            EXPECT_FALSE(r.ok) << path;
            EXPECT_NE(r.text.find("invalid store path"), std::string::npos) << r.text;
        }
        auto broken = h.invoke_json("plugin:store|load", R"({"path":"hotkeys.json"})");
        EXPECT_FALSE(broken.ok);
        EXPECT_NE(broken.text.find("is not a JSON object"), std::string::npos) << broken.text;
    });
    EXPECT_EQ(slurp(dir / "hotkeys.json"), "{ not json");
    EXPECT_FALSE(fs::exists(dir.parent_path() / "outside.json"));
    fs::remove_all(dir);
}

TEST(ShellPlugins, AppEventAndProcessCalls) {
    auto dir = shell_test::temp_dir("plugins");
    int code = shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        EXPECT_EQ(h.invoke_json("plugin:app|version", "{}").text, R"("0.2.22")");
        EXPECT_EQ(h.invoke_json("plugin:app|name", "{}").text, R"("quendal")");
        EXPECT_EQ(h.invoke_json("plugin:app|identifier", "{}").text, R"("de.tarnwald.kelvo.quendal")");
        EXPECT_TRUE(h.invoke_json("plugin:app|shell_version", "{}").ok);
        EXPECT_TRUE(h.invoke_json("plugin:event|emit", R"({"event":"ping","payload":{"a":"\"q\""}})").ok);
        ASSERT_EQ(h.events().size(), 1u);
        EXPECT_EQ(h.events()[0].event, "ping");
        EXPECT_EQ(h.events()[0].payload_json, R"({"a":"\"q\""})");
        auto dir_answer = h.invoke_json("plugin:path|resolve_directory", R"({"directory":"appData","path":"x.json"})");
        EXPECT_EQ(dir_answer.text, json((dir / "x.json").string()).dump());
        auto opened = h.invoke_json("plugin:shell|open", R"({"path":"file:///etc/passwd"})");
        EXPECT_EQ(opened.text, R"("not allowed to open file:///etc/passwd")");
        h.invoke_json("plugin:process|exit", R"({"code":3})");
    });
    EXPECT_EQ(code, 3);
    fs::remove_all(dir);
}

TEST(OpenUrl, OnlyWebAndMailAddresses) {
    struct row { std::string_view url; bool ok; };
    const row rows[] = {
        {"https://www.gesetze-im-internet.de/", true}, {"http://example.org/a?b=c", true},
        {"mailto:someone@example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"quendal://localhost/", false},
        {"https:///nohost", false}, {"https://a b", false}, {"--help", false}, {"mailto:", false},
        {"https://x\n--flag", false}, {"", false},
    };
    for (const auto& r : rows) EXPECT_EQ(shell::is_openable_url(r.url), r.ok) << r.url;
}

}  // namespace
