/*
 * Turns a page's raw message text into a command name and an argument payload. Oversized, too
 * deep, non-JSON or malformed messages are refused with a readable reason.
 */
#include "shell/message.hpp"

#include "shell/json_guard.hpp"
#include "shell/json_number.hpp"

namespace shell {

void ready_call_args(std::string_view cmd, nlohmann::json& args) {
    // Only commands with the plugin prefix get big integers turned into floats. Every other
    // command keeps them exactly as parsed.
    if (cmd.starts_with(plugin_prefix)) big_integers_to_floats(args);
}

result<page_message> decode_page_message(std::string_view text) {
    // Parsed whole, and kept whole by some commands (a visit's label): a huge text would block
    // the window and fill the history.
    if (text.size() > max_message_bytes) {
        return error{"invalid message: " + std::to_string(text.size()) + " bytes, more than the limit of " +
                     std::to_string(max_message_bytes)};
    }
    // The depth is checked on the raw text, so a deeply nested message is refused before the
    // parser descends into it.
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
    // When args is absent the payload stays an empty object. An args that is present but null is
    // kept as null.
    page_message out{cmd->get<std::string>(), nlohmann::json::object()};
    if (auto args = message.find("args"); args != message.end()) {
        ready_call_args(out.cmd, *args);
        out.payload = std::move(*args);
    }
    return out;
}

}  // namespace shell
