#pragma once
// Opening web and mail addresses in the user's own programs.
#include <string_view>

#include "shell/result.hpp"

namespace shell {

/// True for an http, https or mailto address with nothing a launcher could misread.
[[nodiscard]] bool is_openable_url(std::string_view url);
/// Hands `url` to xdg-open without a shell; "not allowed to open ..." for other addresses.
result<void> open_url(std::string_view url);

}  // namespace shell
