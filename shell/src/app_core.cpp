#include "shell/app_core.hpp"

#include <exception>

#include "core_modules.hpp"
#include "shell/acl.hpp"

namespace shell {

namespace {
constexpr std::string_view plugin_prefix = "plugin:";
}

app_core::app_core(context ctx, std::unique_ptr<backend> be, std::vector<std::unique_ptr<plugin>> plugins,
                   state_registry states, invoke_handler handler, setup_hook hook)
    : m_ctx(std::move(ctx)),
      m_backend(std::move(be)),
      m_plugins(std::move(plugins)),
      m_states(std::move(states)),
      m_handler(std::move(handler)),
      m_setup(std::move(hook)),
      m_paths(m_backend->paths(m_ctx.config.identifier)) {
    for (auto& module : core_modules(*m_backend)) {
        bool taken = false;
        for (const auto& p : m_plugins) taken = taken || p->name() == module->name();
        if (!taken) m_plugins.push_back(std::move(module));
    }
    for (auto& p : m_plugins) p->setup(*this);
}

int app_core::run() { return m_backend->run(*this); }

void app_core::run_setup() {
    if (m_setup_done) return;
    m_setup_done = true;
    if (m_setup) (void)m_setup(*this);
}

void app_core::on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                         const invoke_payload& payload, responder& respond) {
    invoke_request request{name, payload, *this, respond, window_label, origin};
    if (name.substr(0, plugin_prefix.size()) == plugin_prefix) {
        if (!m_ctx.acl || !m_ctx.acl->allows(name, window_label, origin)) {
            respond.reject("Command " + std::string(name) + " not allowed by ACL");
            return;
        }
        std::string_view rest = name.substr(plugin_prefix.size());
        auto bar = rest.find('|');
        if (bar != std::string_view::npos) {
            std::string_view plugin_name = rest.substr(0, bar);
            for (auto& p : m_plugins) {
                if (p->name() != plugin_name) continue;
                // Plugins may throw on bad arguments; the page gets the text, never the exception.
                try {
                    if (p->handle(rest.substr(bar + 1), request)) return;
                } catch (const std::exception& e) {
                    respond.reject(e.what());
                    return;
                }
            }
        }
    } else if (m_handler && m_handler(request)) {
        return;
    }
    if (!respond.answered()) respond.reject("Command " + std::string(name) + " not found");
}

void app_core::emit(std::string_view event, std::string_view payload_json) {
    m_backend->emit_to_all(event, payload_json);
}

void app_core::exit(int code) { m_backend->exit(code); }

void app_core::restart() {
    m_restart = true;
    m_backend->exit(0);
}

}  // namespace shell
