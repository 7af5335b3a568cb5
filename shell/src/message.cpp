#include "shell/message.hpp"

#include "shell/json_guard.hpp"
#include "shell/json_number.hpp"

namespace shell {

result<page_message> decode_page_message(std::string_view text) {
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
    page_message out{cmd->get<std::string>(), nlohmann::json::object()};
    if (auto args = message.find("args"); args != message.end()) {
        // The program's own commands name an integer that does not fit by its digits.
        if (out.cmd.starts_with("plugin:")) big_integers_to_floats(*args);
        out.payload = std::move(*args);
    }
    return out;
}

}  // namespace shell
