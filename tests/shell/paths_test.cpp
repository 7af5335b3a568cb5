/*
 * Tests where the shell finds its resources and its per-user folders. resource_dir_for is given
 * program paths inside trees built under a temporary root. path_resolver::for_identifier runs
 * under changed HOME and XDG variables, which scoped_env restores after each row.
 * prepare_app_data_dir runs on folders in several prepared states: it must make missing ones
 * owner-only, leave the user's own folder as it is, and refuse the rest with a text that says what
 * to do.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "shell/paths.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ResourceDir, FollowsTheBuildTreeOrTheInstalledLayout) {
    const auto root = shell_test::temp_dir("resource-dir");
    struct row { const char* name; std::vector<const char*> dirs; const char* program; const char* expected; };
    // Per the rows, a program in a bin folder uses share/<program name> when that folder holds
    // resources and no resources folder sits beside the program. Otherwise the program's own
    // folder is used, whatever the program is named.
    const std::vector<row> rows = {
        {"build tree", {"build/resources"}, "build/quendal", "build"},
        {"installed", {"usr/bin", "usr/share/quendal/resources"}, "usr/bin/quendal", "usr/share/quendal"},
        // A copy with resources beside it wins over an installed tree around it.
        {"copy inside a prefix", {"opt/bin/resources", "opt/share/quendal/resources"}, "opt/bin/quendal", "opt/bin"},
        {"installed under another name", {"home/bin", "home/share/reader/resources"}, "home/bin/reader", "home/share/reader"},
        {"share without resources", {"bare/bin", "bare/share/quendal"}, "bare/bin/quendal", "bare/bin"},
        {"not in a bin folder", {"lib/x", "lib/share/quendal/resources"}, "lib/x/quendal", "lib/x"},
    };
    // All rows share one root, so folders from earlier rows stay; each row has its own top folder,
    // so they never meet.
    for (const auto& r : rows) {
        for (const auto* d : r.dirs) fs::create_directories(root / d);
        EXPECT_EQ(shell::resource_dir_for(root / r.program), root / r.expected) << r.name;
    }
    fs::remove_all(root);
}

// Sets or unsets environment variables for one scope.
class scoped_env {
public:
    // Saves each variable's old value, or its absence, before changing it; a null value unsets the
    // variable.
    scoped_env(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto [name, value] : vars) {
            const char* old = std::getenv(name);
            m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
    }
    // Puts each variable back as saved and unsets those that did not exist.
    ~scoped_env() {
        for (auto& [name, value] : m_old) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

// Takes the home folder from the account database for the effective user, so it does not depend on
// HOME.
std::string account_home() { return getpwuid(geteuid())->pw_dir; }

// Without HOME the data went to /tmp, where another account could make the folder first.
TEST(DataDir, ComesFromTheHomeOrTheAccountAndNeverFromARelativeXdgValue) {
    const std::string id = "de.tarnwald.kelvo.quendal";
    struct row { const char* name; const char* home; const char* xdg; std::string expected; };
    // HOME counts only when it is absolute, and so does XDG_DATA_HOME; otherwise the account's
    // home is used. Every row therefore ends in an absolute path.
    const row rows[] = {
        {"HOME unset", nullptr, nullptr, account_home() + "/.local/share/" + id},
        {"HOME empty", "", nullptr, account_home() + "/.local/share/" + id},
        {"HOME relative", "relative/home", nullptr, account_home() + "/.local/share/" + id},
        {"HOME set", "/srv/someone", nullptr, "/srv/someone/.local/share/" + id},
        {"XDG_DATA_HOME absolute", "/srv/someone", "/srv/data", "/srv/data/" + id},
        {"XDG_DATA_HOME relative", "/srv/someone", "data", "/srv/someone/.local/share/" + id},
        {"both unusable", nullptr, "./data", account_home() + "/.local/share/" + id},
    };
    for (const auto& r : rows) {
        // XDG_CONFIG_HOME is relative and XDG_CACHE_HOME unset in every row, so config and cache
        // must fall back to absolute places as well.
        scoped_env env{{"HOME", r.home}, {"XDG_DATA_HOME", r.xdg}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_CACHE_HOME", nullptr}};
        auto paths = shell::path_resolver::for_identifier(id);
        EXPECT_EQ(paths.app_data_dir(), r.expected) << r.name;
        EXPECT_TRUE(paths.app_data_error().empty()) << r.name;
        // All four folders must be absolute and outside /tmp, not just the data folder.
        for (const auto* dir : {&paths.app_data_dir(), &paths.app_config_dir(), &paths.app_cache_dir(), &paths.app_log_dir()}) {
            EXPECT_TRUE(dir->is_absolute()) << r.name << " " << *dir;
            EXPECT_FALSE(dir->string().starts_with("/tmp/")) << r.name << " " << *dir;
        }
    }
}

TEST(DataDir, IsMadeForTheOwnerAloneAndAnotherUsersFolderIsRefused) {
    const auto root = shell_test::temp_dir("data-dir");
    // The nobody account serves as the other owner.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct row {
        const char* name;
        std::function<void(const fs::path&)> before;
        const char* refusal;  // empty: accepted
    };
    const std::vector<row> rows = {
        {"missing, with missing parents", [](const fs::path&) {}, ""},
        // Its owner's choice stays (the folder may be a shared one such as /tmp, whose sticky bit matters).
        {"own folder, open to all", [](const fs::path& d) { fs::create_directories(d); fs::permissions(d, fs::perms::all | fs::perms::sticky_bit); }, ""},
        {"another user's folder",
         [&](const fs::path& d) {
             fs::create_directories(d);
             ASSERT_EQ(chown(d.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         },
         "belongs to another user (uid "},
        {"a file in its place", [](const fs::path& d) { fs::create_directories(d.parent_path()); std::ofstream(d) << "x"; }, "is not a folder"},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own numbered folder with share/<id> below it, so in row 1 the parents
        // are missing too.
        const fs::path dir = root / std::to_string(++n) / "share" / "de.tarnwald.kelvo.quendal";
        r.before(dir);
        auto ready = shell::prepare_app_data_dir(dir);
        // An empty refusal means the row must be accepted.
        if (std::string(r.refusal).empty()) {
            ASSERT_TRUE(ready) << ready.err();
            if (n == 1) {  // made for the user alone, the missing base folders too
                // owner_all is 0700, required both for the made folder and for its share parent.
                EXPECT_EQ(fs::status(dir).permissions() & fs::perms::mask, fs::perms::owner_all);
                EXPECT_EQ(fs::status(dir.parent_path()).permissions() & fs::perms::mask, fs::perms::owner_all);
            } else {
                // all | sticky_bit is 01777: the user's own folder keeps the mode that was set.
                EXPECT_EQ(fs::status(dir).permissions() & fs::perms::mask, fs::perms::all | fs::perms::sticky_bit);
            }
            continue;
        }
        ASSERT_FALSE(ready);
        // The text names the folder, the cause and what to do.
        EXPECT_TRUE(ready.err().starts_with("the data folder " + dir.string() + " ")) << ready.err();
        // Besides naming the folder, the text has to contain the row's cause.
        EXPECT_NE(ready.err().find(r.refusal), std::string::npos) << ready.err();
        EXPECT_NE(ready.err().find("set XDG_DATA_HOME to a folder of your own, then start Quendal again"), std::string::npos);
    }
    fs::remove_all(root);
}

}  // namespace
