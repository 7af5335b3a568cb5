// Kills the program's start-up at random moments and checks that the next start succeeds with
// every acknowledged write kept: startup_kill [--kills N] [--seed S] [--dir D]
//
// Each round forks a child that starts the program on a headless backend (the real start
// function and bring-up) and kills it with SIGKILL after a random delay drawn over the length of
// an unkilled start. Then a second child starts normally and must come up; it checks the user
// database (PRAGMA integrity_check), finds every bookmark and visit acknowledged so far, and
// writes one more of each, acknowledged to the parent through a pipe only once answered.
// Rounds cycle through a first start (no data directory), a start of a database that holds
// data, a start after `reset`, a start of a database whose version mark is wrong (kept aside,
// its rows carried over into a new one), each followed by one more start with data.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "shell/headless.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using shell::headless_backend;

constexpr int law_count = 300;

struct paths {
    fs::path root, data, program;
};

struct acknowledged {
    std::set<std::int64_t> bookmarks;  // law ids set
    std::set<std::string> visits;      // labels
};

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "startup_kill: %s\n", text.c_str());
    std::exit(1);
}

// The program on a headless backend; `script` runs after set-up, as the page's calls would.
int run_program(const paths& p, const headless_backend::script& script) {
    auto be = std::make_unique<headless_backend>(headless_backend::options{p.data, p.program});
    if (script) be->set_script(script);
    return app_lib::run_with(std::move(be));
}

void quiet() {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

// Runs `body` in a child; answers its exit status and what it wrote to the pipe.
template <class F>
std::pair<int, std::string> in_child(F body, int kill_after_us = -1, bool* killed = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) die("pipe failed");
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        quiet();
        FILE* out = ::fdopen(fds[1], "w");
        int code = body(out);
        std::fflush(out);
        std::_Exit(code);
    }
    ::close(fds[1]);
    int status = 0;
    bool reaped = false;
    if (kill_after_us >= 0) {
        ::usleep(static_cast<useconds_t>(kill_after_us));
        reaped = ::waitpid(pid, &status, WNOHANG) == pid;  // already gone: it finished first
        if (!reaped) ::kill(pid, SIGKILL);
        if (killed) *killed = !reaped;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (!reaped) ::waitpid(pid, &status, 0);
    return {status, text};
}

// A normal start that must come up: checks the database and the acknowledged writes, then
// writes one bookmark and one visit. Writes "ok", "ack-bookmark N", "ack-visit L" or "fail ...".
int check_and_write(const paths& p, const acknowledged& before, int round, FILE* out) {
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(out, "fail %s\n", what.c_str());
        ++failures;
    };
    int code = run_program(p, [&](headless_backend& h) {
        auto err = h.invoke_json("db_err", "{}");
        if (!err.ok || err.text != "\"\"") return fail("start-up failed: " + err.text);
        {
            fixture::database user(p.data / "quendal.sqlite");
            auto integrity = user.scalar("PRAGMA integrity_check");
            if (integrity != "ok") fail("integrity_check: " + integrity);
        }
        auto marks = h.invoke_json("law_bookmarks", "{}");
        auto visits = h.invoke_json("history_latest", R"({"limit":-1})");
        if (!marks.ok || !visits.ok) return fail("reading failed: " + marks.text + " " + visits.text);
        std::set<std::int64_t> have_marks;
        for (const auto& law : nlohmann::json::parse(marks.text)) have_marks.insert(law.at("id").get<std::int64_t>());
        std::set<std::string> have_visits;
        for (const auto& v : nlohmann::json::parse(visits.text)) have_visits.insert(v.at("label").get<std::string>());
        for (auto id : before.bookmarks) {
            if (!have_marks.contains(id)) fail("acknowledged bookmark lost: law " + std::to_string(id));
        }
        for (const auto& label : before.visits) {
            if (!have_visits.contains(label)) fail("acknowledged visit lost: " + label);
        }
        const std::int64_t law = round % law_count + 1;
        auto set = h.invoke_json("set_bookmark_for_law_id", R"({"lawId":)" + std::to_string(law) + R"(,"bookmark":true})");
        if (set.ok) std::fprintf(out, "ack-bookmark %lld\n", static_cast<long long>(law));
        const std::string label = "round-" + std::to_string(round);
        auto push = h.invoke_json("history_push", R"({"name":"law-id","label":")" + label + R"(","path":"/law","query":""})");
        if (push.ok) std::fprintf(out, "ack-visit %s\n", label.c_str());
        if (!set.ok || !push.ok) fail("writing failed: " + set.text + " " + push.text);
        std::fprintf(out, "ok\n");
    });
    return failures == 0 && code == 0 ? 0 : 1;
}

int reset_program(const paths& p, FILE* out) {
    run_program(p, [&](headless_backend& h) {
        auto r = h.invoke_json("reset", "{}");
        if (r.ok && r.text == "true") std::fprintf(out, "ack-reset\n");
    });
    return 0;
}

// Microseconds of an unkilled start in this state, the median of a few.
int start_length_us(const paths& p, const std::function<void()>& arrange) {
    std::vector<int> lengths;
    for (int i = 0; i < 5; ++i) {
        arrange();
        auto t0 = clock_type::now();
        in_child([&](FILE*) { return run_program(p, {}); });
        lengths.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - t0).count()));
    }
    std::sort(lengths.begin(), lengths.end());
    return lengths[lengths.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 300;
    unsigned seed = std::random_device{}();
    fs::path root = fs::temp_directory_path() / ("quendal-kill-" + std::to_string(::getpid()));
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--kills") kills = std::atoi(argv[i + 1]);
        else if (opt == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (opt == "--dir") root = argv[i + 1];
        else die("unknown option " + opt);
    }
    const paths p{root, root / "data", root / "program"};
    fs::remove_all(root);
    fs::create_directories(p.program / "resources");
    // Several megabytes, so that the copy of the resource database is a window of its own.
    fixture::build_library(p.program / "resources" / "default.sqlite", law_count, 200, 8u << 20);

    acknowledged acked;
    auto apply = [&](const std::string& text) {
        std::size_t at = 0;
        bool ok = false;
        while (at < text.size()) {
            auto nl = text.find('\n', at);
            std::string line = text.substr(at, nl - at);
            at = nl == std::string::npos ? text.size() : nl + 1;
            if (line.starts_with("ack-bookmark ")) acked.bookmarks.insert(std::stoll(line.substr(13)));
            else if (line.starts_with("ack-visit ")) acked.visits.insert(line.substr(10));
            else if (line == "ok") ok = true;
            else if (line.starts_with("fail ")) std::fprintf(stderr, "  %s\n", line.c_str() + 5);
        }
        return ok;
    };

    const int first_us = start_length_us(p, [&] { fs::remove_all(p.data); });
    const int again_us = start_length_us(p, [] {});
    auto unmark = [&] { fixture::database(p.data / "quendal.sqlite").exec("PRAGMA user_version = 4320"); };
    const int unmarked_us = start_length_us(p, unmark);
    std::printf("SQLite start-up kill test: seed %u; an unkilled first start takes %.1f ms, a later one %.1f ms, "
                "one that replaces an unusable database %.1f ms\n",
                seed, first_us / 1000.0, again_us / 1000.0, unmarked_us / 1000.0);

    std::mt19937 rng(seed);
    const char* names[] = {"first start", "start after reset", "start with data", "start, wrong mark"};
    int killed_in[4] = {}, finished_in[4] = {};
    std::size_t checked_marks = 0, checked_visits = 0;
    for (int round = 0; round < kills; ++round) {
        constexpr int cycle[] = {0, 2, 1, 2, 3, 2};
        const int kind = cycle[round % 6];
        if (kind == 0) {
            fs::remove_all(p.data);
            acked = {};
        } else if (kind == 1) {
            auto [status, text] = in_child([&](FILE* out) { return reset_program(p, out); });
            if (text.find("ack-reset") == std::string::npos) die("round " + std::to_string(round) + ": reset failed");
            acked = {};  // what reset promises to clear
        } else if (kind == 3) {
            unmark();  // every row stays readable: nothing acknowledged may go
        }
        const int span = kind == 0 ? first_us : kind == 3 ? unmarked_us : again_us;
        const int delay = std::uniform_int_distribution<int>(0, span)(rng);
        bool killed = false;
        in_child([&](FILE*) { return run_program(p, {}); }, delay, &killed);
        (killed ? killed_in : finished_in)[kind]++;

        checked_marks += acked.bookmarks.size();
        checked_visits += acked.visits.size();
        auto [status, text] = in_child([&](FILE* out) { return check_and_write(p, acked, round, out); });
        if (!apply(text) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            die("round " + std::to_string(round) + " (" + names[kind] + ", killed after " + std::to_string(delay) +
                " µs): the next start failed; data left in " + root.string() + "; rerun with --seed " +
                std::to_string(seed));
        }
    }
    int killed_total = 0;
    for (int k = 0; k < 4; ++k) {
        killed_total += killed_in[k];
        std::printf("  %-18s killed %4d times mid-start, %3d starts ended before their kill\n", names[k], killed_in[k],
                    finished_in[k]);
    }
    std::printf("%d kills in %d rounds: every following start came up, integrity_check ok, %zu acknowledged bookmarks "
                "and %zu visits checked, none lost\n",
                killed_total, kills, checked_marks, checked_visits);
    fs::remove_all(root);
    return 0;
}
