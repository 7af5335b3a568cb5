#pragma once
// A backend owns the windows and the event loop; the application core owns everything else.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.hpp"
#include "shell/paths.hpp"

namespace shell {

class app_core;

class backend {
public:
    virtual ~backend() = default;

    /// Creates the configured windows, calls core.run_setup() once on the main thread,
    /// then runs the event loop. Returns the loop's exit code.
    virtual int run(app_core& core) = 0;
    /// Delivers an event to every window's page.
    virtual void emit_to_all(std::string_view event, std::string_view payload_json) = 0;
    /// Ends the event loop with `code`.
    virtual void exit(int code) = 0;
    /// Delivers an event to the page of window `label` only.
    virtual void emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
        (void)label;
        emit_to_all(event, payload_json);
    }
    /// Runs `task` on the main thread soon. Thread-safe: the one way back from other threads.
    virtual void post(std::function<void()> task) { task(); }

    /// What the page may ask about a window.
    struct window_state {
        std::string title;
        int inner_width = 0, inner_height = 0, outer_width = 0, outer_height = 0;
        int x = 0, y = 0;
        double scale = 1;
        bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = true;
        bool decorated = true, resizable = true;
    };
    /// The state of window `label`, nothing when there is no such window.
    [[nodiscard]] virtual std::optional<window_state> window(std::string_view label) const {
        (void)label;
        return std::nullopt;
    }
    /// The labels of the open windows.
    [[nodiscard]] virtual std::vector<std::string> window_labels() const { return {}; }

    /// The directories of this application; backends for tests point them elsewhere.
    [[nodiscard]] virtual path_resolver paths(const std::string& identifier) const {
        return path_resolver::for_identifier(identifier);
    }
};

/// The backend the program links with (WebKitGTK in the program, headless in tests).
std::unique_ptr<backend> make_default_backend();

}  // namespace shell
