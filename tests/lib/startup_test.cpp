/*
 * Tests application start-up through the fixture's app_env, which runs a headless backend with a
 * script and hands back the exit code, the emitted events and the exit calls. Each test either
 * ships a resource database or leaves it out. It then checks that the setup hook only stores a
 * connection or an error text in AppState, and that each "db_err" request sends an "initDone" or
 * "initErr" event carrying that outcome. Other tests cover a replaced user database, a data folder
 * whose name is not UTF-8, and reset against a normal, locked or absent user database. The last
 * ones check the thread that builds the context and exit code 101 when the shell cannot start.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <nlohmann/json.hpp>

#include "context/context.hpp"
#include "shell/app_core.hpp"
#include "lib/app.hpp"
#include "state/app_state.hpp"
#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

using fixture::answer;
using fs_path = std::filesystem::path;
using shell::headless_backend;

// Writes a resource database at env.shipped_db() holding one law with id 1, so start-up finds its
// default database and law_from_id can answer id 1.
void ship(const fixture::app_env& env) {
    fixture::resource_db db(env.shipped_db());
    db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
}

// at() throws when the payload has no "message" field, so a missing field fails the test instead
// of comparing as an empty text.
std::string message_of(const headless_backend::emitted& e) {
    return nlohmann::json::parse(e.payload_json).at("message").get<std::string>();
}

// The page learns of success only by asking: each db_err call answers the JSON empty string and
// adds one initDone event, so two calls leave two events after the run.
TEST(Startup, SuccessStoresTheConnectionAndEachRequestAnnouncesIt) {
    fixture::app_env env;
    ship(env);
    bool connected = false;
    auto r = env.run([&](headless_backend& h) {
        connected = h.core()->state<app_lib::state::AppState>().has_connection();
        // The hook announces nothing: the page hears "initDone" once for each db_err it asks.
        EXPECT_TRUE(h.events().empty());
        // This first call is what produces the event; after it exactly one initDone with an empty
        // message is recorded.
        EXPECT_EQ(answer(h, "db_err", "null"), R"("")");
        ASSERT_EQ(h.events().size(), 1u);
        EXPECT_EQ(h.events()[0].event, "initDone");
        EXPECT_EQ(h.events()[0].payload_json, R"({"message":""})");
        // A different argument body gives the same answer, so db_err ignores its argument; this
        // call adds the second event checked after the run.
        EXPECT_EQ(answer(h, "db_err", "{}"), R"("")");
        EXPECT_EQ(answer(h, "law_from_id", R"({"id":1})"),
                  R"({"id":1,"title":"Erstes Gesetz","abbr":"EG","published":"BGBl. I S. 1","footnote":""})");
    });
    EXPECT_TRUE(connected);
    EXPECT_EQ(r.code, 0);
    // The run's events keep both db_err announcements in order: index 0 from the first call, index
    // 1 from the second.
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].event, "initDone");
    EXPECT_EQ(r.events[1].payload_json, R"({"message":""})");
}

TEST(Startup, FailureStoresTheTextAndEachRequestAnnouncesIt) {
    // The error text must survive one round of JSON escaping and decode back to the raw quote and
    // backslash.
    fixture::app_env env("quote\"and\\back");  // the error text names a path with both
    std::string stored;
    auto r = env.run([&](headless_backend& h) {
        EXPECT_FALSE(h.core()->state<app_lib::state::AppState>().has_connection());
        // The failure is an answer, not a rejection: both calls resolve with the same stored text
        // whatever their argument.
        auto first = h.invoke_json("db_err", "{}");
        auto second = h.invoke_json("db_err", "[1]");
        EXPECT_TRUE(first.ok);
        EXPECT_EQ(first.text, second.text);
        stored = nlohmann::json::parse(first.text).get<std::string>();
        // The shared argument carries every field any of these commands reads, so a rejection
        // comes from the missing connection rather than from a missing field.
        for (const char* cmd : {"law_all", "law_bookmarks", "history_latest", "subdivisions_from_law_id"}) {
            auto o = h.invoke_json(cmd, R"({"page":0,"limit":5,"lawId":1})");
            EXPECT_FALSE(o.ok) << cmd;
        }
        // The info commands still answer without a connection, reporting -1 versions and no
        // tables.
        EXPECT_EQ(answer(h, "prod_info", "{}"), R"({"user_version":-1,"schema_version":-1,"tables":[]})");
        EXPECT_EQ(answer(h, "resource_info", "{}"), R"({"user_version":-1,"schema_version":-1,"tables":[]})");
    });
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.events.size(), 2u);
    for (const auto& e : r.events) EXPECT_EQ(e.event, "initErr");
    EXPECT_EQ(message_of(r.events[0]), stored);
    EXPECT_EQ(message_of(r.events[1]), stored);
    // The expected text wraps the resource path in double quotes inside single quotes, with the
    // folder's quote and backslash each preceded by a backslash.
    const std::string base = env.app_data().parent_path().parent_path().string();
    EXPECT_EQ(stored,
              "default_db_path '\"" + base + "/quote\\\"and\\\\back/program/resources/default.sqlite\"' does not exist! "
              "The program's files are incomplete: install Quendal again.");
    // In the raw payload those escapes are escaped again by JSON, so the quote is preceded by
    // three backslashes and the backslash pair becomes four.
    EXPECT_NE(r.events[0].payload_json.find(R"(quote\\\"and\\\\back)"), std::string::npos) << r.events[0].payload_json;
}

// Nobody sees the progress lines: the page hears it with the outcome, where the frame shows it.
TEST(Startup, AReplacedUserDatabaseIsToldWithTheOutcomeOfThatStartOnly) {
    fixture::app_env env;
    ship(env);
    std::filesystem::create_directories(env.app_data());
    {
        fixture::database user(env.user_db());
        // Two History rows, one Bookmark row and this user_version lead start-up to move the file
        // aside; the 2 and 1 are the counts the replaced report must quote.
        user.exec(
            "CREATE TABLE History (timestamp INTEGER NOT NULL, name TEXT NOT NULL, label TEXT, path TEXT NOT NULL, query TEXT);"
            "CREATE TABLE Bookmark (timestamp INTEGER NOT NULL, law INTEGER NOT NULL UNIQUE, is_set INTEGER NOT NULL);"
            "INSERT INTO History VALUES (1, 'n', 'l', '/', ''), (2, 'n', 'l', '/', '');"
            "INSERT INTO Bookmark VALUES (1, 1, 1);"
            "PRAGMA user_version = 4320;");
    }
    // Each of the two db_err calls repeats the same replacement report, as the loop below checks.
    auto first = env.run([](headless_backend& h) {
        (void)h.invoke_json("db_err", "{}");
        (void)h.invoke_json("db_err", "{}");
    });
    ASSERT_EQ(first.events.size(), 2u);
    for (const auto& e : first.events) {
        EXPECT_EQ(e.event, "initDone");
        const auto replaced = nlohmann::json::parse(e.payload_json).at("replaced");
        const std::string kept = replaced.at("kept_as").get<std::string>();
        // The old file is kept beside the new one under the user database's name plus ".corrupt-"
        // and a suffix.
        EXPECT_TRUE(kept.starts_with(env.user_db().string() + ".corrupt-")) << kept;
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(replaced.at("bookmarks"), 1);
        EXPECT_EQ(replaced.at("visits"), 2);
    }
    // The second start finds the new database acceptable, so its one event has only the empty
    // message and no "replaced" key.
    auto second = env.run([](headless_backend& h) { (void)h.invoke_json("db_err", "{}"); });
    ASSERT_EQ(second.events.size(), 1u);
    EXPECT_EQ(second.events[0].payload_json, R"({"message":""})");
}

// Linux names are bytes: the start works, and a text naming the folder reaches the page as
// Unicode, its bad byte replaced.
TEST(Startup, ADataFolderWhoseNameIsNotUtf8) {
    // Both the success and the failure path face the undecodable folder name.
    for (bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "success" : "failure");
        fixture::app_env env("daten-\xfc");
        if (shipped) ship(env);
        std::string said;
        auto r = env.run([&](headless_backend& h) {
            auto o = h.invoke_json("db_err", "{}");
            EXPECT_TRUE(o.ok);
            // Parsing throws on invalid UTF-8, so getting past this line shows the answer was
            // converted before it was sent.
            said = nlohmann::json::parse(o.text).get<std::string>();  // the parser refuses bad UTF-8
            if (shipped) {
                EXPECT_EQ(answer(h, "law_from_id", R"({"id":1})").substr(0, 7), R"({"id":1)");
            }
        });
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(message_of(r.events[0]), said);
        if (shipped) {
            EXPECT_EQ(said, "");
        } else {
            // In the failure text the bad byte appears as the replacement character, followed by
            // the resource path under the folder.
            EXPECT_NE(said.find("daten-\xEF\xBF\xBD/program/resources/default.sqlite"), std::string::npos) << said;
        }
    }
}

// Looks at the state at each emit and once the hook has returned.
class probe_backend final : public shell::backend {
public:
    // Records what happened and whether AppState held a connection and an init error at that
    // moment.
    struct seen {
        std::string event;
        bool connection_stored;
        bool error_stored;
    };
    probe_backend(fs_path data, fs_path resource) : m_data(std::move(data)), m_resource(std::move(resource)) {}
    // m_core must be set before setup, because note reads the state through it.
    int run(shell::app_core& core) override {
        m_core = &core;
        core.run_setup();
        note("(hook returned)");
        return 0;
    }
    // Every emit becomes a record, so the single record expected by the test shows setup emitted
    // nothing.
    void emit_to_all(std::string_view event, std::string_view) override { note(event); }
    void note(std::string_view what) {
        auto& state = m_core->state<app_lib::state::AppState>();
        // with_init_error passes the stored optional to the callback, and its result becomes
        // whether an error text is stored.
        bool error = state.with_init_error([](const std::optional<std::string>& e) { return e.has_value(); });
        m_seen->push_back({std::string(what), state.has_connection(), error});
    }
    void exit(int) override {}
    // The resolver gets m_data for its first four paths and m_resource for the last.
    [[nodiscard]] shell::path_resolver paths(const std::string&) const override {
        return {m_data, m_data, m_data, m_data, m_resource};
    }
    // Not owned; the test points it at its own vector before running, since note writes through it
    // unchecked.
    std::vector<seen>* m_seen = nullptr;

private:
    fs_path m_data, m_resource;
    shell::app_core* m_core = nullptr;
};

// For each outcome, exactly one of connection or error is stored when the hook returns, and
// nothing was emitted.
TEST(Startup, TheHookStoresTheOutcomeAndAnnouncesNothing) {
    for (bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "success" : "failure");
        fixture::app_env env;
        if (shipped) ship(env);
        std::vector<probe_backend::seen> seen;
        auto be = std::make_unique<probe_backend>(env.app_data(), env.resource_dir());
        be->m_seen = &seen;
        // Keeps run_with's printed output out of the test log; the captured text is thrown away.
        testing::internal::CaptureStdout();
        EXPECT_EQ(app_lib::run_with(std::move(be)), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, "(hook returned)");
        EXPECT_EQ(seen[0].connection_stored, shipped);
        EXPECT_EQ(seen[0].error_stored, !shipped);
    }
}

// Reset answers true and asks for exit(0) once, yet the running loop keeps its connection. The
// next start accepts the reset file and begins with empty history and bookmarks.
TEST(Startup, ResetEndsTheLoopAndTheNextStartBeginsAfresh) {
    fixture::app_env env;
    ship(env);
    auto first = env.run([](headless_backend& h) {
        EXPECT_TRUE(h.invoke_json("history_push", R"({"name":"n","label":"l","path":"/","query":""})").ok);
        EXPECT_TRUE(h.invoke_json("set_bookmark_for_law_id", R"({"lawId":1,"bookmark":true})").ok);
        EXPECT_EQ(answer(h, "reset", "\"ignored\""), "true");
        // The main connection stays usable until the loop ends.
        EXPECT_NE(answer(h, "history_latest", R"({"limit":5})"), "[]");
    });
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.exits, std::vector<int>{0});
    {
        fixture::database user(env.user_db());
        // Reset leaves the user database with user_version 0, which the second run then starts
        // from.
        EXPECT_EQ(user.scalar("PRAGMA user_version"), "0");
    }
    auto second = env.run([](headless_backend& h) {
        EXPECT_EQ(answer(h, "db_err", "{}"), R"("")");
        EXPECT_EQ(answer(h, "history_latest", R"({"limit":5})"), "[]");
        EXPECT_EQ(answer(h, "law_bookmarks", "{}"), "[]");
    });
    EXPECT_EQ(second.events.at(0).event, "initDone");
}

// Another connection's exclusive lock makes reset fail with the engine's reason; no exit is
// requested and the user_version stays at 4321, not the 0 a reset leaves.
TEST(Startup, ResetAgainstALockedDatabaseFailsAndKeepsTheProgramRunning) {
    fixture::app_env env;
    ship(env);
    auto r = env.run([&](headless_backend& h) {
        fixture::database other(env.user_db());
        other.exec("BEGIN EXCLUSIVE");  // held past the busy timeout of reset's own connection
        auto out = h.invoke_json("reset", "{}");
        EXPECT_FALSE(out.ok);
        // The file, the engine's reason, that nothing changed, and the one step to take.
        EXPECT_EQ(out.text, "\"Cannot reset " + (env.user_db()).string() +
                                ": database is locked. Nothing was changed. Another program is using the file: close it, "
                                "then reset again.\"");
        // Releasing the lock lets the main connection read again, showing the failed reset left it
        // working.
        other.exec("ROLLBACK");
        EXPECT_EQ(answer(h, "history_latest", "{\"limit\":5}"), "[]");
    });
    EXPECT_TRUE(r.exits.empty());
    fixture::database user(env.user_db());
    EXPECT_EQ(user.scalar("PRAGMA user_version"), "4321");
}

// Without a shipped resource database start-up fails before opening the user database; reset still
// answers true, exits with 0 and creates a user database with user_version 0.
TEST(Startup, ResetWithoutAUserDatabaseLeavesAnUnmarkedOne) {
    fixture::app_env env;  // nothing shipped: start-up fails before the user database
    auto r = env.run([](headless_backend& h) { EXPECT_EQ(answer(h, "reset", "{}"), "true"); });
    EXPECT_EQ(r.exits, std::vector<int>{0});
    fixture::database user(env.user_db());
    EXPECT_EQ(user.scalar("PRAGMA user_version"), "0");
}

TEST(Startup, BuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
    fixture::app_env env;
    std::string name;
    std::size_t stack = 0;
    bool on_main = true;
    const pthread_t main_thread = pthread_self();
    // run_with calls this in place of the context builder; it records the calling thread's name,
    // stack size and whether it is the main thread before building the real context.
    auto make = [&] {
        // pthread_getname_np needs a buffer of at least 16 bytes; 32 leaves room.
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
        pthread_attr_t attr;
        // pthread_getattr_np fills attr for the running thread, which must be destroyed after
        // reading the stack size.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        on_main = pthread_equal(pthread_self(), main_thread) != 0;
        return context::build_application_context();
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(app_lib::run_with(std::make_unique<headless_backend>(
                                    headless_backend::options{env.app_data(), env.resource_dir()}),
                                make),
              0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(on_main);
    EXPECT_EQ(name, "gen-app-context");
    // 8 << 20 is 8,388,608 bytes, 8 MiB; the check allows a larger reported size.
    EXPECT_GE(stack, std::size_t{8} << 20);
}

// A builder that throws and a context with no window both make run_with return 101; the two
// messages are looked for in the stderr of both runs together.
TEST(Startup, StopsWithCode101WhenTheShellCannotStart) {
    fixture::app_env env;
    auto backend = [&] {
        return std::make_unique<headless_backend>(headless_backend::options{env.app_data(), env.resource_dir()});
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_lib::run_with(backend(), []() -> shell::context { throw std::runtime_error("broken"); }), 101);
    EXPECT_EQ(app_lib::run_with(backend(), [] { return shell::context{}; }), 101);  // no window
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("failed during creation: broken"), std::string::npos) << err;
    EXPECT_NE(err.find("error while running the application"), std::string::npos) << err;
}

}  // namespace
