#pragma once
// What the application's own code sees of the running shell.
#include <functional>
#include <string>
#include <string_view>

#include "shell/context.hpp"
#include "shell/paths.hpp"
#include "shell/state.hpp"

namespace shell {

class app_handle {
public:
    virtual ~app_handle() = default;

    /// The managed state of type T (registered with builder::manage).
    template <class T>
    [[nodiscard]] T& state() const {
        return states().get<T>();
    }
    [[nodiscard]] virtual const state_registry& states() const = 0;
    [[nodiscard]] virtual const path_resolver& path() const = 0;
    [[nodiscard]] virtual const context& ctx() const = 0;

    /// Sends `event` with a JSON payload to every window.
    virtual void emit(std::string_view event, std::string_view payload_json) = 0;
    /// Asks the event loop to end; the process then exits with `code`.
    virtual void exit(int code) = 0;
    /// Ends the loop and starts the program anew.
    virtual void restart() = 0;
    /// Runs `task` on the main thread soon. Thread-safe.
    virtual void post(std::function<void()> task) { task(); }
};

}  // namespace shell
