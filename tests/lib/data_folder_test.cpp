/*
 * Checks who may own the app data folder at start-up. Each test ships a one-law resource database,
 * runs the program headless in a fresh fixture::app_env and inspects the folder afterwards. A
 * folder given to "nobody" beforehand must leave no database connection, errors naming that uid
 * from both the init check and the settings store, a refused file write and an empty folder. A
 * folder the app makes itself must come out as mode 0700, with no group or other bits on any
 * entry.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "state/app_state.hpp"
#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::answer;

// Every start needs a shipped resource; law 1 with a title and an abbreviation is enough here.
void ship(const fixture::app_env& env) {
    fixture::resource_db db(env.shipped_db());
    db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
}

// Another account that made the folder first could read and replace the user's bookmarks.
TEST(DataFolder, OfAnotherUserIsRefusedAtStartAndNothingIsReadOrWrittenThere) {
    fixture::app_env env;
    ship(env);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::create_directories(env.app_data());
    // Giving the folder to another uid needs the right to chown; where that is missing, the
    // assertion stops the test.
    ASSERT_EQ(chown(env.app_data().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    std::string init_error, store_error;
    env.run([&](shell::headless_backend& h) {
        EXPECT_FALSE(h.core()->state<app_lib::state::AppState>().has_connection());
        init_error = nlohmann::json::parse(h.invoke_json("db_err", "{}").text).get<std::string>();
        store_error = answer(h, "plugin:store|load", R"({"path":"settings.json"})");
        EXPECT_EQ(answer(h, "plugin:fs|write_file", R"({"path":"x","baseDir":"appData","data":"x"})"),
                  "!" + nlohmann::json("forbidden path: x").dump());
    });
    const std::string why = "the data folder " + env.app_data().string() + " belongs to another user (uid " +
                            std::to_string(nobody->pw_uid) + ")";
    EXPECT_TRUE(init_error.starts_with("The app data directory should exist.: " + why)) << init_error;
    EXPECT_NE(init_error.find("Remove that folder if it is not yours"), std::string::npos) << init_error;
    EXPECT_NE(store_error.find(why), std::string::npos) << store_error;
    // Nothing was created in the foreign folder: neither a database nor a settings file.
    EXPECT_TRUE(fs::is_empty(env.app_data()));
}

// Root running with its own home is the owner of its folder like anyone else.
TEST(DataFolder, OfTheUserIsMadeForTheUserAloneAndTheFilesToo) {
    fixture::app_env env;
    ship(env);
    env.run([&](shell::headless_backend& h) {
        EXPECT_TRUE(h.core()->state<app_lib::state::AppState>().has_connection());
        auto rid = h.invoke_json("plugin:store|load", R"({"path":"settings.json"})").text;
        // Saving creates the settings file, so the loop below checks its mode as well.
        EXPECT_TRUE(h.invoke_json("plugin:store|save", R"({"rid":)" + rid + "}").ok);
    });
    EXPECT_EQ(fs::status(env.app_data()).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(env.app_data())) {
        EXPECT_EQ(e.status().permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << e.path();
    }
}

}  // namespace
