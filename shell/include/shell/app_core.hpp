#pragma once
// The running application, shared by every backend: routing of calls, state, paths, events.
#include <functional>
#include <memory>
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
    bool m_prepared = false;
    bool m_setup_done = false;
    bool m_restart = false;
};

}  // namespace shell
