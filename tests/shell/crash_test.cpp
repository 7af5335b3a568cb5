/*
 * Checks the crash reporter from outside the test process: each crash happens in a forked child,
 * so the test survives it and reads the wait status. The local HTTPS receiver records what it gets
 * in received.log under its root, and the checks search that text. The first test raises SIGSEGV
 * while the guard returned by shell::crash::init is alive and expects one store request. A second
 * child releases the guard first and must add nothing to the log. The other tests check that
 * releasing restores the thread's alternate signal stack and that parse_dsn accepts only
 * well-formed DSNs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/crash.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, because the failed stream yields an empty
// iterator range.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `body` in a child process and answers how it ended.
int in_child(const std::function<void()>& body) {
    // The child runs body and leaves with _exit(0), which skips the atexit handlers and static
    // destructors of its copy of the test process; a body that dies of a signal never reaches it.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    // status is the raw wait status, so callers decode it with WIFSIGNALED and WTERMSIG.
    waitpid(pid, &status, 0);
    return status;
}

TEST(CrashReporter, ReportsACrashWhileBoundAndNothingAfterwards) {
    auto root = shell_test::temp_dir("crash");
    shell_test::https_server receiver(root);
    // The key part of the DSN must come back as sentry_key, and its last path part, 42, as the
    // project in /api/42/store/.
    const std::string dsn = "https://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(receiver.port()) + "/42";
    const std::string ca = receiver.ca_file().string();
    const fs::path log = root / "received.log";

    int status = in_child([&] {
        auto guard = shell::crash::init({dsn, "quendal@0.2.22"}, ca);
        // The guard is still alive here, so the reporter's handler has to send the event before
        // the child dies of the signal.
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string received = slurp(log);
    EXPECT_NE(received.find("/api/42/store/ Sentry sentry_version=7"), std::string::npos) << received;
    EXPECT_NE(received.find("sentry_key=0123456789abcdef0123456789abcdef"), std::string::npos);
    EXPECT_NE(received.find("\"release\":\"quendal@0.2.22\""), std::string::npos);
    EXPECT_NE(received.find("\"type\":\"SIGSEGV\""), std::string::npos);

    status = in_child([&] {
        { auto guard = shell::crash::init({dsn, "quendal@0.2.22"}, ca); }
        // The guard was destroyed at the end of the inner block, so this signal must find no
        // reporter bound.
        raise(SIGSEGV);
    });
    ASSERT_NE(status, 0);  // whoever handles it now (a sanitizer, say), the child dies
    // Gives a late request time to reach the receiver before the log is compared with its earlier
    // contents.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slurp(log), received) << "a crash after the guard was released was reported";
    fs::remove_all(root);
}

TEST(CrashReporter, GivesTheThreadBackItsSignalStackWhenReleased) {
    stack_t before{}, bound{}, after{};
    ASSERT_EQ(sigaltstack(nullptr, &before), 0);
    {
        auto guard = shell::crash::init({"https://abc123@127.0.0.1:9/1", "quendal@0.2.22"});
        ASSERT_EQ(sigaltstack(nullptr, &bound), 0);
        // Binding installs its own alternate signal stack, so the pointer differs from the one in
        // place before.
        EXPECT_NE(bound.ss_sp, before.ss_sp);
    }
    // Not the freed stack: a later crash would run its handler on freed memory.
    ASSERT_EQ(sigaltstack(nullptr, &after), 0);
    // A disabled stack's pointer means nothing, so the pointers are compared only when a stack was
    // set before; the disabled flag is compared in every case.
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    if (!(before.ss_flags & SS_DISABLE)) {
        EXPECT_EQ(after.ss_sp, before.ss_sp);
    }
}

TEST(CrashReporter, ReadsOnlyWellFormedDsns) {
    // Key abc123, host o1.ingest.example.org and project 4507 become the store URL and an auth
    // header that carries the key.
    auto ep = shell::crash::parse_dsn("https://abc123@o1.ingest.example.org/4507");
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->url, "https://o1.ingest.example.org/api/4507/store/");
    EXPECT_NE(ep->auth_header.find("sentry_key=abc123"), std::string::npos);
    // Refused in turn: empty text, plain http, no key, no project, and a project that is not all
    // digits.
    for (auto bad : {"", "http://abc@host/1", "https://host/1", "https://abc@host/", "https://abc@host/x1"}) {
        EXPECT_FALSE(shell::crash::parse_dsn(bad)) << bad;
    }
    // Without a DSN nothing is bound and nothing breaks.
    auto guard = shell::crash::init({"", "quendal@0.2.22"});
}

}  // namespace
