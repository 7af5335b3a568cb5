/*
 * Checks the SQLite wrapper directly. valid_utf8 is run against well-formed and malformed byte
 * sequences. A transaction rolls back when it is left without commit and keeps the engine's error
 * code when COMMIT fails. A connection refuses a symlinked file, reports open statements on close
 * and fails to open in a missing directory.
 */
#include "database/sqlite.hpp"

#include <gtest/gtest.h>

#include "support/app_env.hpp"

namespace {

using app_lib::database::connection;
using app_lib::database::db_error;
using app_lib::database::transaction;
using app_lib::database::valid_utf8;

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct row {
        std::string text;
        bool valid;
    };
    const row rows[] = {
        {"", true},
        {"plain ascii over eight bytes", true},
        {"Straße \u00c4 \u20ac \U0001F600", true},
        {std::string("nul\0inside", 10), true},
        {"\xff", false},
        {"abcdefgh\x80", false},           // lone continuation after a fast run
        {"\xc3", false},                   // cut short
        {"\xc0\xaf", false},               // overlong
        {"\xe0\x80\xaf", false},           // overlong
        {"\xed\xa0\x80", false},           // surrogate
        {"\xf4\x90\x80\x80", false},       // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
        {"\xe2\x82", false},
        {"\xf0\x9f\x98\x80", true},
    };
    for (const auto& r : rows) {
        // Each text is printed escaped in the trace, so a failing byte sequence can be read.
        SCOPED_TRACE(testing::PrintToString(r.text));
        EXPECT_EQ(valid_utf8(r.text), r.valid);
    }
}

TEST(Transaction, RollsBackUnlessCommitted) {
    fixture::temp_dir dir;
    auto c = connection::open(dir.path() / "t.sqlite");
    c.exec("CREATE TABLE t (x INTEGER)");
    try {
        transaction tx(c);
        c.exec("INSERT INTO t VALUES (1)");
        c.exec("INSERT INTO nowhere VALUES (1)");
        tx.commit();
    } catch (const db_error& e) {
        EXPECT_STREQ(e.what(), "no such table: nowhere");
    }
    // The second INSERT threw, so tx was destroyed uncommitted and rolled the first INSERT back,
    // which the "2" below confirms.
    EXPECT_FALSE(c.in_transaction());
    {
        transaction tx(c);
        c.exec("INSERT INTO t VALUES (2)");
        tx.commit();
    }
    auto st = c.prepare("SELECT group_concat(x) FROM t");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "2");
    EXPECT_THROW((void)st.text(1), db_error);  // beyond the last column
}

// The code says what to do (a full disk: free space), so a failed COMMIT keeps it.
TEST(Transaction, AFailedCommitKeepsTheEnginesCode) {
    fixture::temp_dir dir;
    auto c = connection::open(dir.path() / "t.sqlite");
    // The foreign key is deferred, so the dangling reference passes the INSERT and only COMMIT
    // fails.
    c.exec("PRAGMA foreign_keys = ON; CREATE TABLE p (id INTEGER PRIMARY KEY);"
           "CREATE TABLE k (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
    transaction tx(c);
    c.exec("INSERT INTO k VALUES (7)");
    try {
        tx.commit();
        ADD_FAILURE() << "committed";
    } catch (const db_error& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT) << e.what();
        EXPECT_STREQ(e.what(), "FOREIGN KEY constraint failed");
    }
    // The failed COMMIT still leaves no transaction open.
    EXPECT_FALSE(c.in_transaction());
}

// Only the file itself may not be a link; it is refused, never followed.
TEST(Connection, RefusesAFileThatIsALink) {
    fixture::temp_dir dir;
    std::filesystem::create_symlink(dir.path() / "target.sqlite", dir.path() / "link.sqlite");
    // Both ways of opening must refuse the link.
    for (auto open : {&connection::open, &connection::open_snapshot}) {
        try {
            (void)open(dir.path() / "link.sqlite");
            ADD_FAILURE() << "opened";
        } catch (const db_error& e) {
            EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
        }
    }
    // The link's target was never created, so neither call followed the link.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "target.sqlite"));
}

TEST(Connection, CloseReportsAStatementStillOpen) {
    fixture::temp_dir dir;
    auto c = connection::open(dir.path() / "t.sqlite");
    {
        auto st = c.prepare("SELECT 1");
        // st is still alive, so close refuses; once st is destroyed, close succeeds.
        EXPECT_THROW(c.close(), db_error);
    }
    EXPECT_NO_THROW(c.close());
    // Opening inside a directory that does not exist throws db_error.
    EXPECT_THROW((void)connection::open(dir.path() / "missing" / "t.sqlite"), db_error);
}

}  // namespace
