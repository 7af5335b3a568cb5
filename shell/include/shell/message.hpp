#pragma once
// What the page posts to the bridge: one JSON text {"cmd": name, "args": value}.
#include <string>
#include <string_view>

#include "shell/invoke.hpp"
#include "shell/result.hpp"

namespace shell {

struct page_message {
    std::string cmd;
    invoke_payload payload;  // `args`, an empty object when missing
};

/// Decodes one posted text. Refuses, with a text that says why, anything that is not such an
/// object, and text nested deeper than `max_json_depth` before parsing it.
[[nodiscard]] result<page_message> decode_page_message(std::string_view text);

}  // namespace shell
