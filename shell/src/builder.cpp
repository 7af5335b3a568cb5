/*
 * Gathers plugins, an invoke handler and a setup hook through chained calls. build checks that
 * there is a backend, at least one configured window and no plugin name used twice, then moves
 * everything into a new app_core.
 */
#include "shell/builder.hpp"

#include <set>
#include <string>

namespace shell {

builder& builder::plugin(std::unique_ptr<shell::plugin> p) {
    m_plugins.push_back(std::move(p));
    return *this;
}

builder& builder::invoke_handler(shell::invoke_handler handler) {
    m_handler = std::move(handler);
    return *this;
}

builder& builder::setup(setup_hook hook) {
    m_setup = std::move(hook);
    return *this;
}

result<std::unique_ptr<app_core>> builder::build(context ctx, std::unique_ptr<backend> be) {
    if (!be) return error{"no backend"};
    if (ctx.config.windows.empty()) return error{"the configuration lists no window"};
    // std::less<> lets the set compare the plugins' names directly; emplace stores a copy of each
    // name and reports a duplicate through `.second`.
    std::set<std::string, std::less<>> names;
    for (const auto& p : m_plugins) {
        if (!names.emplace(p->name()).second) return error{"plugin " + std::string(p->name()) + " registered twice"};
    }
    // The plugins, handler and hook are moved out of the builder, so it no longer holds them
    // afterwards.
    return std::make_unique<app_core>(std::move(ctx), std::move(be), std::move(m_plugins), std::move(m_states),
                                      std::move(m_handler), std::move(m_setup));
}

}  // namespace shell
