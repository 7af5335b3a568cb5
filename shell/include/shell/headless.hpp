#pragma once
// A backend without windows: tests drive the application through it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_core.hpp"
#include "shell/backend.hpp"

namespace shell {

class headless_backend final : public backend {
public:
    struct options {
        std::filesystem::path app_data;   // also used for config, cache and log
        std::filesystem::path resource;
        std::string origin = "quendal://localhost/";
    };
    struct outcome {
        bool answered = false;
        bool ok = false;
        std::string text;  // the result's JSON text, or the rejection value as JSON
        std::string kept;  // where a large result was kept for the page ("" when it came in the reply)
    };
    struct emitted {
        std::string event;
        std::string payload_json;
    };
    using script = std::function<void(headless_backend&)>;

    explicit headless_backend(options opts) : m_opts(std::move(opts)) {}

    /// Runs after the set-up hook, inside the event loop, as page calls would.
    void set_script(script s) { m_script = std::move(s); }

    int run(app_core& core) override;
    void emit_to_all(std::string_view event, std::string_view payload_json) override;
    void exit(int code) override;
    [[nodiscard]] path_resolver paths(const std::string& identifier) const override;

    /// Delivers one call as the page in `window` would; a large result is fetched at once, as
    /// the page's client does.
    outcome invoke(std::string_view name, const invoke_payload& payload, std::string_view window = "main");
    /// The same, leaving a large result kept: `text` stays empty, `kept` says where it is.
    outcome invoke_unfetched(std::string_view name, const invoke_payload& payload, std::string_view window = "main");
    /// Fetches what is kept at `path` as the page in `window` would; nothing when nothing is.
    std::optional<std::string> fetch(std::string_view path, std::string_view window = "main");
    /// The page in `window` goes: its view loads another document.
    void load(std::string_view window = "main");
    /// Same, with the arguments as JSON text.
    outcome invoke_json(std::string_view name, std::string_view args_json, std::string_view window = "main");

    [[nodiscard]] const std::vector<emitted>& events() const { return m_events; }
    [[nodiscard]] const std::vector<int>& exit_requests() const { return m_exits; }
    [[nodiscard]] const std::vector<std::string>& windows() const { return m_windows; }
    [[nodiscard]] app_core* core() const { return m_core; }

private:
    options m_opts;
    script m_script;
    app_core* m_core = nullptr;
    std::vector<emitted> m_events;
    std::vector<int> m_exits;
    std::vector<std::string> m_windows;
};

}  // namespace shell
