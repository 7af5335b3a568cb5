#pragma once
// The shell's own modules that pages reach as "plugin:<module>|<command>": app, event, path,
// window, and the modules this shell has no meaning for.
#include <memory>
#include <vector>

#include "shell/backend.hpp"
#include "shell/plugin.hpp"

namespace shell {

std::vector<std::unique_ptr<plugin>> core_modules(backend& be);

}  // namespace shell
