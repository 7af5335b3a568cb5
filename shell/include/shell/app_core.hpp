#pragma once
// The running application, shared by every backend: what the page posts, routing of calls, the
// answers kept for the pages, state, paths, events.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/invoke.hpp"
#include "shell/plugin.hpp"
#include "shell/result.hpp"

namespace shell {

using setup_hook = std::function<result<void>(app_handle&)>;

// What the page posts to the bridge: one JSON text {"cmd": name, "args": value}.

/// The shell's plugin commands are named "plugin:<module>|<command>".
inline constexpr std::string_view plugin_prefix = "plugin:";

/// Readies a call's parsed arguments for `cmd`: the program's own commands name an integer that
/// does not fit by its digits; plugin commands take JSON values as the library reads them.
void ready_call_args(std::string_view cmd, nlohmann::json& args);

struct page_message {
    std::string cmd;
    invoke_payload payload;  // `args`, an empty object when missing
};

/// The largest posted text taken, in bytes. The page's largest calls (a store file's whole
/// shortcut map, a visit with its query) are a few kilobytes.
inline constexpr std::size_t max_message_bytes = std::size_t{1} << 20;

/// Decodes one posted text. Refuses, with a text that says why, anything that is not such an
/// object, and, before parsing it, text longer than `max_message_bytes` or nested deeper than
/// `max_json_depth`.
[[nodiscard]] result<page_message> decode_page_message(std::string_view text);

/// From this size on an answer is kept for the page to fetch instead of sent in the reply: the
/// text of a reply is copied and converted several times on its way into the page, a fetched
/// body is not.
inline constexpr std::size_t large_answer = 64 * 1024;
/// Where a kept answer is served: this, then its random id.
inline constexpr std::string_view answer_prefix = "/__answer/";

/// How a call is answered to the backend that delivered it.
struct reply {
    enum class kind { answer, kept, rejection };
    kind how;
    std::string text;  // the answer's JSON text, the path a kept answer is served at, or the rejection's JSON

    /// A rejection carrying `value`. An error text may quote a file name that is not UTF-8.
    static reply rejected(const nlohmann::json& value) {
        return {kind::rejection, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    }
};
using reply_fn = std::function<void(reply)>;

/// The large answers kept for the pages, each fetched once by the window it was made for. What a
/// page never fetches goes when its window loads another document or closes, and in any case
/// within the bounds: the oldest go first once the kept texts together would pass `bytes`, and
/// whatever was kept longer ago than `age` goes when the next answer is kept. The newest answer
/// always stays, however large. Main thread only.
class kept_answers {
public:
    using clock = std::chrono::steady_clock;
    struct bounds {
        std::size_t bytes;
        clock::duration age;
    };
    /// About three times the largest answer a law gives (the index of a law as long as the civil
    /// code, some 10 MB), so that two such laws opened at once still fit; a page fetches what it
    /// asked for within a few frames, so a minute-old answer was given up.
    static constexpr bounds default_bounds{32u << 20, std::chrono::seconds(60)};

    explicit kept_answers(bounds b = default_bounds, std::function<clock::time_point()> now = clock::now);

    /// Keeps `text` for window `label`; answers the path it is served at.
    std::string keep(std::string_view label, std::string text);
    /// Takes the answer kept at `path` for window `label`; nothing when there is none (taken,
    /// dropped, unknown, or another window's).
    std::optional<std::string> take(std::string_view label, std::string_view path);
    /// Drops what is kept for window `label`.
    void drop(std::string_view label);
    /// The number of kept answers and their bytes.
    [[nodiscard]] std::size_t count() const { return m_kept.size(); }
    [[nodiscard]] std::size_t bytes() const { return m_bytes; }

private:
    struct kept {
        std::string path, label, text;
        clock::time_point at;
    };
    void erase(std::size_t i);

    bounds m_bounds;
    std::function<clock::time_point()> m_now;
    std::vector<kept> m_kept;  // oldest first
    std::size_t m_bytes = 0;
};

class app_core final : public app_handle {
public:
    app_core(context ctx, std::unique_ptr<backend> be, std::vector<std::unique_ptr<plugin>> plugins,
             state_registry states, invoke_handler handler, setup_hook hook);

    /// Runs the event loop through the backend; returns its exit code.
    int run();

    /// Makes the data folder (or records why it cannot serve) and sets the plugins up, once. The
    /// backend calls it when it knows it can run (a display is there), so that a start that
    /// cannot show a window leaves nothing behind; run_setup() calls it too.
    void prepare_app_data();

    /// Called by the backend once the windows exist; runs the set-up hook exactly once.
    void run_setup();

    /// Every call from a page goes through here: permission check for "plugin:" names,
    /// then the plugin or the command handler; a declined call is rejected as not found.
    void on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                   const invoke_payload& payload, responder& respond);
    /// The same for a backend: a large answer is kept for the window to fetch, a rejection comes
    /// as its JSON text.
    void on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                   const invoke_payload& payload, reply_fn send);

    /// One text the page posted, read and answered as `on_invoke` answers. Answers true when it
    /// was the bridge's hello (answered null), which tells the backend that the page is ready.
    bool on_message(std::string_view window_label, std::string_view origin, std::string_view text, reply_fn send);

    /// What is kept for the pages; the backend serves it and says when a window's document goes.
    [[nodiscard]] kept_answers& answers() { return m_answers; }

    // app_handle
    [[nodiscard]] const state_registry& states() const override { return m_states; }
    [[nodiscard]] const path_resolver& path() const override { return m_paths; }
    [[nodiscard]] const context& ctx() const override { return m_ctx; }
    void emit(std::string_view event, std::string_view payload_json) override;
    void exit(int code) override;
    void restart() override;
    void post(std::function<void()> task) override { m_backend->post(std::move(task)); }

    [[nodiscard]] backend& be() { return *m_backend; }
    [[nodiscard]] bool restart_requested() const { return m_restart; }

private:
    context m_ctx;
    std::unique_ptr<backend> m_backend;
    std::vector<std::unique_ptr<plugin>> m_plugins;
    state_registry m_states;
    invoke_handler m_handler;
    setup_hook m_setup;
    path_resolver m_paths;
    kept_answers m_answers;
    bool m_prepared = false;
    bool m_setup_done = false;
    bool m_restart = false;
};

}  // namespace shell
