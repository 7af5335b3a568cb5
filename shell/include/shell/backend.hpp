#pragma once
// A backend owns the windows and the event loop; the application core owns everything else.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
    /// The directories of this application; backends for tests point them elsewhere.
    [[nodiscard]] virtual path_resolver paths(const std::string& identifier) const {
        return path_resolver::for_identifier(identifier);
    }
};

/// The backend the program links with (WebKitGTK in the program, headless in tests).
std::unique_ptr<backend> make_default_backend();

}  // namespace shell
