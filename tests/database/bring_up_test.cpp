#include "database/bring_up.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using app_lib::database::bring_up_databases;

shell::path_resolver paths_of(const fixture::app_env& env) {
    return {env.app_data(), env.app_data(), env.app_data(), env.app_data(), env.resource_dir()};
}

struct bring_up_result {
    bool ok;
    std::string text;  // error text, or "" on success
    std::string out;   // standard output
};

bring_up_result bring_up(const fixture::app_env& env, app_lib::database::connection* keep = nullptr) {
    testing::internal::CaptureStdout();
    auto r = bring_up_databases(paths_of(env));
    std::string out = testing::internal::GetCapturedStdout();
    if (r && keep) *keep = std::move(r).value();
    return {r.ok(), r.ok() ? "" : r.err(), out};
}

void ship(const fixture::app_env& env) {
    fixture::resource_db db(env.shipped_db());
    db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
}

TEST(BringUp, FirstStartCreatesMarksAndMigratesTheUserDatabase) {
    fixture::app_env env;
    ship(env);
    auto r = bring_up(env);
    ASSERT_TRUE(r.ok) << r.text;
    const std::string quoted_path = "\"" + env.user_db().string() + "\"";
    EXPECT_EQ(r.out,
              "Database file does not exist. Creating a new one at " + quoted_path +
                  "\n"
                  "Current version: -1\nTarget version: 4\nMigrating database version -1 to 4\n"
                  "migrating up\nmigrating up\nmigrating up\nmigrating up\nmigrating up\n"
                  "Databases connected\nSuccessfully created combined law view\nSuccessfully initialized database\n");
    fixture::database user(env.user_db());
    EXPECT_EQ(user.scalar("PRAGMA user_version"), "4321");
    EXPECT_EQ(user.scalar("SELECT group_concat(version || '|' || changes) FROM DatabaseVersion"),
              "4|Migrations from starting version -1");
    EXPECT_TRUE(fs::exists(env.app_data() / "default.sqlite"));
}

TEST(BringUp, KeepsAMarkedDatabaseAndRecreatesAnUnmarkedOne) {
    fixture::app_env env;
    ship(env);
    ASSERT_TRUE(bring_up(env).ok);
    {
        fixture::database user(env.user_db());
        user.exec("INSERT INTO History VALUES (1, 'n', 'l', '/p', '')");
    }
    auto again = bring_up(env);
    ASSERT_TRUE(again.ok) << again.text;
    EXPECT_EQ(again.out.find("Creating a new one"), std::string::npos);
    EXPECT_NE(again.out.find("Migrating database version 4 to 4\nDatabases connected"), std::string::npos);
    {
        fixture::database user(env.user_db());
        EXPECT_EQ(user.scalar("SELECT count(*) FROM History"), "1");
        EXPECT_EQ(user.scalar("SELECT count(*) FROM DatabaseVersion"), "2");
        user.exec("PRAGMA user_version = 0");  // what reset leaves
    }
    auto after_reset = bring_up(env);
    ASSERT_TRUE(after_reset.ok) << after_reset.text;
    EXPECT_NE(after_reset.out.find("Creating a new one"), std::string::npos);
    fixture::database user(env.user_db());
    EXPECT_EQ(user.scalar("SELECT count(*) FROM History"), "0");
    EXPECT_EQ(user.scalar("SELECT count(*) FROM DatabaseVersion"), "1");
}

TEST(BringUp, RenewsTheCopyAtEveryStart) {
    fixture::app_env env;
    ship(env);
    ASSERT_TRUE(bring_up(env).ok);
    {
        fixture::resource_db shipped(env.shipped_db().string() + ".new");
        shipped.law(2, std::string("Zweites"), std::string("ZG"));
    }
    fs::rename(env.shipped_db().string() + ".new", env.shipped_db());
    app_lib::database::connection c;
    ASSERT_TRUE(bring_up(env, &c).ok);
    auto st = c.prepare("SELECT group_concat(id) FROM resource_db.Law");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "2");
}

TEST(BringUp, FailsWithTheStepsText) {
    struct row {
        const char* name;
        std::function<void(const fixture::app_env&)> arrange;
        std::function<std::string(const fixture::app_env&)> expected;  // whole text, or its start
        bool prefix_only;
    };
    const row rows[] = {
        {"missing resource file", [](const fixture::app_env&) {},
         [](const fixture::app_env& e) { return "default_db_path '\"" + e.shipped_db().string() + "\"' does not exist!"; },
         false},
        {"old copy cannot be removed",
         [](const fixture::app_env& e) {
             ship(e);
             fs::create_directories(e.app_data() / "default.sqlite" / "busy");
         },
         [](const fixture::app_env&) { return std::string("Failed to remove existing file: "); }, true},
        {"user schema version without the view's table",
         [](const fixture::app_env& e) {
             fixture::resource_db db(e.shipped_db(), 2);
             db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
         },
         [](const fixture::app_env&) {
             return std::string("Failed to create combined law view: no such table: CopiedLaw");
         },
         false},
        {"no user row in DatabaseDependency",
         [](const fixture::app_env& e) { fixture::resource_db db(e.shipped_db(), std::nullopt); db.exec("INSERT INTO DatabaseDependency VALUES ('x','other','',1)"); },
         [](const fixture::app_env&) { return std::string("Failed to migrate database: "); }, true},
        {"shipped file is not a database",
         [](const fixture::app_env& e) { std::ofstream(e.shipped_db()) << std::string(4096, 'y'); },
         [](const fixture::app_env&) { return std::string("Failed to migrate database: "); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fixture::app_env env;
        r.arrange(env);
        auto out = bring_up(env);
        ASSERT_FALSE(out.ok);
        std::string want = r.expected(env);
        if (r.prefix_only) {
            EXPECT_EQ(out.text.substr(0, want.size()), want) << out.text;
        } else {
            EXPECT_EQ(out.text, want);
        }
    }
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> kept_files(const fixture::app_env& env) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(env.app_data())) {
        if (e.path().filename().string().starts_with("quendal.sqlite.corrupt-")) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BringUp, AUserFileThatIsNotADatabaseIsKeptAsideAndReplaced) {
    fixture::app_env env;
    ship(env);
    fs::create_directories(env.app_data());
    const std::string first(4096, 'x'), second(4096, 'y');
    std::ofstream(env.user_db(), std::ios::binary) << first;

    auto r = bring_up(env);
    ASSERT_TRUE(r.ok) << r.text;
    auto kept = kept_files(env);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(contents(kept[0]), first);
    EXPECT_EQ(r.out.substr(0, r.out.find("Current version")),
              "The user database cannot be read (file is not a database). Kept it as \"" + kept[0].string() +
                  "\"\nDatabase file does not exist. Creating a new one at \"" + env.user_db().string() + "\"\n");
    {
        fixture::database user(env.user_db());
        EXPECT_EQ(user.scalar("PRAGMA user_version"), "4321");
        EXPECT_EQ(user.scalar("SELECT count(*) FROM DatabaseVersion"), "1");
    }

    // A second broken file, in the same second or not, never replaces the first one kept.
    std::ofstream(env.user_db(), std::ios::binary | std::ios::trunc) << second;
    ASSERT_TRUE(bring_up(env).ok);
    kept = kept_files(env);
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> kept_contents;
    for (const auto& k : kept) kept_contents.push_back(contents(k));
    EXPECT_NE(std::find(kept_contents.begin(), kept_contents.end(), first), kept_contents.end());
    EXPECT_NE(std::find(kept_contents.begin(), kept_contents.end(), second), kept_contents.end());
}

TEST(BringUp, MissingResourceTouchesNothingAndOldCopyStopsBeforeTheUserDatabase) {
    fixture::app_env env;
    EXPECT_FALSE(bring_up(env).ok);
    EXPECT_FALSE(fs::exists(env.user_db()));
    EXPECT_FALSE(fs::exists(env.app_data() / "default.sqlite"));

    ship(env);
    fs::create_directories(env.app_data() / "default.sqlite" / "busy");
    EXPECT_FALSE(bring_up(env).ok);
    EXPECT_FALSE(fs::exists(env.user_db()));
}

TEST(BringUp, PathsWithQuotesAreBoundAndQuotedNotSpliced) {
    fixture::app_env env("da'ta \"x\" \\ ; DROP");
    auto missing = bring_up(env);
    ASSERT_FALSE(missing.ok);
    EXPECT_NE(missing.text.find("da'ta \\\"x\\\" \\\\ ; DROP"), std::string::npos) << missing.text;
    ship(env);
    auto r = bring_up(env);
    EXPECT_TRUE(r.ok) << r.text;
}

TEST(BringUp, CombinedViewPrefersResourceLawsAndMarksRemovedOnes) {
    fixture::app_env env;
    ship(env);
    ASSERT_TRUE(bring_up(env).ok);
    {
        fixture::database user(env.user_db());
        user.exec(
            "INSERT INTO CopiedLaw VALUES (1, 'Alt', 'EG', 'x', '', 0);"
            "INSERT INTO CopiedLaw VALUES (9, 'Entfallen', 'XG', 'x', '', 0);");
    }
    app_lib::database::connection c;
    ASSERT_TRUE(bring_up(env, &c).ok);
    auto st = c.prepare("SELECT group_concat(id || ':' || title || ':' || ifnull(note, 'NULL'), ',') FROM Law");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "1:Erstes Gesetz:NULL,9:Entfallen:removed");
}

}  // namespace
