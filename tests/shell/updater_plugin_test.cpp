#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>

#include "context/context.hpp"
#include "shell/builder.hpp"
#include "shell/plugins.hpp"
#include "support/https_server.hpp"
#include "support/minisign.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A backend whose loop runs posted tasks, as the window's loop does.
class loop_backend final : public shell::backend {
public:
    std::function<void(loop_backend&)> script;
    std::vector<std::pair<std::string, std::string>> events;
    shell::app_core* core = nullptr;
    fs::path dir;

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
    void post(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_cv.notify_one();
    }
    shell::path_resolver paths(const std::string&) const override { return {dir, dir, dir, dir, dir}; }

    /// Calls `name` and runs the loop until it is answered.
    std::pair<bool, std::string> call(std::string_view name, const json& args) {
        std::optional<std::pair<bool, std::string>> out;
        shell::responder respond([&](std::string t) { out = {true, t}; }, [&](json v) { out = {false, v.dump()}; });
        core->on_invoke("main", "quendal://localhost/", name, shell::invoke_payload{args}, respond);
        while (!out) {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return !m_tasks.empty(); })) break;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
        }
        return out.value_or(std::pair{false, std::string("no answer")});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
};

TEST(UpdaterPlugin, ChecksDownloadsWithProgressAndInstalls) {
    auto root = shell_test::temp_dir("updater-plugin");
    shell_test::https_server server(root);
    shell_test::minisign_key key;
    const std::string package(200'000, 'q');
    std::ofstream(root / "quendal.bin", std::ios::binary) << package;
    json release{{"version", "0.3.0"}, {"notes", "Neu"}, {"pub_date", "2026-02-01T00:00:00Z"},
                 {"platforms", {{"linux-x86_64", {{"url", server.url("/quendal.bin")}, {"signature", key.sign(package)}}},
                                {"linux-aarch64", {{"url", server.url("/quendal.bin")}, {"signature", key.sign(package)}}}}}};
    std::ofstream(root / "versions.json") << release.dump();

    auto ctx = context::build_application_context();
    ctx.config.plugins["updater"]["endpoints"] = json::array({server.url("/versions.json")});
    ctx.config.plugins["updater"]["pubkey"] = key.pubkey();
    auto be = std::make_unique<loop_backend>();
    auto* loop = be.get();
    loop->dir = root / "data";
    const fs::path installed = root / "bin" / "quendal";
    fs::create_directories(installed.parent_path());
    std::ofstream(installed) << "old";
    loop->script = [&](loop_backend& b) {
        auto [ok, found] = b.call("plugin:updater|check", json::object());
        ASSERT_TRUE(ok) << found;
        auto update = json::parse(found);
        EXPECT_EQ(update["currentVersion"], "0.2.22");
        EXPECT_EQ(update["version"], "0.3.0");
        EXPECT_EQ(update["date"], "2026-02-01T00:00:00Z");
        EXPECT_EQ(update["body"], "Neu");
        auto [installed_ok, text] = b.call("plugin:updater|download_and_install", {{"rid", update["rid"]}});
        EXPECT_TRUE(installed_ok) << text;
        EXPECT_EQ(text, "null");
        auto [stale, why] = b.call("plugin:updater|download_and_install", {{"rid", 99}});
        EXPECT_FALSE(stale);
        EXPECT_EQ(why, R"("no update with id 99")");
    };
    shell::builder builder;
    builder.plugin(shell::plugins::updater({server.ca_file().string(), installed}));
    auto app = builder.build(std::move(ctx), std::move(be));
    ASSERT_TRUE(app);
    app.value()->run();

    std::ifstream in(installed, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), package);
    ASSERT_GE(loop->events.size(), 3u);
    for (const auto& [name, _] : loop->events) EXPECT_EQ(name, "updater://progress");
    EXPECT_EQ(loop->events.front().second, R"({"data":{"contentLength":200000},"event":"Started"})");
    EXPECT_EQ(loop->events.back().second, R"({"event":"Finished"})");
    std::size_t sum = 0;
    for (std::size_t i = 1; i + 1 < loop->events.size(); ++i) {
        sum += json::parse(loop->events[i].second)["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, package.size());
    fs::remove_all(root);
}

}  // namespace
