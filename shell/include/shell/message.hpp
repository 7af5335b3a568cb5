#pragma once
// What the page posts to the bridge: one JSON text {"cmd": name, "args": value}.
#include <string>
#include <string_view>

#include "shell/invoke.hpp"
#include "shell/result.hpp"

namespace shell {

/// The shell's plugin commands are named "plugin:<module>|<command>".
inline constexpr std::string_view plugin_prefix = "plugin:";

/// Readies a call's parsed arguments for `cmd`: the program's own commands name an integer that
/// does not fit by its digits; plugin commands take JSON values as the library reads them.
void ready_call_args(std::string_view cmd, nlohmann::json& args);

struct page_message {
    std::string cmd;
    invoke_payload payload;  // `args`, an empty object when missing
};

/// The largest posted text taken, in bytes. The page's largest calls (a store file's whole
/// shortcut map, a visit with its query) are a few kilobytes.
inline constexpr std::size_t max_message_bytes = std::size_t{1} << 20;

/// Decodes one posted text. Refuses, with a text that says why, anything that is not such an
/// object, and, before parsing it, text longer than `max_message_bytes` or nested deeper than
/// `max_json_depth`.
[[nodiscard]] result<page_message> decode_page_message(std::string_view text);

}  // namespace shell
