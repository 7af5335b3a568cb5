#pragma once
// A headless application with the program's context and the shell's plugins, in its own
// temporary directories.
#include <filesystem>
#include <functional>
#include <memory>

#include "shell/builder.hpp"
#include "shell/headless.hpp"

namespace shell_test {

struct app_dirs {
    std::filesystem::path data, resource;
};

/// Builds the application on `dirs`, runs `script` inside its loop and answers the exit code.
int run_app(const app_dirs& dirs, const std::function<void(shell::headless_backend&)>& script);

}  // namespace shell_test
