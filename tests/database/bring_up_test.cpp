/*
 * Exercises start-up bring-up of the shipped resource database and the user database inside
 * temporary folders made by fixture::app_env. Each test arranges files, calls bring_up_databases
 * with standard output captured, and checks the success flag, the error text, the progress lines
 * and what is left on disk. Table-driven tests damage a filled user database in many ways and
 * require that the damaged entry is moved aside as "<name>.corrupt-<stamp>", that readable
 * bookmarks and visits reach a new database, and that nothing outside the data folder changes.
 * Tests that switch accounts or mount file systems skip unless run as root.
 */
#include "database/bring_up.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "support/app_env.hpp"
#include "database/json_writer.hpp"
#include "database/queries.hpp"
#include "shell/support/restricted.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using app_lib::database::bring_up_databases;

// The first four locations of the resolver all point at the app data folder and the last at the
// resource folder, so the files these tests look for all lie in one folder.
shell::path_resolver paths_of(const fixture::app_env& env) {
    return {env.app_data(), env.app_data(), env.app_data(), env.app_data(), env.resource_dir()};
}

// One bring-up flattened into plain values, so assertions compare strings rather than the result
// type.
struct bring_up_result {
    bool ok;
    std::string text;  // error text, or "" on success
    std::string out;   // standard output
};

// Stdout is captured only around the call, so out holds just this start's progress lines; the
// connection moves into keep only when one is given and the start succeeded.
bring_up_result bring_up(const fixture::app_env& env, app_lib::database::connection* keep = nullptr) {
    testing::internal::CaptureStdout();
    auto r = bring_up_databases(paths_of(env));
    std::string out = testing::internal::GetCapturedStdout();
    if (r && keep) *keep = std::move(r).value();
    return {r.ok(), r.ok() ? "" : r.err(), out};
}

// The shipped resource database with a single law; bring-up fails without it, as
// MissingResourceTouchesNothing shows.
void ship(const fixture::app_env& env) {
    fixture::resource_db db(env.shipped_db());
    db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
}

// With no user file, migration runs from -1 to 4, which prints five "migrating up" lines, one for
// each step from -1 through 3.
TEST(BringUp, FirstStartCreatesMarksAndMigratesTheUserDatabase) {
    fixture::app_env env;
    ship(env);
    auto r = bring_up(env);
    ASSERT_TRUE(r.ok) << r.text;
    // Paths in progress lines are wrapped in double quotes.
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
    // default.sqlite is the copy of the shipped resource database in the data folder.
    EXPECT_TRUE(fs::exists(env.app_data() / "default.sqlite"));
}

// A marked file survives a second start with its rows and gains a second DatabaseVersion row from
// the 4-to-4 run; once its mark is 0, the next start creates it anew and the inserted row is gone.
TEST(BringUp, KeepsAMarkedDatabaseAndRecreatesAnUnmarkedOne) {
    fixture::app_env env;
    ship(env);
    ASSERT_TRUE(bring_up(env).ok);
    {
        fixture::database user(env.user_db());
        // Five values fill History's columns in order; this row must survive the next start.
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

// The second start must see only law 2 through the attached resource_db schema, so the copy made
// at the first start is not reused.
TEST(BringUp, RenewsTheCopyAtEveryStart) {
    fixture::app_env env;
    ship(env);
    ASSERT_TRUE(bring_up(env).ok);
    {
        fixture::resource_db shipped(env.shipped_db().string() + ".new");
        shipped.law(2, std::string("Zweites"), std::string("ZG"));
    }
    // The rename replaces the shipped file as a whole, so no row of law 1 remains in it.
    fs::rename(env.shipped_db().string() + ".new", env.shipped_db());
    app_lib::database::connection c;
    ASSERT_TRUE(bring_up(env, &c).ok);
    auto st = c.prepare("SELECT group_concat(id) FROM resource_db.Law");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "2");
}

// Each row sets up one broken start and expects the exact error text, or only its start where the
// tail comes from the database library.
TEST(BringUp, FailsWithTheStepsText) {
    struct row {
        const char* name;
        std::function<void(const fixture::app_env&)> arrange;
        std::function<std::string(const fixture::app_env&)> expected;  // whole text, or its start
        bool prefix_only;
    };
    // The third row declares no user row in DatabaseDependency and adds a row for another name;
    // the fourth fills the shipped file with 4096 bytes of 'y'; both fail inside migration.
    const row rows[] = {
        {"missing resource file", [](const fixture::app_env&) {},
         [](const fixture::app_env& e) {
             return "default_db_path '\"" + e.shipped_db().string() +
                    "\"' does not exist! The program's files are incomplete: install Quendal again.";
         },
         false},
        {"user schema version without the view's table",
         [](const fixture::app_env& e) {
             // Per the row's name, the second argument sets a user schema version that lacks
             // CopiedLaw, which the combined view needs.
             fixture::resource_db db(e.shipped_db(), 2);
             db.law(1, std::string("Erstes Gesetz"), std::string("EG"));
         },
         [](const fixture::app_env& e) {
             return "Failed to create combined law view: \"" + e.user_db().string() +
                    "\": no such table: CopiedLaw. The program's files are incomplete or damaged: install Quendal again.";
         },
         false},
        {"no user row in DatabaseDependency",
         [](const fixture::app_env& e) { fixture::resource_db db(e.shipped_db(), std::nullopt); db.exec("INSERT INTO DatabaseDependency VALUES ('x','other','',1)"); },
         [](const fixture::app_env&) { return std::string("Failed to migrate database: "); }, true},
        {"shipped file is not a database",
         [](const fixture::app_env& e) { std::ofstream(e.shipped_db()) << std::string(4096, 'y'); },
         [](const fixture::app_env&) { return std::string("Failed to migrate database: "); }, true},
    };
    // A fresh environment per row keeps one row's files from reaching the next; SCOPED_TRACE names
    // the row in every failure.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fixture::app_env env;
        r.arrange(env);
        auto out = bring_up(env);
        ASSERT_FALSE(out.ok);
        std::string want = r.expected(env);
        if (r.prefix_only) {
            // substr from 0 clips to the text's length, so a short text fails the comparison
            // rather than throwing.
            EXPECT_EQ(out.text.substr(0, want.size()), want) << out.text;
        } else {
            EXPECT_EQ(out.text, want);
        }
    }
}

// Raw bytes of the file; a missing file gives an empty string because the stream fails to open.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What stands at `p`, itself: a link's target, a folder's listing with its files' bytes, or a
// file's bytes.
std::string identity(const fs::path& p) {
    // Links are checked first and described by their target without being followed, so a dangling
    // link or a link to a folder differs from what it points at.
    if (fs::is_symlink(p)) return "link to " + fs::read_symlink(p).string();
    if (fs::is_directory(p)) {
        std::string out = "folder:";
        // Each entry below the folder is described through identity again; links to folders below
        // are not followed by this iterator.
        for (const auto& e : fs::recursive_directory_iterator(p)) {
            out += " " + fs::relative(e.path(), p).string() + "=" + identity(e.path());
        }
        return out;
    }
    // Links were handled above, so "nothing" means no entry of any kind stands at the path.
    return fs::exists(p) ? "file " + contents(p) : "nothing";
}

// The temporary folder that holds the test's data and program folders, and whatever else a
// test puts beside them.
fs::path root_of(const fixture::app_env& env) { return env.app_data().parent_path().parent_path(); }

// Everything below the test's folder except the data folder.
std::map<std::string, std::string> outside(const fixture::app_env& env) {
    std::map<std::string, std::string> out;
    const fs::path root = root_of(env);
    // disable_recursion_pending keeps the iterator out of the data folder, and continue keeps the
    // folder itself off the map.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == env.app_data()) {
            it.disable_recursion_pending();
            continue;
        }
        // symlink_status keeps a link to a folder from counting as a folder; plain folders record
        // only "folder" because their files appear as entries of their own.
        out[it->path().string()] = fs::is_directory(it->symlink_status()) ? "folder" : identity(it->path());
    }
    return out;
}

// A user database from a real start with bookmarks of laws 1 to 5 and `visits` visits, each on
// a row of some 200 bytes, so that History spans many pages.
void fill(const fixture::app_env& env, int visits) {
    {
        // Five laws, so the five bookmarks below refer to laws that exist.
        fixture::resource_db db(env.shipped_db());
        for (int law = 1; law <= 5; ++law) db.law(law, "Gesetz " + std::to_string(law), "G" + std::to_string(law));
    }
    // A real start creates and marks the user database before rows are added to it.
    ASSERT_TRUE(bring_up(env).ok);
    fixture::database user(env.user_db());
    // One transaction holds all the inserts.
    user.exec("BEGIN");
    for (int law = 1; law <= 5; ++law) user.insert("Bookmark", {std::int64_t{law}, std::int64_t{law}, std::int64_t{1}});
    for (int i = 1; i <= visits; ++i) {
        // Each label is "visit <i> " plus padding; read_back cuts it at the space after the
        // number, so a visit is identified by its number alone.
        user.insert("History", {std::int64_t{1000 + i}, std::string("law-id"), "visit " + std::to_string(i) + " " +
                                std::string(200, 'x'), std::string("/law/1"), std::string("")});
    }
    user.exec("COMMIT");
}

// Pages count from 1 and are taken as 4096 bytes, so page p starts at byte (p - 1) * 4096: page 5
// starts at 16384. The whole page is overwritten with 0xff bytes.
void overwrite_page(const fs::path& file, std::int64_t page) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp((page - 1) * 4096);
    f << std::string(4096, '\xff');
}

// Sets, so the comparison ignores order and repeats.
struct carried {
    std::set<std::string> visits;  // labels up to their padding
    std::set<std::int64_t> marks;
};

carried read_back(app_lib::database::connection& c) {
    carried out;
    // "visit " is six characters, so find(' ', 6) finds the space after the number: "visit 150
    // xxx…" becomes "visit 150".
    for (const auto& v : nlohmann::json::parse(app_lib::database::history_latest(c, -1))) {
        const auto label = v.at("label").get<std::string>();
        out.visits.insert(label.substr(0, label.find(' ', 6)));
    }
    // A bookmark is identified by the law id in its JSON object.
    for (const auto& law : nlohmann::json::parse(app_lib::database::law_bookmarks(c))) {
        out.marks.insert(law.at("id").get<std::int64_t>());
    }
    return out;
}

// The files kept aside as "<name>.corrupt-<stamp>", without the companions kept along.
std::vector<fs::path> kept_files(const fixture::app_env& env, const std::string& name = "quendal.sqlite") {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(env.app_data())) {
        const std::string file = e.path().filename().string();
        // Only the file name is checked, so entries anywhere else are never counted.
        if (!file.starts_with(name + ".corrupt-")) continue;
        // A kept database's -journal, -wal or -shm companion is skipped so each kept database
        // counts once; sorting gives a stable order.
        if (file.ends_with("-journal") || file.ends_with("-wal") || file.ends_with("-shm")) continue;
        out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Drops a table of the user database.
std::function<void(const fixture::app_env&)> drop(const std::string& table) {
    // The fixture is a temporary and lives only for this one statement.
    return [table](const fixture::app_env& e) { fixture::database(e.user_db()).exec("DROP TABLE " + table); };
}

// Puts a symbolic link to `target` (below the test's folder, outside the data folder) in place
// of `name` in the data folder.
void link_instead(const fixture::app_env& e, const std::string& name, const fs::path& target) {
    // The entry is removed first because create_symlink fails on a taken name; the target need not
    // exist, as the dangling-link row relies on.
    fs::remove(e.app_data() / name);
    fs::create_directories(root_of(e) / "elsewhere");
    fs::create_symlink(root_of(e) / target, e.app_data() / name);
}

// Each row damages a filled user database one way; the start must still succeed, keep the damaged
// entry and its journal aside unchanged, carry over between min_visits and max_visits visits and
// all five or no bookmarks, report both counts, and leave everything outside the data folder
// alone.
TEST(BringUp, AnUnusableUserDatabaseIsKeptAsideAndWhatIsReadableCarriedOver) {
    constexpr int visits = 300;
    struct row {
        const char* name;
        std::function<void(const fixture::app_env&)> damage;
        const char* why;  // in the progress line
        bool all_marks;
        int min_visits, max_visits;
        const char* folder = "app";  // where data and program lie
    };
    // A size of 0 means half the current size; any other size cuts the file to exactly that many
    // bytes.
    const auto cut = [](std::uintmax_t size) {
        return [size](const fixture::app_env& e) {
            fs::resize_file(e.user_db(), size ? size : fs::file_size(e.user_db()) / 2);
        };
    };
    // Pages in creation order: 1 schema, 2 DatabaseVersion, 3 History, 4 Bookmark, 5 its index,
    // 6 CopiedLaw; History's further pages follow.
    const row rows[] = {
        {"cut to half its size", cut(0), "database disk image is malformed", true, 90, visits - 1},
        {"cut to 100 bytes", cut(100), "database disk image is malformed", false, 0, 0},
        {"a flipped bit in the version mark",
         [](const fixture::app_env& e) {
             // SQLite keeps user_version big-endian at header bytes 60 to 63, so byte 63 is its
             // lowest; 4321's lowest byte is 0xE1, and clearing its lowest bit gives 0xE0, which
             // reads as 4320.
             std::fstream f(e.user_db(), std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(63);
             f.put(static_cast<char>(0xE1 ^ 0x01));
         },
         "it carries the version mark 4320 instead of 4321", true, visits, visits},
        {"a broken page of History",
         [](const fixture::app_env& e) {
             // Pages 1 to 6 hold the schema and the first tables, so 6 + (pages - 6) / 2 falls
             // midway through History's further pages: with 80 pages it is page 43.
             const auto pages = static_cast<std::int64_t>(fs::file_size(e.user_db()) / 4096);
             overwrite_page(e.user_db(), 6 + (pages - 6) / 2);
             // Confirms the damage reached History and not Bookmark; a failed ASSERT leaves only
             // this lambda, and the loop then stops on HasFatalFailure.
             fixture::database user(e.user_db());
             ASSERT_EQ(user.scalar("SELECT count(*) FROM Bookmark"), "5");
             ASSERT_NE(sqlite3_exec(user.handle(), "SELECT count(*) FROM History", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         "it fails its integrity check", true, visits - 20, visits - 1},
        {"a flipped bit in a visit's label, which no command could read",
         [](const fixture::app_env& e) {
             // The byte right after "visit 150 " is the first padding 'x'; flipping its top bit
             // makes it 0xF8, which never occurs in UTF-8, so only that row's text becomes
             // unreadable and every other row still carries over.
             std::string bytes = contents(e.user_db());
             const auto at = bytes.find("visit 150 ");
             ASSERT_NE(at, std::string::npos);
             bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 0x80);
             std::ofstream(e.user_db(), std::ios::binary | std::ios::trunc) << bytes;
         },
         "its History row 150 cannot be read", true, visits - 1, visits - 1},
        {"a broken page of the bookmarks' index", [](const fixture::app_env& e) { overwrite_page(e.user_db(), 5); },
         "it fails its integrity check", true, visits, visits},
        {"not a database at all",
         [](const fixture::app_env& e) { std::ofstream(e.user_db(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); },
         "file is not a database", false, 0, 0},
        {"a folder in place of the file",
         [](const fixture::app_env& e) {
             // A file inside makes the folder non-empty, and identity records it, so the kept
             // folder must still hold it.
             fs::remove(e.user_db());
             fs::create_directories(e.user_db());
             std::ofstream(e.user_db() / "inside") << "mine";
         },
         "it is a folder, not a file", false, 0, 0},
        {"no table DatabaseVersion", drop("DatabaseVersion"), "its table DatabaseVersion is missing", true, visits, visits},
        {"no table History", drop("History"), "its table History is missing", true, 0, 0},
        {"no table Bookmark", drop("Bookmark"), "its table Bookmark is missing", false, visits, visits},
        {"no table CopiedLaw", drop("CopiedLaw"), "its table CopiedLaw is missing", true, visits, visits},
        {"History without the column the commands read as the label",
         [](const fixture::app_env& e) { fixture::database(e.user_db()).exec("ALTER TABLE History DROP COLUMN label"); },
         "its table History does not have the columns of its version", true, 0, 0},
        {"a link to a file elsewhere",
         [](const fixture::app_env& e) {
             // The target lies outside the data folder, so outside() must show it unchanged after
             // the start.
             fs::create_directories(root_of(e) / "elsewhere");
             std::ofstream(root_of(e) / "elsewhere" / "notes.txt") << "not a database";
             link_instead(e, "quendal.sqlite", "elsewhere/notes.txt");
         },
         "it is a symbolic link, not a file", false, 0, 0},
        {"a link to another user's database",
         [](const fixture::app_env& e) {
             // A sound database behind the link is still refused, and the file it points at is
             // left unchanged.
             fs::create_directories(root_of(e) / "elsewhere");
             fs::copy_file(e.user_db(), root_of(e) / "elsewhere" / "theirs.sqlite");
             link_instead(e, "quendal.sqlite", "elsewhere/theirs.sqlite");
         },
         "it is a symbolic link, not a file", false, 0, 0},
        {"a dangling link", [](const fixture::app_env& e) { link_instead(e, "quendal.sqlite", "elsewhere/gone.sqlite"); },
         "it is a symbolic link, not a file", false, 0, 0},
        {"a journal that is a link",
         [](const fixture::app_env& e) {
             // Only the journal is a link and the database itself is sound, so everything carries
             // over; the kept journal must be the same link.
             fs::create_directories(root_of(e) / "elsewhere");
             std::ofstream(root_of(e) / "elsewhere" / "journal") << "x";
             fs::create_symlink(root_of(e) / "elsewhere" / "journal", e.user_db().string() + "-journal");
         },
         "its companion \"quendal.sqlite-journal\" is a symbolic link, not a file", true, visits, visits},
        {"a data folder whose name is not UTF-8", cut(100), "database disk image is malformed", false, 0, 0,
         "daten-\xfc"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The folder name gives where data and program lie; the last row uses one with a byte that
        // is not UTF-8.
        fixture::app_env env(r.folder);
        fill(env, visits);
        r.damage(env);
        // A failed ASSERT inside damage leaves only the lambda, so the test ends here instead of
        // starting on a half-damaged file.
        if (testing::Test::HasFatalFailure()) return;
        // Snapshots taken before the start: the damaged entry, its journal or "nothing", and
        // everything outside the data folder.
        const std::string damaged = identity(env.user_db());
        const std::string journal = identity(env.user_db().string() + "-journal");
        const auto elsewhere = outside(env);

        app_lib::database::connection c;
        app_lib::database::ReplacedUserDatabase replaced;
        testing::internal::CaptureStdout();
        // Called directly because bring_up passes no ReplacedUserDatabase.
        auto result = bring_up_databases(paths_of(env), &replaced);
        const bring_up_result up{result.ok(), result.ok() ? "" : result.err(), testing::internal::GetCapturedStdout()};
        ASSERT_TRUE(up.ok) << up.text;
        c = std::move(result).value();
        auto kept = kept_files(env);
        // Exactly one entry kept, equal byte for byte, or link for link, to what stood there
        // before.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(identity(kept[0]), damaged);
        EXPECT_EQ(identity(kept[0].string() + "-journal"), journal);
        // The new database is built under ".new", a name that must be gone once the start
        // succeeds.
        EXPECT_FALSE(fs::exists(env.user_db().string() + ".new"));
        EXPECT_EQ(outside(env), elsewhere);

        const carried got = read_back(c);
        for (const auto& v : got.visits) EXPECT_TRUE(v.starts_with("visit ")) << v;
        EXPECT_GE(static_cast<int>(got.visits.size()), r.min_visits);
        EXPECT_LE(static_cast<int>(got.visits.size()), r.max_visits);
        EXPECT_EQ(got.marks.size(), r.all_marks ? 5u : 0u);
        // For 300 visits this applies only to rows whose min_visits is above 150.
        if (r.min_visits > visits / 2) {
            // Reading went on past the damage, to the last row.
            EXPECT_TRUE(got.visits.contains("visit 1"));
            EXPECT_TRUE(got.visits.contains("visit " + std::to_string(visits)));
        }
        EXPECT_EQ(replaced.kept_as, kept[0].string());
        EXPECT_EQ(replaced.bookmarks, static_cast<std::int64_t>(got.marks.size()));
        EXPECT_EQ(replaced.visits, static_cast<std::int64_t>(got.visits.size()));
        const std::string said = "The user database cannot be used (" + std::string(r.why);
        EXPECT_NE(up.out.find(said), std::string::npos) << up.out;
        // Counts in the line must match what read_back found, and both paths are quoted as
        // app_lib::quoted quotes them.
        EXPECT_NE(up.out.find("Kept it as " + app_lib::quoted(kept[0].string()) + "\nCarried " + std::to_string(got.marks.size()) +
                              " bookmarks and " + std::to_string(got.visits.size()) + " visits over into a new user database at " +
                              app_lib::quoted(env.user_db().string()) + "\n"),
                  std::string::npos)
            << up.out;
        c = {};

        // The next start finds a sound database: it keeps nothing more and loses nothing.
        {
            fixture::database user(env.user_db());
            // The carried-over database must pass SQLite's own integrity check before the second
            // start.
            EXPECT_EQ(user.scalar("PRAGMA integrity_check"), "ok");
        }
        auto again = bring_up(env, &c);
        ASSERT_TRUE(again.ok) << again.text;
        EXPECT_EQ(again.out.find("cannot be used"), std::string::npos);
        // Still one kept entry: a sound file is not moved aside again.
        EXPECT_EQ(kept_files(env).size(), 1u);
        EXPECT_EQ(read_back(c).visits, got.visits);
    }
}

// Where the folder or the account is at fault, a new file would not help: the start fails with
// the file and what to do, and leaves every file as it was.
TEST(BringUp, AFolderThatRefusesChangesFailsNamingTheFileAndKeepsEverything) {
    // Each row must fail both starts with its exact text and leave the user file's bytes as they
    // were, with no kept file and no ".new" file.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: drops to another account and mounts read-only";
    using shell_test::restriction;
    const std::string access_hint =
        ". Check that your account may read and write this file and its folder (neither read-only nor another "
        "user's), then start Quendal again.";
    struct row {
        const char* name;
        restriction how;
        bool damaged;
        std::function<std::string(const fixture::app_env&)> expected;
    };
    const row rows[] = {
        {"a damaged database in a folder where another account may not rename it", restriction::other_user, true,
         [&](const fixture::app_env& e) {
             return "Failed to prepare database: the user database cannot be used (database disk image is malformed), "
                    "and moving it aside failed: \"" + e.user_db().string() + "\": Operation not permitted" + access_hint;
         }},
        {"a sound database that another account may not write", restriction::other_user, false,
         [&](const fixture::app_env& e) {
             return "Failed to migrate database: \"" + e.user_db().string() + "\": attempt to write a readonly database" +
                    access_hint;
         }},
        {"a read-only data folder", restriction::read_only_mount, true,
         [&](const fixture::app_env& e) {
             return "Failed to remove existing file: \"" + (e.app_data() / "default.sqlite").string() +
                    "\": Read-only file system" + access_hint;
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fixture::app_env env;
        fill(env, 20);
        if (r.damaged) fs::resize_file(env.user_db(), 100);
        // The copy is removed beforehand because in a sticky folder the other account could not
        // remove root's copy, as the third row's text shows for the read-only case.
        if (r.how == restriction::other_user) {
            // Writable for all, but sticky: the root's files in it stay the root's.
            fs::remove(env.app_data() / "default.sqlite");
            // Writable by all lets the other account reach the data folder; the sticky bit stops
            // it renaming root's files, which gives "Operation not permitted" in the first row.
            fs::permissions(env.app_data().parent_path().parent_path(), fs::perms::all);
            fs::permissions(env.app_data(), fs::perms::all | fs::perms::sticky_bit);
        }
        const std::string before = contents(env.user_db());
        // The entry count before the starts, so at most one new entry may appear afterwards.
        const auto files_before = std::distance(fs::directory_iterator(env.app_data()), fs::directory_iterator());
        // Two starts: the first failure must leave things such that the second fails the same way.
        for (int start = 0; start < 2; ++start) {
            // The lambda's text comes back from run_restricted; an empty string means the error
            // text matched.
            auto failure = shell_test::run_restricted(r.how, env.app_data(), [&]() -> std::string {
                auto up = bring_up(env);
                if (up.ok) return "came up";
                return up.text == r.expected(env) ? "" : up.text;
            });
            EXPECT_EQ(failure, "");
        }
        EXPECT_EQ(contents(env.user_db()), before);
        EXPECT_TRUE(kept_files(env).empty());
        EXPECT_FALSE(fs::exists(env.user_db().string() + ".new"));
        // At most the copy of the resource database is new.
        EXPECT_LE(std::distance(fs::directory_iterator(env.app_data()), fs::directory_iterator()), files_before + 1);
    }
}

// Two non-database files at the same path are kept in turn; the second kept name must differ from
// the first so neither content is lost.
TEST(BringUp, ASecondUnusableFileNeverReplacesTheFirstOneKept) {
    fixture::app_env env;
    ship(env);
    fs::create_directories(env.app_data());
    // Neither content is a database, and the two differ so each kept file can be matched to its
    // start.
    const std::string first(4096, 'x'), second(4096, 'y');
    std::ofstream(env.user_db(), std::ios::binary) << first;
    ASSERT_TRUE(bring_up(env).ok);
    // In the same second or not.
    std::ofstream(env.user_db(), std::ios::binary | std::ios::trunc) << second;
    ASSERT_TRUE(bring_up(env).ok);
    auto kept = kept_files(env);
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> kept_contents;
    for (const auto& k : kept) kept_contents.push_back(contents(k));
    EXPECT_NE(std::find(kept_contents.begin(), kept_contents.end(), first), kept_contents.end());
    EXPECT_NE(std::find(kept_contents.begin(), kept_contents.end(), second), kept_contents.end());
}

// Without the shipped file the start fails before creating the user database or the copy.
TEST(BringUp, MissingResourceTouchesNothing) {
    fixture::app_env env;
    EXPECT_FALSE(bring_up(env).ok);
    EXPECT_FALSE(fs::exists(env.user_db()));
    EXPECT_FALSE(fs::exists(env.app_data() / "default.sqlite"));
}

// What the program made itself, found in an unusable state: a file is made anew, anything else
// in its place is moved aside, and the start comes up with the user's data.
TEST(BringUp, TheProgramsOwnFilesInTheWayAreMovedAside) {
    constexpr int visits = 20;
    struct row {
        const char* name;
        const char* file;  // in the data folder
        std::function<void(const fixture::app_env&)> arrange;
        bool damaged;  // the user database is unusable besides
    };
    // A non-empty folder, which a plain file removal cannot take away.
    const auto folder = [](const char* file) {
        return [file](const fixture::app_env& e) {
            fs::remove(e.app_data() / file);
            fs::create_directories(e.app_data() / file / "inside");
        };
    };
    const row rows[] = {
        {"a folder in place of the copy of the resource database", "default.sqlite", folder("default.sqlite"), false},
        {"a link in place of the copy", "default.sqlite",
         [](const fixture::app_env& e) {
             fs::create_directories(root_of(e) / "elsewhere");
             std::ofstream(root_of(e) / "elsewhere" / "keep.sqlite") << "someone else's";
             link_instead(e, "default.sqlite", "elsewhere/keep.sqlite");
         },
         false},
        {"a folder where the new user database is built", "quendal.sqlite.new", folder("quendal.sqlite.new"), true},
        {"a link where the new database's journal goes", "quendal.sqlite.new-journal",
         [](const fixture::app_env& e) { link_instead(e, "quendal.sqlite.new-journal", "elsewhere/gone"); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fixture::app_env env;
        fill(env, visits);
        // A mark of 4320 makes the user database unusable, so the start must build the ".new"
        // file, where the last two rows put an obstacle.
        if (r.damaged) fixture::database(env.user_db()).exec("PRAGMA user_version = 4320");
        r.arrange(env);
        const std::string before = identity(env.app_data() / r.file);
        const auto elsewhere = outside(env);

        app_lib::database::connection c;
        auto up = bring_up(env, &c);
        ASSERT_TRUE(up.ok) << up.text;
        // The obstacle is kept under its own name with the ".corrupt-" suffix.
        const auto kept = kept_files(env, r.file);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(identity(kept[0]), before);
        EXPECT_NE(up.out.find("Moved " + app_lib::quoted((env.app_data() / r.file).string())), std::string::npos) << up.out;
        EXPECT_EQ(outside(env), elsewhere);
        // Only damaged rows keep a user database aside.
        EXPECT_EQ(kept_files(env).size(), r.damaged ? 1u : 0u);
        EXPECT_EQ(read_back(c).marks.size(), 5u);
        // symlink_status, so a link in place of the copy does not pass as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(env.app_data() / "default.sqlite")));
    }
}

// A disk that fills while the readable rows are carried over: the user is told to free space,
// and nothing is kept aside or left behind.
TEST(BringUp, AFullDiskDuringTheCarryOverSaysToFreeSpace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: mounts a small file system";
    fixture::app_env env;
    fill(env, 300);
    fs::resize_file(env.user_db(), fs::file_size(env.user_db()) / 2);
    const std::string damaged = contents(env.user_db());
    const std::string copy = contents(env.app_data() / "default.sqlite");
    // Room for the damaged file and the copy, not for a new database beside them.
    const std::size_t room = damaged.size() + copy.size() + 3 * 4096;
    // The damaged bytes are written inside the run, onto the small file system mounted at the data
    // folder; room is its size.
    auto failure = shell_test::run_restricted(shell_test::restriction::small_disk, env.app_data(), [&]() -> std::string {
        std::ofstream(env.user_db(), std::ios::binary) << damaged;
        auto up = bring_up(env);
        if (up.ok) return "came up";
        const std::string hint = ". Free some space on its disk, then start Quendal again.";
        // A passing run names the ".new" file, ends with the free-space hint, and leaves the
        // damaged file unchanged with nothing kept or left behind.
        if (!up.text.ends_with(hint) || up.text.find("quendal.sqlite.new") == std::string::npos) return up.text;
        if (contents(env.user_db()) != damaged) return "the damaged file changed";
        if (!kept_files(env).empty() || fs::exists(env.user_db().string() + ".new")) return "left files behind";
        return "";
    }, room);
    EXPECT_EQ(failure, "");
}

// Only the database file may not be a link: a data folder reached through one is the user's choice.
TEST(BringUp, ADataFolderReachedThroughALinkedFolderIsUsedAsItIs) {
    fixture::app_env env;
    ship(env);
    const fs::path via = root_of(env) / "via";
    // via links to the data folder's parent, so via/data is the data folder reached through a
    // link.
    fs::create_symlink(env.app_data().parent_path(), via);
    const shell::path_resolver paths(via / "data", via / "data", via / "data", via / "data", env.resource_dir());
    // Two starts: the second finds the marked file and must use it rather than move it aside.
    for (int start = 0; start < 2; ++start) {
        testing::internal::CaptureStdout();
        auto up = bring_up_databases(paths);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(up.ok()) << up.err();
        EXPECT_EQ(out.find("cannot be used"), std::string::npos) << out;
    }
    EXPECT_TRUE(kept_files(env).empty());
}

TEST(BringUp, PathsWithQuotesAreBoundAndQuotedNotSpliced) {
    // The folder name holds a single quote, double quotes, a backslash and a semicolon.
    fixture::app_env env("da'ta \"x\" \\ ; DROP");
    auto missing = bring_up(env);
    ASSERT_FALSE(missing.ok);
    // In the message each double quote and backslash of the path carries a backslash before it;
    // the later successful start shows the path reaches SQL whole.
    EXPECT_NE(missing.text.find("da'ta \\\"x\\\" \\\\ ; DROP"), std::string::npos) << missing.text;
    ship(env);
    auto r = bring_up(env);
    EXPECT_TRUE(r.ok) << r.text;
}

// CopiedLaw row 1 shares its id with the resource law, so the view shows the resource's title with
// a NULL note; row 9 exists only in the copy and is noted "removed".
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
    // group_concat and ifnull turn the whole view into one comparable string.
    auto st = c.prepare("SELECT group_concat(id || ':' || title || ':' || ifnull(note, 'NULL'), ',') FROM Law");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "1:Erstes Gesetz:NULL,9:Entfallen:removed");
}

}  // namespace
