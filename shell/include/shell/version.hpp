#pragma once
#include <string_view>

namespace shell {

/// The version of this application shell (the page shows it beside the program's own).
inline constexpr std::string_view shell_version = "1.0.0";

}  // namespace shell
