/*
 * Turns the page's text messages into command calls and routes them. decode_page_message checks
 * the size, depth and shape of a message. on_invoke refuses plugin-prefixed commands the ACL does
 * not allow, refuses over-deep or non-UTF-8 arguments, then hands the call to the plugin named
 * before the '|' or to the program's handler. An answer of large_answer bytes or more is not sent
 * inline: kept_answers stores it under a random path for the window that asked, and take gives it
 * back once. app_core owns the backend and the plugins, and runs plugin setup once, before the
 * setup hook.
 */
#include "shell/app_core.hpp"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "core_modules.hpp"
#include "shell/acl.hpp"
#include "shell/json_guard.hpp"
#include "shell/json_number.hpp"

namespace shell {

namespace {

// Arguments refused before any handler sees them: nesting that the JSON library's recursive
// copy and dump would follow down the stack, and, for the shell's own commands, texts that
// are not UTF-8 (they could be stored, but never answered or saved again).
std::optional<std::string> refused_args(std::string_view name, const invoke_payload& payload, bool plugin) {
    // Only JSON payloads are checked; any other kind of payload passes through untouched.
    const auto* args = std::get_if<nlohmann::json>(&payload);
    if (!args) return std::nullopt;
    // When the arguments are an object, the message names the first top-level key whose value is
    // bad, so the page can see which argument was at fault; otherwise it falls back to a general
    // message.
    auto refusal = [&](std::string_view reason, const auto& bad) -> std::optional<std::string> {
        if (args->is_object()) {
            for (const auto& [key, value] : args->items()) {
                if (bad(value)) return "invalid args `" + key + "` for command " + std::string(name) + ": " + std::string(reason);
            }
        }
        return "invalid args for command " + std::string(name) + ": " + std::string(reason);
    };
    if (json_deeper_than(*args)) {
        // Static, so the text is built once on first use and then shared by every refusal.
        static const std::string deep = "nested deeper than " + std::to_string(max_json_depth) + " levels";
        // A member sits one level below the whole arguments, so it is tested against one level
        // less; with a limit of 3, a member nested 3 deep makes the arguments 4 deep and is the
        // one named.
        return refusal(deep, [](const nlohmann::json& v) { return json_deeper_than(v, max_json_depth - 1); });
    }
    // Only plugin calls are refused for bad UTF-8; the program's own handler gets such text as
    // parsed.
    if (plugin && json_has_invalid_utf8(*args)) {
        return refusal("holds text that is not valid UTF-8", [](const nlohmann::json& v) { return json_has_invalid_utf8(v); });
    }
    return std::nullopt;
}

// A random (version 4) UUID: a kept answer's address says nothing of what it holds.
std::string random_id() {
    unsigned char b[16];
    // getrandom may fill fewer bytes than asked or be cut short by a signal, so the loop keeps
    // going until all 16 bytes are set, retries on EINTR and throws on any other failure.
    for (std::size_t got = 0; got < sizeof b;) {
        auto n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "no random id for the answer");
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    // Forces the version bits of a version 4 UUID: the high four bits of byte 6 become 0100.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // Forces the variant bits: the top two bits of byte 8 become 10.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t i = 0; i < sizeof b; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits, which is 32
        // digits plus 4 dashes, the 36 reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += hex[b[i] >> 4];
        id += hex[b[i] & 0x0f];
    }
    return id;
}

}  // namespace

void ready_call_args(std::string_view cmd, nlohmann::json& args) {
    // Only plugin-prefixed commands have big integers turned into floats; the program's handler
    // gets them as they were parsed.
    if (cmd.starts_with(plugin_prefix)) big_integers_to_floats(args);
}

result<page_message> decode_page_message(std::string_view text) {
    // Parsed whole, and kept whole by some commands (a visit's label): a huge text would block
    // the window and fill the history.
    if (text.size() > max_message_bytes) {
        return error{"invalid message: " + std::to_string(text.size()) + " bytes, more than the limit of " +
                     std::to_string(max_message_bytes)};
    }
    // Depth is checked on the raw text, so the recursive parser never goes deeper than the limit.
    if (json_text_deeper_than(text)) {
        return error{"invalid message: nested deeper than " + std::to_string(max_json_depth) + " levels"};
    }
    nlohmann::json message;
    try {
        message = parse_keeping_big_integers(text);
    } catch (const nlohmann::json::exception& e) {  // also out_of_range: "1e400"
        return error{"invalid message: not JSON: " + json_error_reason(e)};
    }
    if (!message.is_object()) return error{"invalid message: expected an object"};
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return error{"invalid message: `cmd` must be a string"};
    // When the message has no `args`, the payload is an empty object rather than null, so handlers
    // can always look up keys.
    page_message out{cmd->get<std::string>(), nlohmann::json::object()};
    if (auto args = message.find("args"); args != message.end()) {
        // Big integers are converted before the arguments are moved into the payload, while
        // `*args` still refers to them.
        ready_call_args(out.cmd, *args);
        out.payload = std::move(*args);
    }
    return out;
}

// Each keep reads the injected clock once, and every age test compares against that reading.
kept_answers::kept_answers(bounds b, std::function<clock::time_point()> now) : m_bounds(b), m_now(std::move(now)) {}

void kept_answers::erase(std::size_t i) {
    // Keeps m_bytes equal to the sum of the kept texts' sizes.
    m_bytes -= m_kept[i].text.size();
    m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string kept_answers::keep(std::string_view label, std::string text) {
    auto now = m_now();
    // Drops the oldest answers first, because push_back appends in order of keeping. It stops once
    // the front answer is young enough and the new text fits; for example, with a 100-byte bound
    // and 60 and 30 bytes kept, a new 20-byte text evicts the 60. Because the loop ends on empty,
    // a single text larger than the bound is still kept.
    while (!m_kept.empty() && (now - m_kept.front().at > m_bounds.age || m_bytes + text.size() > m_bounds.bytes)) {
        erase(0);
    }
    // If random_id throws, the evictions above have already happened, but m_bytes and m_kept are
    // still consistent because the new text has not been added yet.
    std::string path = std::string(answer_prefix) + random_id();
    m_bytes += text.size();
    m_kept.push_back({path, std::string(label), std::move(text), now});
    return path;
}

std::optional<std::string> kept_answers::take(std::string_view label, std::string_view path) {
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        if (m_kept[i].path != path) continue;
        // A matching path under another window's label answers nothing and leaves the answer in
        // place, so only the window that kept an answer can take it. Removing it makes a second
        // take fail.
        if (m_kept[i].label != label) return std::nullopt;
        m_bytes -= m_kept[i].text.size();
        std::string text = std::move(m_kept[i].text);
        m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
        return text;
    }
    return std::nullopt;
}

void kept_answers::drop(std::string_view label) {
    // Walks backwards so that erasing an entry does not shift entries not yet visited.
    for (std::size_t i = m_kept.size(); i-- > 0;) {
        if (m_kept[i].label == label) erase(i);
    }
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
    // What the program creates (databases, store files, folders) is for its user alone.
    ::umask(077);
    // Core modules come after the program's plugins and are added only under names no plugin
    // already has, so a program plugin takes the place of a core module with the same name.
    for (auto& module : core_modules(*m_backend)) {
        bool taken = false;
        for (const auto& p : m_plugins) taken = taken || p->name() == module->name();
        if (!taken) m_plugins.push_back(std::move(module));
    }
}

int app_core::run() { return m_backend->run(*this); }

void app_core::prepare_app_data() {
    // Guarded so that run_setup and any other caller prepare the data and set up the plugins only
    // once.
    if (m_prepared) return;
    m_prepared = true;
    if (!m_paths.app_data_dir().empty()) {
        // A failed data folder is recorded in m_paths rather than stopping startup, and the
        // plugins are still set up afterwards.
        if (auto ready = prepare_app_data_dir(m_paths.app_data_dir()); !ready) m_paths.refuse_app_data(ready.err());
    }
    for (auto& p : m_plugins) p->setup(*this);
}

void app_core::run_setup() {
    // Plugin setup always runs before the program's hook; the hook itself runs at most once and
    // its result is ignored.
    prepare_app_data();
    if (m_setup_done) return;
    m_setup_done = true;
    if (m_setup) (void)m_setup(*this);
}

void app_core::on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                         const invoke_payload& payload, responder& respond) {
    invoke_request request{name, payload, *this, respond, window_label, origin};
    // Plugin calls are those whose name starts with plugin_prefix; every other name goes to the
    // program's handler.
    bool plugin_call = name.substr(0, plugin_prefix.size()) == plugin_prefix;
    // Without an ACL every plugin call is refused; non-plugin commands skip the ACL entirely.
    if (plugin_call && (!m_ctx.acl || !m_ctx.acl->allows(name, window_label, origin))) {
        respond.reject("Command " + std::string(name) + " not allowed by ACL");
        return;
    }
    // Argument checks come after the ACL, so a call that is not allowed is refused for that
    // reason, whatever its arguments hold.
    if (auto refused = refused_args(name, payload, plugin_call)) {
        respond.reject(*refused);
        return;
    }
    if (plugin_call) {
        std::string_view rest = name.substr(plugin_prefix.size());
        // The plugin name runs from after the prefix to the first '|', and the rest is the
        // plugin's command; a name with no '|' ends in "not found".
        auto bar = rest.find('|');
        if (bar != std::string_view::npos) {
            std::string_view plugin_name = rest.substr(0, bar);
            for (auto& p : m_plugins) {
                if (p->name() != plugin_name) continue;
                // Plugins may throw on bad arguments; the page gets the text, never the exception.
                try {
                    // A plugin that returns false lets the search go on, and then the call ends in
                    // "not found" unless it was already answered.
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
    // A handler may answer a call and still return false; checking answered() keeps the call from
    // getting a second reply.
    if (!respond.answered()) respond.reject("Command " + std::string(name) + " not found");
}

void app_core::on_invoke(std::string_view window_label, std::string_view origin, std::string_view name,
                         const invoke_payload& payload, reply_fn send) {
    responder respond(
        [this, send, label = std::string(window_label)](std::string json_text) {
            // An answer shorter than large_answer goes inline. A larger one is kept, and the page
            // gets its path and must fetch the text from there.
            if (json_text.size() < large_answer) return send({reply::kind::answer, std::move(json_text)});
            std::string path;
            try {
                path = m_answers.keep(label, std::move(json_text));
            } catch (const std::exception& e) {  // the call is answered by now: it must not go unanswered
                return send(reply::rejected(e.what()));
            }
            send({reply::kind::kept, std::move(path)});
        },
        [send](nlohmann::json v) { send(reply::rejected(v)); });
    on_invoke(window_label, origin, name, payload, respond);
}

bool app_core::on_message(std::string_view window_label, std::string_view origin, std::string_view text,
                          reply_fn send) {
    auto message = decode_page_message(text);
    if (!message) {
        send(reply::rejected(message.err()));
        return false;
    }
    // The readiness message is answered with null and is the only case that returns true; it never
    // reaches on_invoke or the ACL.
    if (message.value().cmd == "__quendal_ready") {
        send({reply::kind::answer, "null"});
        return true;
    }
    on_invoke(window_label, origin, message.value().cmd, message.value().payload, std::move(send));
    return false;
}

void app_core::emit(std::string_view event, std::string_view payload_json) {
    m_backend->emit_to_all(event, payload_json);
}

void app_core::exit(int code) { m_backend->exit(code); }

void app_core::restart() {
    // The flag is set before the backend exits, so it is already set when run() returns.
    m_restart = true;
    m_backend->exit(0);
}

}  // namespace shell
