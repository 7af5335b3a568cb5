#include "shell/headless.hpp"

#include "shell/json_number.hpp"
#include "shell/message.hpp"

namespace shell {

int headless_backend::run(app_core& core) {
    m_core = &core;
    core.prepare_app_data();
    for (const auto& w : core.ctx().config.windows) {
        if (w.create) m_windows.push_back(w.label);
    }
    core.run_setup();
    if (m_script && m_exits.empty()) m_script(*this);
    int code = m_exits.empty() ? 0 : m_exits.front();
    m_core = nullptr;
    return code;
}

void headless_backend::emit_to_all(std::string_view event, std::string_view payload_json) {
    m_events.push_back({std::string(event), std::string(payload_json)});
}

void headless_backend::exit(int code) { m_exits.push_back(code); }

path_resolver headless_backend::paths(const std::string&) const {
    return path_resolver(m_opts.app_data, m_opts.app_data, m_opts.app_data, m_opts.app_data, m_opts.resource);
}

headless_backend::outcome headless_backend::invoke(std::string_view name, const invoke_payload& payload,
                                                   std::string_view window) {
    outcome out;
    responder respond(
        [&](std::string json_text) {
            out.answered = true;
            out.ok = true;
            out.text = std::move(json_text);
        },
        [&](nlohmann::json value) {
            out.answered = true;
            out.ok = false;
            out.text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        });
    if (m_core) m_core->on_invoke(window, m_opts.origin, name, payload, respond);
    return out;
}

headless_backend::outcome headless_backend::invoke_json(std::string_view name, std::string_view args_json,
                                                        std::string_view window) {
    auto args = parse_keeping_big_integers(args_json);  // as the bridge reads a page's call
    ready_call_args(name, args);
    return invoke(name, invoke_payload{std::move(args)}, window);
}

}  // namespace shell
