#pragma once
// Assembles an application: plugins, managed state, command handler, set-up hook.
#include <functional>
#include <memory>
#include <vector>

#include "shell/app_core.hpp"
#include "shell/backend.hpp"
#include "shell/plugin.hpp"
#include "shell/result.hpp"

namespace shell {

class builder {
public:
    /// Plugins are kept in registration order.
    builder& plugin(std::unique_ptr<shell::plugin> p);
    template <class T>
    builder& manage(std::shared_ptr<T> value) {
        m_states.manage<T>(std::move(value));
        return *this;
    }
    builder& invoke_handler(shell::invoke_handler handler);
    builder& setup(setup_hook hook);

    /// Fails when the context lists no window or a plugin name is taken twice.
    result<std::unique_ptr<app_core>> build(context ctx, std::unique_ptr<backend> be);

private:
    std::vector<std::unique_ptr<shell::plugin>> m_plugins;
    state_registry m_states;
    shell::invoke_handler m_handler;
    setup_hook m_setup;
};

}  // namespace shell
