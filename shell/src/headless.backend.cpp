/*
 * Runs the application core without windows or web views. run records the labels of windows marked
 * create, runs setup and then an optional script, and turns the first requested exit code into its
 * result. Events and exit requests are only recorded, in m_events and m_exits. Invokes go straight
 * to the core's on_invoke and read whatever reply arrives before that call returns. m_core is set
 * only while run is active, so calls made outside it get an empty outcome or nullopt.
 */
#include "shell/headless.hpp"

#include "shell/json_number.hpp"
#include "shell/app_core.hpp"

namespace shell {

int headless_backend::run(app_core& core) {
    m_core = &core;
    core.prepare_app_data();
    for (const auto& w : core.ctx().config.windows) {
        if (w.create) m_windows.push_back(w.label);
    }
    core.run_setup();
    // The script runs only when setup has not already asked to exit.
    if (m_script && m_exits.empty()) m_script(*this);
    // With no exit request the result is 0. With several requests, only the first one counts.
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

headless_backend::outcome headless_backend::invoke_unfetched(std::string_view name, const invoke_payload& payload,
                                                             std::string_view window) {
    outcome out;
    if (!m_core) return out;
    // A rejection sets ok to false. A kept reply stores its text in out.kept, as the path to fetch
    // later; any other reply stores it in out.text.
    m_core->on_invoke(window, m_opts.origin, name, payload, [&out](reply r) {
        out.answered = true;
        out.ok = r.how != reply::kind::rejection;
        (r.how == reply::kind::kept ? out.kept : out.text) = std::move(r.text);
    });
    return out;
}

headless_backend::outcome headless_backend::invoke(std::string_view name, const invoke_payload& payload,
                                                   std::string_view window) {
    auto out = invoke_unfetched(name, payload, window);
    // A kept reply is fetched at once from the core's stored answers for that window. If no answer
    // is stored, the text is left empty.
    if (!out.kept.empty()) out.text = fetch(out.kept, window).value_or("");
    return out;
}

std::optional<std::string> headless_backend::fetch(std::string_view path, std::string_view window) {
    if (!m_core) return std::nullopt;
    return m_core->answers().take(window, path);
}

void headless_backend::load(std::string_view window) {
    if (m_core) m_core->answers().drop(window);
}

headless_backend::outcome headless_backend::invoke_json(std::string_view name, std::string_view args_json,
                                                        std::string_view window) {
    auto args = parse_keeping_big_integers(args_json);  // as the bridge reads a page's call
    ready_call_args(name, args);
    return invoke(name, invoke_payload{std::move(args)}, window);
}

}  // namespace shell
