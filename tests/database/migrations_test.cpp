#include "database/migrations.hpp"

#include <gtest/gtest.h>

#include "support/app_env.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using app_lib::database::connection;
using app_lib::database::db_error;

class Migrations : public testing::Test {
protected:
    fs::path user_path() const { return m_dir.path() / "user.sqlite"; }
    fs::path resource_path() const { return m_dir.path() / "resource.sqlite"; }

    // Recreates the resource file from scratch, so only the version given here is there for the
    // next migrate() to read as its target.
    void ask_for(std::optional<std::int64_t> version) {
        fs::remove(resource_path());
        fixture::resource_db db(resource_path(), version);
    }

    /// Runs the step; answers its output, or "!" and the error text.
    std::string migrate() {
        auto user = connection::open(user_path());
        auto resource = connection::open(resource_path());
        testing::internal::CaptureStdout();
        try {
            app_lib::database::migrate_user_database(user, resource);
        } catch (const db_error& e) {
            // Drains the capture even on failure so it cannot leak into the next call; the error
            // must leave no transaction open on the user connection.
            testing::internal::GetCapturedStdout();
            EXPECT_FALSE(user.in_transaction());
            return std::string("!") + e.what();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string user_scalar(const std::string& sql) {
        fixture::database db(user_path());
        return db.scalar(sql);
    }

    void user_exec(const std::string& sql) {
        fixture::database db(user_path());
        db.exec(sql);
    }

    // Sorted table names joined by commas, or an empty string when the database has none.
    std::string tables() {
        return user_scalar(
            "SELECT ifnull(group_concat(name, ','), '') FROM "
            "(SELECT name FROM sqlite_master WHERE type='table' ORDER BY name)");
    }

    std::string versions() {
        return user_scalar("SELECT group_concat(version || '|' || changes, ',') FROM DatabaseVersion");
    }

    fixture::temp_dir m_dir;
};

// Going from -1 to 4 takes five steps, one per version 0 to 4, and the record keeps the starting
// version in its changes text.
TEST_F(Migrations, UpFromNothingRunsAllFiveAndRecordsTheRun) {
    ask_for(4);
    EXPECT_EQ(migrate(),
              "Current version: -1\nTarget version: 4\nMigrating database version -1 to 4\n"
              "migrating up\nmigrating up\nmigrating up\nmigrating up\nmigrating up\n");
    // 4321 is what the steps leave in user_version; it is not the target version.
    EXPECT_EQ(user_scalar("PRAGMA user_version"), "4321");
    EXPECT_EQ(tables(), "Bookmark,CopiedLaw,DatabaseVersion,History");
    EXPECT_EQ(versions(), "4|Migrations from starting version -1");
}

TEST_F(Migrations, EqualRunsNothingButRecordsARow) {
    ask_for(4);
    migrate();
    EXPECT_EQ(migrate(), "Current version: 4\nTarget version: 4\nMigrating database version 4 to 4\n");
    EXPECT_EQ(versions(), "4|Migrations from starting version -1,4|Migrations from starting version 4");
}

TEST_F(Migrations, UpAndDownRunOnlyTheStepsBetween) {
    ask_for(2);
    migrate();
    // At version 2 only DatabaseVersion and History exist; the two steps up to 4 add Bookmark and
    // CopiedLaw.
    EXPECT_EQ(tables(), "DatabaseVersion,History");
    ask_for(4);
    // A row written in the same second as the first one: the newest by created_at must still win.
    user_exec("UPDATE DatabaseVersion SET created_at = created_at - 10");
    EXPECT_EQ(migrate(),
              "Current version: 2\nTarget version: 4\nMigrating database version 2 to 4\nmigrating up\nmigrating up\n");
    EXPECT_EQ(tables(), "Bookmark,CopiedLaw,DatabaseVersion,History");
    user_exec("UPDATE DatabaseVersion SET created_at = created_at - 10");
    ask_for(2);
    EXPECT_EQ(migrate(),
              "Current version: 4\nTarget version: 2\nMigrating database version 4 to 2\n"
              "migrating down\nmigrating down\n");
    EXPECT_EQ(tables(), "DatabaseVersion,History");
    // The down run also records a row, naming 4 as its start.
    EXPECT_EQ(user_scalar("SELECT changes FROM DatabaseVersion ORDER BY rowid DESC LIMIT 1"),
              "Migrations from starting version 4");
    EXPECT_EQ(user_scalar("PRAGMA user_version"), "4321");
}

TEST_F(Migrations, TargetsBeyondTheListRunNothing) {
    ask_for(4);
    migrate();
    user_exec("UPDATE DatabaseVersion SET created_at = created_at - 10");
    ask_for(7);
    // A target of 7 runs no step but is still recorded, so the next run starts from 7.
    EXPECT_EQ(migrate(), "Current version: 4\nTarget version: 7\nMigrating database version 4 to 7\n");
    // Ages only the version-4 rows, so the version-7 row stays the newest.
    user_exec("UPDATE DatabaseVersion SET created_at = created_at - 10 WHERE version = 4");
    ask_for(4);
    EXPECT_EQ(migrate(), "Current version: 7\nTarget version: 4\nMigrating database version 7 to 4\n");
    EXPECT_EQ(tables(), "Bookmark,CopiedLaw,DatabaseVersion,History");
}

TEST_F(Migrations, CurrentVersionIsTheNewestByCreatedAt) {
    ask_for(4);
    migrate();
    user_exec("INSERT INTO DatabaseVersion (version, created_at, changes) VALUES (2, 1, 'older')");
    // A created_at far in the future makes this row the newest whatever the clock says; the row
    // dated 1 loses to both.
    user_exec("INSERT INTO DatabaseVersion (version, created_at, changes) VALUES (3, 9999999999, 'clock ahead')");
    EXPECT_EQ(migrate().substr(0, 19), "Current version: 3\n");
}

TEST_F(Migrations, FailuresStopTheStep) {
    ask_for(std::nullopt);  // no 'user' row
    EXPECT_EQ(migrate().substr(0, 1), "!");
    ask_for(4);
    migrate();
    // A version stored as text and dated to be the newest makes the current version unreadable.
    user_exec("INSERT INTO DatabaseVersion VALUES ('four', 9999999999, '')");
    EXPECT_EQ(migrate().substr(0, 1), "!");
}

// What an earlier build left when killed between its commit and the record of the first run.
TEST_F(Migrations, AnEmptyVersionTableCountsAsNoVersionAndKeepsTheData) {
    ask_for(4);
    migrate();
    user_exec("DELETE FROM DatabaseVersion; INSERT INTO History VALUES (1, 'n', 'l', '/p', '');"
              "INSERT INTO Bookmark VALUES (1, 7, 1)");
    EXPECT_EQ(migrate(),
              "Current version: -1\nTarget version: 4\nMigrating database version -1 to 4\n"
              "migrating up\nmigrating up\nmigrating up\nmigrating up\nmigrating up\n");
    EXPECT_EQ(versions(), "4|Migrations from starting version -1");
    // Each count is 1, so the concatenation reads "11": the five steps ran again without emptying
    // either table.
    EXPECT_EQ(user_scalar("SELECT count(*) FROM History") + user_scalar("SELECT count(*) FROM Bookmark"), "11");
}

// The record and the statements commit together: a record that cannot be written (down through
// version 1 drops its table) takes the statements back with it.
TEST_F(Migrations, ARecordThatFailsRollsBackTheRun) {
    ask_for(4);
    migrate();
    user_exec("INSERT INTO Bookmark VALUES (1, 7, 1)");
    ask_for(0);
    // Going down to 0 runs the step that drops DatabaseVersion, so writing the record fails and
    // takes the drops back with it.
    EXPECT_EQ(migrate(), "!no such table: DatabaseVersion");
    EXPECT_EQ(tables(), "Bookmark,CopiedLaw,DatabaseVersion,History");
    EXPECT_EQ(user_scalar("SELECT count(*) FROM Bookmark"), "1");
    EXPECT_EQ(versions(), "4|Migrations from starting version -1");
}

TEST_F(Migrations, AFailingStatementRollsBackEverything) {
    ask_for(4);
    // An index named History makes the third up statement fail.
    user_exec("CREATE TABLE Other (x); CREATE INDEX History ON Other(x)");
    // Nothing from the earlier steps survives: user_version is back at 0 and only the test's own
    // table is left.
    EXPECT_EQ(migrate(), "!there is already an index named History");
    EXPECT_EQ(user_scalar("PRAGMA user_version"), "0");
    EXPECT_EQ(tables(), "Other");
}

TEST_F(Migrations, NoDependencyTableLeavesTheUserDataAlone) {
    ask_for(4);
    migrate();
    // The new resource file has a Law table only, without what the step reads its target from.
    fs::remove(resource_path());
    {
        fixture::database db(resource_path());
        db.exec("CREATE TABLE Law (id INTEGER)");
    }
    auto user = connection::open(user_path());
    auto resource = connection::open(resource_path());
    testing::internal::CaptureStdout();
    EXPECT_THROW(app_lib::database::migrate_user_database(user, resource), db_error);
    // The target is printed as -1, then the call throws before the "Migrating" line, so no step
    // runs and no record is written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Current version: 4\nTarget version: -1\n");
    EXPECT_EQ(tables(), "Bookmark,CopiedLaw,DatabaseVersion,History");
    EXPECT_EQ(versions(), "4|Migrations from starting version -1");
}

}  // namespace
