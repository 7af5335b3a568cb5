// The updater plugin: network work on worker threads, answers on the main thread.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "plugins/args.hpp"
#include "shell/app.hpp"
#include "shell/plugins.hpp"
#include "shell/updater.hpp"

namespace shell::plugins {

namespace {

using json = nlohmann::json;

// A rejection the page can word: the kind of failure beside its technical text.
json failure(const error& e) { return {{"kind", e.kind}, {"message", e.message}}; }

std::filesystem::path running_program() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

class updater_plugin final : public plugin {
public:
    explicit updater_plugin(updater_overrides o) : m_overrides(std::move(o)) {}
    ~updater_plugin() override {
        // The window is gone: a transfer under way ends now instead of when the host answers.
        m_closing->store(true);
        for (auto& w : m_workers) w.thread.join();
    }

    std::string_view name() const override { return "updater"; }

    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "check") check(r);
        else if (command == "download_and_install") download_and_install(r);
        else not_supported(r);  // download and install apart: the page uses the pair only
        return true;
    }

private:
    updater::settings settings_for(const invoke_request& r) const {
        auto s = updater::from_context(r.app.ctx());
        if (!m_overrides.ca_file.empty()) s.ca_file = m_overrides.ca_file;
        s.install_path = m_overrides.install_path.empty() ? running_program() : m_overrides.install_path;
        s.closing = m_closing;
        if (!m_overrides.package_db.empty()) s.package_db = m_overrides.package_db;
        return s;
    }

    void check(invoke_request& r) {
        auto s = settings_for(r);
        if (auto t = optional<long>(r, "timeout"); t && *t > 0) s.timeout_ms = *t;
        app_handle* app = &r.app;
        responder respond = r.respond;  // answered later, on the main thread
        start([this, s, app, respond]() mutable {
            auto found = updater::check(s);
            // Here, off the main thread: it reads the package database.
            std::string refusal;
            if (found && found.value()) {
                if (auto ok = updater::replaceable(s.install_path, s.package_db); !ok) refusal = ok.kind();
            }
            app->post([this, s, respond, refusal, found = std::move(found)]() mutable {
                if (!found) {
                    respond.reject(failure(found.failure()));
                    return;
                }
                if (!found.value()) {
                    respond.resolve("null");
                    return;
                }
                auto rid = ++m_next;
                const auto& rel = *found.value();
                json out{{"rid", rid}, {"currentVersion", s.current_version}, {"version", rel.version}};
                if (!rel.pub_date.empty()) out["date"] = rel.pub_date;
                if (!rel.notes.empty()) out["body"] = rel.notes;
                // A program file of the package manager is its to update; one of no package that
                // this user cannot replace needs someone with the rights to it.
                out["installable"] = refusal.empty();
                if (!refusal.empty()) out["refusal"] = refusal;
                m_releases.emplace(rid, rel);
                respond.resolve(out.dump());
            });
        });
    }

    void download_and_install(invoke_request& r) {
        auto rid = required<std::uint64_t>(r, "rid");
        auto it = m_releases.find(rid);
        if (it == m_releases.end()) {
            r.respond.reject(failure({"no update with id " + std::to_string(rid), updater::failure::stale}));
            return;
        }
        if (m_downloading) {
            r.respond.reject(failure({"an update is already being downloaded", updater::failure::busy}));
            return;
        }
        auto s = settings_for(r);
        // `apply` refuses a program file it may not replace before the download starts.
        m_downloading = true;
        app_handle* app = &r.app;
        responder respond = r.respond;  // answered later, on the main thread
        start([this, s, rel = it->second, app, respond]() mutable {
            auto progress = [app](json payload) {
                app->post([app, text = payload.dump()] { app->emit("updater://progress", text); });
            };
            updater::progress p;
            p.started = [&](std::optional<std::uint64_t> length) {
                json data = json::object();
                if (length && *length > 0) data["contentLength"] = *length;
                progress({{"event", "Started"}, {"data", data}});
            };
            p.chunk = [&](std::size_t n) { progress({{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
            p.finished = [&] { progress({{"event", "Finished"}}); };
            auto outcome = updater::apply(s, rel, p);
            app->post([this, respond, outcome]() mutable {
                m_downloading = false;
                if (outcome) respond.resolve("null");
                else respond.reject(failure(outcome.failure()));
            });
        });
    }

    updater_overrides m_overrides;
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    std::map<std::uint64_t, updater::release> m_releases;
    std::uint64_t m_next = 0;
    bool m_downloading = false;  // main thread only
    struct worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Runs `job` on a thread of its own; threads of finished jobs are joined on the way.
    template <class F>
    void start(F job) {
        std::erase_if(m_workers, [](worker& w) {
            if (!w.done->load()) return false;
            w.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([job = std::move(job), done]() mutable {
                                 job();
                                 done->store(true);
                             }),
                             done});
    }

    std::vector<worker> m_workers;
};

}  // namespace

std::unique_ptr<plugin> updater() { return updater(updater_overrides{}); }
std::unique_ptr<plugin> updater(updater_overrides overrides) {
    return std::make_unique<updater_plugin>(std::move(overrides));
}

}  // namespace shell::plugins
