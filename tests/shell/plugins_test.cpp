/*
 * Exercises the shell's plugin commands through a headless application. Each test starts the app
 * with run_app on fresh temporary folders and calls commands by name with JSON arguments from
 * inside the app's loop. It then compares the answer text, the emitted events and the files left
 * on disk. Most tests cover the store plugin, whose id (answered by load) must be passed as "rid"
 * to every later store command; loads, saves and the start-up sweep are checked against path
 * escapes, damaged files, symbolic links and leftover temporaries. The last two tests cover the
 * app, event, path, shell and process commands and the URL filter for opening links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "shell/open_url.hpp"
#include "support/app_fixture.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the whole file as text; a missing file gives an empty string because the failed stream
// yields no characters.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StorePlugin, KeepsValuesInAJsonFileThatSurvivesARestart) {
    // Data and resource folder are both this one folder, so "settings.json" lands directly in it.
    auto dir = shell_test::temp_dir("store");
    shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        // load answers the store's id as JSON text, which the helper below parses back and adds as
        // "rid" to each later call.
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"settings.json"})");
        ASSERT_TRUE(rid.ok) << rid.text;
        // Loading a name that does not exist yet creates the file with an empty object at once.
        EXPECT_EQ(slurp(dir / "settings.json"), "{}");
        // args is taken by value, so each call adds its own "rid" without touching the caller's
        // object.
        auto call = [&](std::string_view cmd, json args) {
            args["rid"] = json::parse(rid.text);
            return h.invoke(cmd, args);
        };
        // get answers a pair of value and presence flag: a missing key gives [null,false], while
        // after the set below the same key gives [50,true].
        EXPECT_EQ(call("plugin:store|get", {{"key", "paginationLimit"}}).text, "[null,false]");
        EXPECT_TRUE(call("plugin:store|set", {{"key", "paginationLimit"}, {"value", 50}}).ok);
        EXPECT_TRUE(call("plugin:store|set", {{"key", "virtualScroller"}, {"value", true}}).ok);
        EXPECT_TRUE(call("plugin:store|set", {{"key", "gone"}, {"value", "x"}}).ok);
        // delete answers whether the key was there: true the first time, false once it is gone.
        EXPECT_EQ(call("plugin:store|delete", {{"key", "gone"}}).text, "true");
        EXPECT_EQ(call("plugin:store|delete", {{"key", "gone"}}).text, "false");
        EXPECT_EQ(call("plugin:store|get", {{"key", "paginationLimit"}}).text, "[50,true]");
        EXPECT_EQ(call("plugin:store|has", {{"key", "virtualScroller"}}).text, "true");
        // keys and entries list the keys in the order they were set here, and "gone" no longer
        // appears.
        EXPECT_EQ(call("plugin:store|keys", json::object()).text, R"(["paginationLimit","virtualScroller"])");
        EXPECT_EQ(call("plugin:store|entries", json::object()).text, R"([["paginationLimit",50],["virtualScroller",true]])");
        EXPECT_EQ(call("plugin:store|length", json::object()).text, "2");
        // A second load of the same path answers the same id, so both refer to one open store, not
        // a fresh copy.
        EXPECT_EQ(h.invoke_json("plugin:store|load", R"({"path":"settings.json"})").text, rid.text);
        EXPECT_TRUE(call("plugin:store|save", json::object()).ok);
        // A missing required argument is refused with a message naming the argument and the
        // command.
        auto missing_key = call("plugin:store|get", json::object());
        EXPECT_EQ(missing_key.text, R"("invalid args `key` for command plugin:store|get: missing")");
    });
    // After the app has ended, the file holds the saved object, pretty-printed with two-space
    // indentation.
    EXPECT_EQ(slurp(dir / "settings.json"), "{\n  \"paginationLimit\": 50,\n  \"virtualScroller\": true\n}");
    // A new app run reads the file from disk, so the 50 found here survived the restart.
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

TEST(StorePlugin, RefusesPathsOutsideTheDataDirectory) {
    auto dir = shell_test::temp_dir("store-bad");
    shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        // A parent escape, an absolute path, an escape hidden behind a normalised component and
        // the empty name must all be refused with the same message.
        for (auto path : {"../outside.json", "/tmp/abs.json", "a/../../b.json", ""}) {
            auto r = h.invoke("plugin:store|load", json{{"path", path}});
            EXPECT_FALSE(r.ok) << path;
            EXPECT_NE(r.text.find("invalid store path"), std::string::npos) << r.text;
        }
    });
    // The refused parent escape must not have written anything next to the data folder.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "outside.json"));
    fs::remove_all(dir);
}

// A damaged file would fail every later save, so every change were lost at each restart.
TEST(StorePlugin, KeepsADamagedFileAsideStartsEmptyAndSavesAgain) {
    // Each row names a case, the store file to damage, how to damage it and a phrase the recovery
    // reason must contain.
    struct row { const char* name; const char* file; std::function<void(const fs::path&)> damage; const char* reason; };
    // Returns a damage function that writes the given text over the file.
    auto write = [](std::string text) { return [text](const fs::path& p) { std::ofstream(p) << text; }; };
    const std::vector<row> rows = {
        {"cut", "settings.json", write(R"({"paginationLimit": "10)"), "is not a JSON object"},
        {"empty", "hotkeys.json", write(""), "is not a JSON object"},
        {"invalid", "hotkeys.json", write("{ not json"), "is not a JSON object"},
        {"an array", "settings.json", write("[1, 2]"), "is not a JSON object"},
        {"a text", "hotkeys.json", write(R"("g")"), "is not a JSON object"},
        {"too deep", "settings.json", write(std::string(300, '[') + std::string(300, ']')), "nests deeper than 256 levels"},
        // Valid, but no settings file the program writes: 2 MB of one padded value.
        {"too large", "settings.json", write(R"({"paginationLimit": 10, "pad": ")" + std::string(2u << 20, 'x') + "\"}"),
         "more than the 1048576 a store file may have"},
        {"a directory", "hotkeys.json", [](const fs::path& p) { fs::create_directories(p / "inner"); }, "it is a directory"},
        {"a FIFO", "settings.json", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& r : rows) {
        // SCOPED_TRACE adds the row name to every failure inside this iteration.
        SCOPED_TRACE(r.name);
        // Each row gets a fresh folder, so the count of kept files at the end sees only this row's
        // copy.
        auto dir = shell_test::temp_dir("store-damaged");
        r.damage(dir / r.file);
        // The type is taken before the load because recovery moves the damaged entry away, and the
        // kept copy must have the same type afterwards.
        const auto before = fs::status(dir / r.file).type();
        // Only a regular file is read: a directory has no text, and opening a FIFO for reading
        // would block with no writer.
        const std::string old_text = before == fs::file_type::regular ? slurp(dir / r.file) : "";
        std::string rid;
        shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
            auto loaded = h.invoke("plugin:store|load", json{{"path", r.file}});
            // Recovery is not a failure: the load succeeds with an empty store.
            ASSERT_TRUE(loaded.ok) << loaded.text;
            rid = loaded.text;
            EXPECT_EQ(h.invoke_json("plugin:store|length", R"({"rid":)" + rid + "}").text, "0");
            ASSERT_EQ(h.events().size(), 1u);
            EXPECT_EQ(h.events()[0].event, "store://recovered");
            auto note = json::parse(h.events()[0].payload_json);
            EXPECT_EQ(note["path"], r.file);
            EXPECT_EQ(note["file"], (dir / r.file).string());
            // The "too deep" row writes 300 nested arrays, past the 256 limit; the "too large" row
            // pads one value with 2 << 20 = 2097152 characters, past 1048576 bytes.
            EXPECT_NE(note["reason"].get<std::string>().find(r.reason), std::string::npos) << note["reason"];
            // Kept beside, under a name that says what it is, exactly as it was.
            fs::path kept = note["keptAs"].get<std::string>();
            EXPECT_EQ(kept.parent_path(), dir);
            // The kept name must start with the store file name followed by ".corrupt-"; what
            // follows is not checked.
            EXPECT_TRUE(kept.filename().string().starts_with(std::string(r.file) + ".corrupt-")) << kept;
            EXPECT_EQ(fs::status(kept).type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(slurp(kept), old_text);
            }
            // Loading again is the same store, and tells nothing new.
            EXPECT_EQ(h.invoke("plugin:store|load", json{{"path", r.file}}).text, rid);
            // Setting and saving must now work, where the damaged entry would have made every save
            // fail.
            EXPECT_TRUE(h.invoke_json("plugin:store|set", R"({"rid":)" + rid + R"(,"key":"k","value":"v"})").ok);
            auto saved = h.invoke_json("plugin:store|save", R"({"rid":)" + rid + "}");
            EXPECT_TRUE(saved.ok) << saved.text;
            // Still one event: neither the second load nor the save reported another recovery.
            EXPECT_EQ(h.events().size(), 1u);
        });
        // The save replaced the damaged entry, also a directory or FIFO, with an ordinary file
        // holding only the new key.
        EXPECT_EQ(slurp(dir / r.file), "{\n  \"k\": \"v\"\n}");
        // Masking with perms::all keeps only the permission bits; the saved file must be readable
        // and writable by its owner alone, mode 0600.
        EXPECT_EQ((fs::status(dir / r.file).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
        // The next start reads the saved value and finds nothing to recover.
        shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
            auto again = h.invoke("plugin:store|load", json{{"path", r.file}});
            EXPECT_EQ(h.invoke_json("plugin:store|get", R"({"rid":)" + again.text + R"(,"key":"k"})").text, R"(["v",true])");
            EXPECT_TRUE(h.events().empty());
        });
        std::size_t kept_files = 0;
        // The comparison yields a bool that adds 0 or 1, so this counts the entries whose name
        // holds ".corrupt-".
        for (const auto& e : fs::directory_iterator(dir)) kept_files += e.path().filename().string().find(".corrupt-") != std::string::npos;
        // One kept copy only: the later save and restart made no further ones.
        EXPECT_EQ(kept_files, 1u);
        fs::remove_all(dir);
    }
}

TEST(StorePlugin, NamesAreJudgedOnTheirCanonicalFormAndNulIsRefused) {
    auto root = shell_test::temp_dir("store-links");
    auto data = root / "data", outside = root / "outside";
    fs::create_directories(data);
    fs::create_directories(outside);
    std::ofstream(outside / "secret.json") << R"({"secret":1})";
    std::ofstream(data / "settings.json") << R"({"a":1})";
    // escape links a folder outside, secret.json a file outside, dangling.json an outside file
    // that does not exist, and alias.json a file inside.
    fs::create_symlink(outside, data / "escape");
    fs::create_symlink(outside / "secret.json", data / "secret.json");
    fs::create_symlink(outside / "absent.json", data / "dangling.json");
    fs::create_symlink(data / "settings.json", data / "alias.json");
    // Each row is a name handed to load and the exact error it must answer.
    struct row { std::string name, error; };
    const row rows[] = {
        {std::string("settings.json\0.txt", 18), "invalid store path: the name holds a NUL byte"},
        {std::string("\0", 1), "invalid store path: the name holds a NUL byte"},
        {"escape/new.json", "forbidden path: " + (data / "escape" / "new.json").string()},
        {"escape/secret.json", "forbidden path: " + (data / "escape" / "secret.json").string()},
        {"secret.json", "forbidden path: " + (data / "secret.json").string()},
    };
    // The data folder is data, so every link above lives inside the store's folder while its
    // target may not.
    shell_test::run_app({data, root / "res"}, [&](shell::headless_backend& h) {
        for (const auto& r : rows) {
            auto out = h.invoke("plugin:store|load", json{{"path", r.name}});
            // Errors come back as JSON-encoded strings, hence the dump of the expected text; the
            // first name is built with an explicit length of 18 so its embedded NUL is kept: 13
            // characters, the NUL, then ".txt".
            EXPECT_EQ(out.text, json(r.error).dump()) << r.name;
            // get_store must refuse the same names rather than answer an existing store for them.
            EXPECT_FALSE(h.invoke("plugin:store|get_store", json{{"path", r.name}}).ok) << r.name;
        }
        // A link that stays inside is the file it names; a dangling one is replaced, not followed.
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"settings.json"})").text;
        // Loading through the inside link answers the same id as loading the file itself, because
        // both resolve to one file.
        EXPECT_EQ(h.invoke_json("plugin:store|load", R"({"path":"alias.json"})").text, rid);
        auto dangling = h.invoke_json("plugin:store|load", R"({"path":"dangling.json"})");
        EXPECT_TRUE(dangling.ok) << dangling.text;
        // A link planted after the load is refused at the save and at the reload.
        auto late = h.invoke_json("plugin:store|load", R"({"path":"late.json"})").text;
        fs::remove(data / "late.json");
        fs::create_symlink(outside / "secret.json", data / "late.json");
        // set only changes the store in memory, so it still succeeds; the path is judged again
        // when the file is touched.
        EXPECT_TRUE(h.invoke_json("plugin:store|set", R"({"rid":)" + late + R"(,"key":"x","value":2})").ok);
        auto saved = h.invoke_json("plugin:store|save", R"({"rid":)" + late + "}");
        EXPECT_EQ(saved.text, json("forbidden path: " + (data / "late.json").string()).dump());
        auto reloaded = h.invoke_json("plugin:store|reload", R"({"rid":)" + late + "}");
        // reload is refused with the same forbidden path text as the save.
        EXPECT_EQ(reloaded.text, saved.text);
    });
    // Nothing outside was written or created, and the NUL name never reached the file system as
    // "settings.json.txt".
    EXPECT_EQ(slurp(outside / "secret.json"), R"({"secret":1})");
    EXPECT_FALSE(fs::exists(outside / "new.json"));
    EXPECT_FALSE(fs::exists(outside / "absent.json"));
    EXPECT_FALSE(fs::exists(data / "settings.json.txt"));
    // The dangling link was replaced by a new file holding an empty object.
    EXPECT_EQ(slurp(data / "dangling.json"), "{}");
    fs::remove_all(root);
}

TEST(StorePlugin, RemovesOnlyStaleTemporariesOfKilledWritesAtStart) {
    auto dir = shell_test::temp_dir("store-tmp");
    // A child that exits at once and is reaped leaves a process id that no longer names a running
    // child, standing for a writer killed before it renamed its temporary.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    // A temporary is the file name plus ".tmp-" and the writer's process id, e.g.
    // "settings.json.tmp-1234".
    auto tmp = [](const std::string& name, pid_t pid) { return name + ".tmp-" + std::to_string(pid); };
    fs::create_directories(dir / "sub");
    // The dead process's temporaries, at the top and in a subfolder, must be removed.
    const std::string stale[] = {tmp("settings.json", dead), "sub/" + tmp("hotkeys.json", dead)};
    // These must stay: temporaries of this live process and of process 1, suffixes that are no
    // number or empty, the real store file, and a link with a dead-process name.
    const std::string kept[] = {tmp("settings.json", getpid()), tmp("hotkeys.json", 1), "notes.tmp-abc", "notes.tmp-",
                                "settings.json", tmp("sub/link", dead)};
    for (const auto& f : stale) std::ofstream(dir / f) << "{";
    for (const auto& f : kept) {
        // The link points at settings.json, showing that a matching link is left alone rather than
        // removed.
        if (f.starts_with("sub/link")) fs::create_symlink(dir / "settings.json", dir / f);
        else std::ofstream(dir / f) << "{";
    }
    // The script does nothing: the sweep happens while the app starts.
    shell_test::run_app({dir, dir}, [](shell::headless_backend&) {});
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(dir / f)) << f;
    // symlink_status lets the link count as present on its own, apart from its target.
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / f)) || fs::exists(dir / f)) << f;
    fs::remove_all(dir);
}

TEST(ShellPlugins, AppEventAndProcessCalls) {
    auto dir = shell_test::temp_dir("plugins");
    int code = shell_test::run_app({dir, dir}, [&](shell::headless_backend& h) {
        // Each answer is JSON text, so string results keep their quotes.
        EXPECT_EQ(h.invoke_json("plugin:app|version", "{}").text, R"("0.2.22")");
        EXPECT_EQ(h.invoke_json("plugin:app|name", "{}").text, R"("quendal")");
        EXPECT_EQ(h.invoke_json("plugin:app|identifier", "{}").text, R"("de.tarnwald.kelvo.quendal")");
        EXPECT_TRUE(h.invoke_json("plugin:app|shell_version", "{}").ok);
        // The payload's escaped quotes must reach the emitted event unchanged.
        EXPECT_TRUE(h.invoke_json("plugin:event|emit", R"({"event":"ping","payload":{"a":"\"q\""}})").ok);
        ASSERT_EQ(h.events().size(), 1u);
        EXPECT_EQ(h.events()[0].event, "ping");
        EXPECT_EQ(h.events()[0].payload_json, R"({"a":"\"q\""})");
        // appData resolves to the data folder given to run_app, with the path appended.
        auto dir_answer = h.invoke_json("plugin:path|resolve_directory", R"({"directory":"appData","path":"x.json"})");
        EXPECT_EQ(dir_answer.text, json((dir / "x.json").string()).dump());
        EXPECT_EQ(h.invoke_json("plugin:path|resolve_directory", R"({"directory":"home"})").text,
                  json(shell::home_dir().string()).dump());
        // The shell's open command refuses a file URL with a message naming it.
        auto opened = h.invoke_json("plugin:shell|open", R"({"path":"file:///etc/passwd"})");
        EXPECT_EQ(opened.text, R"("not allowed to open file:///etc/passwd")");
        // exit ends the loop; its code becomes run_app's return value, checked below.
        h.invoke_json("plugin:process|exit", R"({"code":3})");
    });
    EXPECT_EQ(code, 3);
    fs::remove_all(dir);
}

TEST(OpenUrl, OnlyWebAndMailAddresses) {
    struct row { std::string_view url; bool ok; };
    // Accepted are http and https with a host and mailto with an address, in any letter case of
    // the scheme; refused are other schemes, a missing host, a space, a leading dash, an empty
    // mailto, a line break and the empty string.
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
