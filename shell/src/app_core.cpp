#include "shell/app_core.hpp"

#include <sys/stat.h>

#include <exception>
#include <optional>
#include <string>

#include "core_modules.hpp"
#include "shell/acl.hpp"
#include "shell/json_guard.hpp"
#include "shell/message.hpp"

namespace shell {

namespace {

// Arguments refused before any handler sees them: nesting that the JSON library's recursive
// copy and dump would follow down the stack, and, for the shell's own commands, texts that
// are not UTF-8 (they could be stored, but never answered or saved again).
std::optional<std::string> refused_args(std::string_view name, const invoke_payload& payload, bool plugin) {
    const auto* args = std::get_if<nlohmann::json>(&payload);
    if (!args) return std::nullopt;
    auto refusal = [&](std::string_view reason, const auto& bad) -> std::optional<std::string> {
        if (args->is_object()) {
            for (const auto& [key, value] : args->items()) {
                if (bad(value)) return "invalid args `" + key + "` for command " + std::string(name) + ": " + std::string(reason);
            }
        }
        return "invalid args for command " + std::string(name) + ": " + std::string(reason);
    };
    if (json_deeper_than(*args)) {
        static const std::string deep = "nested deeper than " + std::to_string(max_json_depth) + " levels";
        return refusal(deep, [](const nlohmann::json& v) { return json_deeper_than(v, max_json_depth - 1); });
    }
    if (plugin && json_has_invalid_utf8(*args)) {
        return refusal("holds text that is not valid UTF-8", [](const nlohmann::json& v) { return json_has_invalid_utf8(v); });
    }
    return std::nullopt;
}

}  // namespace

app_core::app_core(context ctx, std::unique_ptr<backend> be, std::vector<std::unique_ptr<plugin>> plugins,
                   state_registry states, invoke_handler handler, setup_hook hook)
    : m_ctx(std::move(ctx)),
      m_backend(std::move(be)),
      m_plugins(std::move(plugins)),
      m_states(std::move(states)),
      m_handler(std::move(handler)),
      m_setup(std::move(hook)),
      m_paths(m_backend->paths(m_ctx.config.identifier)) {
    // What the program creates (databases, store files, folders) is for its user alone.
    ::umask(077);
    for (auto& module : core_modules(*m_backend)) {
        bool taken = false;
        for (const auto& p : m_plugins) taken = taken || p->name() == module->name();
        if (!taken) m_plugins.push_back(std::move(module));
    }
}

int app_core::run() { return m_backend->run(*this); }

void app_core::prepare_app_data() {
    if (m_prepared) return;
    m_prepared = true;
    if (!m_paths.app_data_dir().empty()) {
        if (auto ready = prepare_app_data_dir(m_paths.app_data_dir()); !ready) m_paths.refuse_app_data(ready.err());
    }
    for (auto& p : m_plugins) p->setup(*this);
}

void app_core::run_setup() {
    prepare_app_data();
    if (m_setup_done) return;
    m_setup_done = true;
    if (m_setup) (void)m_setup(*this);
}

void app_core::on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                         const invoke_payload& payload, responder& respond) {
    invoke_request request{name, payload, *this, respond, window_label, origin};
    bool plugin_call = name.substr(0, plugin_prefix.size()) == plugin_prefix;
    if (plugin_call && (!m_ctx.acl || !m_ctx.acl->allows(name, window_label, origin))) {
        respond.reject("Command " + std::string(name) + " not allowed by ACL");
        return;
    }
    if (auto refused = refused_args(name, payload, plugin_call)) {
        respond.reject(*refused);
        return;
    }
    if (plugin_call) {
        std::string_view rest = name.substr(plugin_prefix.size());
        auto bar = rest.find('|');
        if (bar != std::string_view::npos) {
            std::string_view plugin_name = rest.substr(0, bar);
            for (auto& p : m_plugins) {
                if (p->name() != plugin_name) continue;
                // Plugins may throw on bad arguments; the page gets the text, never the exception.
                try {
                    if (p->handle(rest.substr(bar + 1), request)) return;
                } catch (const nlohmann::json::exception& e) {
                    // A library text ("[json.exception…] …") tells the page nothing about its call.
                    respond.reject("command " + std::string(name) + " failed: " + json_error_reason(e));
                    return;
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
