/*
 * Tests the access rules between the page and the shell. permission_authority is asked directly
 * whether a command may run for a window and an origin. run_app then checks the texts the backend
 * answers for refused, unknown and unsupported commands. FileScope builds a temporary tree of the
 * five app folders next to folders that must stay out of reach, with links from the data folder
 * outward. Its tests check file_scope on raw paths and the fs plugin calls on top of it, with the
 * resource folder readable but never writable.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <iterator>

#include "context/permissions.hpp"
#include "support/app_fixture.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Permissions, TheCapabilityAllowsItsCommandsForMainFromLocalPagesOnly) {
    auto acl = context::permission_authority();
    struct row { std::string_view command, window, origin; bool allowed; };
    // Only the window main from the local scheme with host exactly localhost is allowed; a host
    // that only starts with localhost is refused. The restart row shows that an origin without a
    // trailing slash also counts. fs remove, window set_title and shell execute are refused even
    // from there.
    const row rows[] = {
        {"plugin:store|set", "main", "quendal://localhost/settings", true},
        {"plugin:store|set", "second", "quendal://localhost/settings", false},
        {"plugin:store|set", "main", "https://example.org/", false},
        {"plugin:store|set", "main", "quendal://localhost.example.org/", false},
        {"plugin:fs|remove", "main", "quendal://localhost/", false},
        {"plugin:fs|read_file", "main", "quendal://localhost/", true},
        {"plugin:window|set_title", "main", "quendal://localhost/", false},
        {"plugin:window|title", "main", "quendal://localhost/", true},
        {"plugin:process|restart", "main", "quendal://localhost", true},
        {"plugin:process|exit", "main", "quendal://localhost/", true},
        {"plugin:updater|download_and_install", "main", "quendal://localhost/", true},
        {"plugin:shell|execute", "main", "quendal://localhost/", false},
        {"plugin:app|shell_version", "main", "quendal://localhost/", true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(acl->allows(r.command, r.window, r.origin), r.allowed) << r.command << " " << r.window << " " << r.origin;
    }
}

TEST(Permissions, RefusedAndUnknownCallsAnswerTheirTexts) {
    auto dir = shell_test::temp_dir("acl");
    shell_test::run_app({dir, dir}, [](shell::headless_backend& h) {
        auto removed = h.invoke_json("plugin:fs|remove", R"({"path":"/tmp/x"})");
        EXPECT_FALSE(removed.ok);
        // The three texts differ: refused by the ACL, not a known command, and known but not
        // supported by this shell.
        EXPECT_EQ(removed.text, R"("Command plugin:fs|remove not allowed by ACL")");
        auto unknown = h.invoke_json("history_reset", "{}");
        EXPECT_EQ(unknown.text, R"("Command history_reset not found")");
        auto meaningless = h.invoke_json("plugin:menu|new", "{}");
        EXPECT_EQ(meaningless.text, R"("plugin:menu|new is not supported by this shell")");
    });
    fs::remove_all(dir);
}

class FileScope : public ::testing::Test {
protected:
    void SetUp() override {
        root = shell_test::temp_dir("scope");
        // other-user/data has the data folder's layout but belongs to none of the resolver's
        // folders.
        for (auto d : {"data", "config", "cache", "log", "res", "documents", "other-user/data"}) {
            fs::create_directories(root / d);
        }
        std::ofstream(root / "data" / "settings.json") << "{}";
        std::ofstream(root / "documents" / "letter.txt") << "private";
        // escape lies under data when read as text but resolves into documents.
        fs::create_symlink(root / "documents", root / "data" / "escape");
        // alias resolves to a file that is itself inside data.
        fs::create_symlink(root / "data" / "settings.json", root / "data" / "alias.json");
    }
    void TearDown() override { fs::remove_all(root); }

    // Builds the resolver from the folders in the order data, config, cache, log, resource.
    shell::path_resolver dirs() const {
        return {root / "data", root / "config", root / "cache", root / "log", root / "res"};
    }
    fs::path root;
};

TEST_F(FileScope, AllowsTheSixPatternsOnCanonicalPathsOnly) {
    auto scope = context::file_scope();
    struct row { fs::path path; bool allowed; };
    // The data folder itself is refused while paths below it are allowed, even ones that do not
    // exist yet; config is allowed as itself. Paths with .. or through escape are judged by where
    // they resolve, and a relative path is refused. The last row keeps all 30 characters, so the
    // path holds a NUL.
    const row rows[] = {
        {root / "data" / "settings.json", true},
        {root / "data" / "new" / "deeper.json", true},
        {root / "data" / "alias.json", true},
        {root / "config", true},
        {root / "config" / "x.json", true},
        {root / "cache" / "x", true},
        {root / "log" / "x.log", true},
        {root / "res" / "default.sqlite", true},
        {root / "data", false},
        {root / "documents" / "letter.txt", false},
        {root / "data" / ".." / "documents" / "letter.txt", false},
        {root / "data" / "escape" / "letter.txt", false},
        {root / "other-user" / "data" / "settings.json", false},
        {"data/settings.json", false},
        {root / "data" / std::string("settings.json\0/../../documents", 30), false},
    };
    for (const auto& r : rows) {
        auto checked = scope->check(r.path, dirs());
        EXPECT_EQ(checked.ok(), r.allowed) << r.path;
        if (!checked) {
            // The refusal quotes the path as given, not its resolved form.
            EXPECT_EQ(checked.err(), "forbidden path: " + r.path.string());
        }
    }
}

TEST_F(FileScope, TheFsPluginReadsInsideAndRefusesOutside) {
    shell_test::run_app({root / "data", root / "res"}, [&](shell::headless_backend& h) {
        // read_text_file answers the file's text as a JSON string, here {}.
        auto inside = h.invoke("plugin:fs|read_text_file", nlohmann::json{{"path", (root / "data" / "settings.json").string()}});
        EXPECT_TRUE(inside.ok) << inside.text;
        EXPECT_EQ(inside.text, R"("{}")");
        auto outside = (root / "documents" / "letter.txt").string();
        auto refused = h.invoke("plugin:fs|read_file", nlohmann::json{{"path", outside}});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.text, nlohmann::json("forbidden path: " + outside).dump());
        // A write through the escape link must fail and leave no file in documents.
        auto via_link = h.invoke("plugin:fs|write_file",
                                 nlohmann::json{{"path", (root / "data" / "escape" / "new.txt").string()}, {"data", "x"}});
        EXPECT_FALSE(via_link.ok);
        EXPECT_FALSE(fs::exists(root / "documents" / "new.txt"));
        auto written = h.invoke("plugin:fs|write_file",
                                nlohmann::json{{"path", "notes.txt"}, {"baseDir", "appData"}, {"data", {104, 105}}});
        EXPECT_TRUE(written.ok) << written.text;
    });
    std::ifstream in(root / "data" / "notes.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "hi");
}

// Returns the raw 32-byte digest as a string, which is used only for comparison.
std::string sha256_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

TEST_F(FileScope, TheResourceDirectoryIsReadOnlyForThePage) {
    const fs::path res = root / "res";
    fs::create_directories(res / "resources");
    std::ofstream(res / "quendal") << "the program";
    std::ofstream(res / "resources" / "default.sqlite") << "the laws";
    // Links from data to the resource folder and to the program file, each a way around a direct
    // resource path.
    fs::create_symlink(res, root / "data" / "program-dir");
    fs::create_symlink(res / "quendal", root / "data" / "program-file");
    // Digests are taken before any write so that a change to either file shows.
    const auto program_digest = sha256_of(res / "quendal"), laws_digest = sha256_of(res / "resources" / "default.sqlite");
    using nlohmann::json;
    struct row { std::string cmd; json args; fs::path shown; };
    // Each write, mkdir or write-capable open aims at the resource folder, directly, by baseDir
    // resource, through a link in data, or by .. from data. Each must be refused with the path
    // shown unresolved, joined to its base as the caller wrote it.
    const row writes[] = {
        {"plugin:fs|write_file", {{"path", "quendal"}, {"baseDir", "resource"}, {"data", "x"}}, res / "quendal"},
        {"plugin:fs|write_file", {{"path", (res / "resources" / "default.sqlite").string()}, {"data", {1, 2}}},
         res / "resources" / "default.sqlite"},
        {"plugin:fs|write_file", {{"path", "new.txt"}, {"baseDir", "resource"}, {"data", "x"}}, res / "new.txt"},
        {"plugin:fs|write_file", {{"path", "program-file"}, {"baseDir", "appData"}, {"data", "x"}}, root / "data" / "program-file"},
        {"plugin:fs|write_file", {{"path", "program-dir/quendal"}, {"baseDir", "appData"}, {"data", "x"}},
         root / "data" / "program-dir" / "quendal"},
        {"plugin:fs|write_file", {{"path", "../res/quendal"}, {"baseDir", "appData"}, {"data", "x"}}, root / "data" / ".." / "res" / "quendal"},
        {"plugin:fs|mkdir", {{"path", "plugins"}, {"baseDir", "resource"}}, res / "plugins"},
        {"plugin:fs|mkdir", {{"path", "a/b"}, {"baseDir", "resource"}, {"options", {{"recursive", true}}}}, res / "a" / "b"},
        {"plugin:fs|mkdir", {{"path", (res / "resources").string()}}, res / "resources"},
        {"plugin:fs|open", {{"path", "quendal"}, {"baseDir", "resource"}, {"options", {{"write", true}}}}, res / "quendal"},
        {"plugin:fs|open", {{"path", "quendal"}, {"baseDir", "resource"}, {"options", {{"truncate", true}}}}, res / "quendal"},
        {"plugin:fs|open", {{"path", "new.txt"}, {"baseDir", "resource"}, {"options", {{"createNew", true}}}}, res / "new.txt"},
    };
    shell_test::run_app({root / "data", res}, [&](shell::headless_backend& h) {
        for (const auto& w : writes) {
            auto out = h.invoke(w.cmd, w.args);
            // Both digests are checked after every call, so a refused call that still wrote
            // something is caught at once.
            EXPECT_EQ(out.text, json("forbidden path: " + w.shown.string()).dump()) << w.cmd << " " << w.args;
            EXPECT_EQ(sha256_of(res / "quendal"), program_digest) << w.cmd << " " << w.args;
            EXPECT_EQ(sha256_of(res / "resources" / "default.sqlite"), laws_digest) << w.cmd << " " << w.args;
        }
        // Reading stays allowed, also through the links.
        EXPECT_EQ(h.invoke("plugin:fs|read_text_file", json{{"path", "quendal"}, {"baseDir", "resource"}}).text, R"("the program")");
        EXPECT_EQ(h.invoke("plugin:fs|read_text_file", json{{"path", "program-file"}, {"baseDir", "appData"}}).text,
                  R"("the program")");
        EXPECT_EQ(h.invoke("plugin:fs|exists", json{{"path", "resources/default.sqlite"}, {"baseDir", "resource"}}).text, "true");
        EXPECT_TRUE(h.invoke("plugin:fs|read_dir", json{{"path", "resources"}, {"baseDir", "resource"}}).ok);
        auto reading = h.invoke("plugin:fs|open", json{{"path", "quendal"}, {"baseDir", "resource"}, {"options", {{"read", true}}}});
        // Open is answered as unsupported even for reading, while its write-capable forms above
        // got the path refusal instead.
        EXPECT_EQ(reading.text, R"("plugin:fs|open is not supported by this shell")");
        // The data directory stays writable.
        EXPECT_TRUE(h.invoke("plugin:fs|write_file", json{{"path", "notes.txt"}, {"baseDir", "appData"}, {"data", "x"}}).ok);
    });
    std::vector<std::string> left;
    // Lists everything left under res, relative and sorted, so a file or folder made by any
    // refused call would show up.
    for (const auto& e : fs::recursive_directory_iterator(res)) left.push_back(e.path().lexically_relative(res).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"quendal", "resources", "resources/default.sqlite"}));
}

}  // namespace
