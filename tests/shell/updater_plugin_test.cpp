/*
 * Tests the updater plugin end to end against a local HTTPS server. update_host serves a package
 * and a release manifest signed with a fresh minisign key, and writes an old program file.
 * run_updater_app builds an app with only the updater plugin, configured for that host, and runs a
 * script on loop_backend, whose run executes the script on the calling thread and whose posted
 * tasks run only while the script waits for an answer. The tests check the offer, the download
 * with progress events, the refusal of a second concurrent download and the refusal to replace a
 * program the user cannot write.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <tuple>

#include "context/context.hpp"
#include "shell/builder.hpp"
#include "shell/plugins.hpp"
#include "support/https_server.hpp"
#include "support/minisign.hpp"
#include "support/restricted.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A backend whose loop runs posted tasks, as the window's loop does.
class loop_backend final : public shell::backend {
public:
    std::function<void(loop_backend&)> script;
    // Every emitted event as name and payload, returned by run_updater_app after the run.
    std::vector<std::pair<std::string, std::string>> events;
    shell::app_core* core = nullptr;
    fs::path dir;

    // core is kept so send can reach the invoke handler; setup runs first so the plugins are ready
    // when the script calls them.
    int run(shell::app_core& c) override {
        core = &c;
        c.run_setup();
        script(*this);
        return 0;
    }
    void emit_to_all(std::string_view event, std::string_view payload) override {
        events.emplace_back(event, payload);
    }
    void exit(int) override {}
    // post may be called from other threads, so the queue is guarded and a waiting loop is woken.
    void post(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_cv.notify_one();
    }
    // All five resolved folders are the same data folder.
    shell::path_resolver paths(const std::string&) const override { return {dir, dir, dir, dir, dir}; }

    using answer = std::optional<std::pair<bool, std::string>>;
    /// Calls `name`; `out` is filled when it is answered.
    void send(std::string_view name, const json& args, answer& out) {
        // The first callback receives success text, the second an error value, dumped to text.
        shell::responder respond([&out](std::string t) { out = {true, t}; }, [&out](json v) { out = {false, v.dump()}; });
        // Calls as window "main" from the app's own origin, with args as the payload.
        core->on_invoke("main", "quendal://localhost/", name, shell::invoke_payload{args}, respond);
    }
    /// Runs the loop until `out` is answered.
    std::pair<bool, std::string> wait(answer& out) {
        while (!out) {
            std::unique_lock lock(m_mutex);
            // Waits up to 20 seconds for a task; if none arrives the loop stops and the unanswered
            // call gives "no answer" instead of blocking forever.
            if (!m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return !m_tasks.empty(); })) break;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The lock is released before running so a task can post further tasks without
            // deadlock.
            lock.unlock();
            task();
        }
        return out.value_or(std::pair{false, std::string("no answer")});
    }
    /// Calls `name` and runs the loop until it is answered.
    std::pair<bool, std::string> call(std::string_view name, const json& args) {
        answer out;
        send(name, args, out);
        return wait(out);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
};

using events = std::vector<std::pair<std::string, std::string>>;

/// Runs `script` in an app whose updater asks `endpoint` and installs to `installed` (unless the
/// package database `package_db` owns it); answers the events emitted meanwhile.
events run_updater_app(const shell_test::https_server& server, const std::string& endpoint, const std::string& pubkey,
                       const fs::path& installed, const fs::path& package_db,
                       const std::function<void(loop_backend&)>& script) {
    auto ctx = context::build_application_context();
    // Endpoint list and public key are set in the plugin config before build, so the app is built
    // with them.
    ctx.config.plugins["updater"]["endpoints"] = json::array({endpoint});
    ctx.config.plugins["updater"]["pubkey"] = pubkey;
    auto be = std::make_unique<loop_backend>();
    be->dir = server.root() / "data";
    be->script = script;
    auto* loop = be.get();
    shell::builder builder;
    // The server's certificate file is passed as the trusted CA, so its self-signed certificate
    // verifies.
    builder.plugin(shell::plugins::updater({server.ca_file().string(), installed, package_db}));
    auto app = builder.build(std::move(ctx), std::move(be));
    // A failed build comes back as a single event pair naming the failure with the error text, so
    // the test sees it in the result.
    if (!app) return {{"build failed", app.err()}};
    app.value()->run();
    return loop->events;
}

std::string slurp(const fs::path& p) {
    // Binary mode, so the package bytes compare exactly.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Both Linux architectures point at the same package and signature, so the test runs on either.
json release_for(const std::string& url, const std::string& signature) {
    return {{"version", "0.3.0"}, {"notes", "Neu"}, {"pub_date", "2026-02-01T00:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}},
                           {"linux-aarch64", {{"url", url}, {"signature", signature}}}}}};
}

/// An update host serving `package` as quendal.bin (at `route` + "quendal.bin" in the
/// manifest) and a program file `installed` that holds `old`.
struct update_host {
    update_host(const std::string& name, const std::string& pkg, const std::string& route, const std::string& old)
        : root(shell_test::temp_dir(name)), package(pkg) {
        server = std::make_unique<shell_test::https_server>(root);
        std::ofstream(root / "quendal.bin", std::ios::binary) << package;
        // The manifest points at route plus "quendal.bin" on this server, with a signature over
        // the package bytes.
        std::ofstream(root / "versions.json") << release_for(server->url(route + "quendal.bin"), key.sign(package)).dump();
        fs::create_directories(installed.parent_path());
        std::ofstream(installed) << old;
    }
    ~update_host() {
        // The server is stopped before its folder is deleted.
        server.reset();
        fs::remove_all(root);
    }
    events run(const std::function<void(loop_backend&)>& script) const {
        return run_updater_app(*server, server->url("/versions.json"), key.pubkey(), installed, package_db, script);
    }
    fs::path root;
    std::string package;
    std::unique_ptr<shell_test::https_server> server;
    shell_test::minisign_key key;
    // Derived from root, so it must stay declared after root.
    fs::path installed = root / "usr" / "bin" / "quendal";
    fs::path package_db = root / "dpkg";  // empty: no package owns the program
};

TEST(UpdaterPlugin, ChecksDownloadsWithProgressAndInstalls) {
    const update_host host("updater-plugin", std::string(200'000, 'q'), "/", "old");
    // std::tie yields references, so these names refer to the host's members without copying.
    const auto& [package, installed] = std::tie(host.package, host.installed);
    auto emitted = host.run([&](loop_backend& b) {
        // check answers the offer with a rid that download_and_install takes.
        auto [ok, found] = b.call("plugin:updater|check", json::object());
        ASSERT_TRUE(ok) << found;
        auto update = json::parse(found);
        EXPECT_EQ(update["currentVersion"], "0.2.22");
        EXPECT_EQ(update["version"], "0.3.0");
        EXPECT_EQ(update["date"], "2026-02-01T00:00:00Z");
        EXPECT_EQ(update["body"], "Neu");
        EXPECT_EQ(update["installable"], true);
        EXPECT_FALSE(update.contains("refusal"));
        auto [installed_ok, text] = b.call("plugin:updater|download_and_install", {{"rid", update["rid"]}});
        EXPECT_TRUE(installed_ok) << text;
        // A finished install answers "null".
        EXPECT_EQ(text, "null");
        auto [stale, why] = b.call("plugin:updater|download_and_install", {{"rid", 99}});
        EXPECT_FALSE(stale);
        // Errors are JSON objects with a kind and a message; an unknown id is "stale".
        EXPECT_EQ(json::parse(why), (json{{"kind", "stale"}, {"message", "no update with id 99"}}));
    });

    EXPECT_EQ(slurp(installed), package);
    // At least Started, one chunk and Finished.
    ASSERT_GE(emitted.size(), 3u);
    for (const auto& [name, _] : emitted) EXPECT_EQ(name, "updater://progress");
    EXPECT_EQ(emitted.front().second, R"({"data":{"contentLength":200000},"event":"Started"})");
    EXPECT_EQ(emitted.back().second, R"({"event":"Finished"})");
    std::size_t sum = 0;
    // Each event between the first and last carries a chunkLength; together they must sum to
    // 200000, the package size.
    for (std::size_t i = 1; i + 1 < emitted.size(); ++i) {
        sum += json::parse(emitted[i].second)["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, package.size());
}

TEST(UpdaterPlugin, StartsNoSecondDownloadWhileOneRuns) {
    // No length announced: the page shows no progress bar, so the shell must hold the line.
    const update_host host("updater-busy", std::string(50'000, 'b'), "/slow/unannounced/", "old");
    host.run([&](loop_backend& b) {
        auto rid = json::parse(b.call("plugin:updater|check", json::object()).second)["rid"];
        loop_backend::answer first;
        // send does not wait, so the first download is still running when the second call is
        // answered.
        b.send("plugin:updater|download_and_install", {{"rid", rid}}, first);
        auto [second_ok, why] = b.call("plugin:updater|download_and_install", {{"rid", rid}});
        EXPECT_FALSE(second_ok);
        EXPECT_EQ(json::parse(why), (json{{"kind", "busy"}, {"message", "an update is already being downloaded"}}));
        // wait then runs the loop until the first download answers success.
        EXPECT_EQ(b.wait(first), (std::pair<bool, std::string>{true, "null"}));
        // Once it has ended, another may start.
        EXPECT_TRUE(b.call("plugin:updater|download_and_install", {{"rid", rid}}).first);
    });
    EXPECT_EQ(slurp(host.installed), host.package);
}

TEST(UpdaterPlugin, OffersButNeverDownloadsAnUpdateForAProgramTheUserCannotReplace) {
    // The program as a package installed it (writable, also by root), and one the user cannot write.
    for (const bool packaged : {true, false}) {
        const update_host host("updater-system", std::string(1000, 's'), "/", "system program");
        const auto& installed = host.installed;
        // Failures are collected as text instead of EXPECTs because in the not-writable case this
        // runs in a forked child whose only way back is this string.
        auto offer_only = [&] {
            // The default text remains only if the script never ran.
            std::string out = "the app did not run";
            auto emitted = host.run([&](loop_backend& b) {
                out.clear();
                auto [ok, found] = b.call("plugin:updater|check", json::object());
                auto update = json::parse(found);
                const auto refusal = packaged ? "system-managed" : "not-writable";
                // The offer must still name the new version but be marked not installable, with
                // "system-managed" for a packaged program and "not-writable" otherwise.
                if (!ok || update["version"] != "0.3.0" || update["installable"] != false || update["refusal"] != refusal) {
                    out += "check: " + found + "; ";
                }
                auto [installed_ok, why] = b.call("plugin:updater|download_and_install", {{"rid", update["rid"]}});
                if (installed_ok || json::parse(why)["kind"] != refusal) out += "download: " + why + "; ";
            });
            if (!emitted.empty()) out += "events were emitted: " + emitted.front().first + "; ";
            return out;
        };
        std::string failure;
        if (packaged) {
            fs::create_directories(host.package_db / "info");
            // The package's file list names the program path, which marks it as owned by a
            // package.
            std::ofstream(host.package_db / "info" / "quendal.list") << "/.\n" << installed.string() << "\n";
            failure = offer_only();
        } else {
            // Root writes past permission bits: as root the folder is mounted read-only instead.
            const bool as_root = ::geteuid() == 0;
            // For a normal user, leaving only read and exec on the folder is enough, and
            // run_restricted keeps the same user.
            if (!as_root) fs::permissions(installed.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            failure = shell_test::run_restricted(
                as_root ? shell_test::restriction::read_only_mount : shell_test::restriction::other_user,
                installed.parent_path(), offer_only);
        }
        EXPECT_EQ(failure, "") << (packaged ? "packaged" : "not writable");
        EXPECT_EQ(slurp(installed), "system program");
        // The server's request log must hold only the manifest request.
        EXPECT_EQ(slurp(host.root / "requested.log"), "/versions.json\n") << "the package is never requested";
        // The folder still holds just the program file, so no download or temporary was left.
        EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
        // Write permission is restored so the host's destructor can remove the folder.
        fs::permissions(installed.parent_path(), fs::perms::all);
    }
}

}  // namespace
