#pragma once
// Generated at build time from the web build (see context/CMakeLists.txt).
#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace context {

const shell::asset_table& generated_assets();
shell::icon generated_window_icon();

}  // namespace context
