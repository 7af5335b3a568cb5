#pragma once
#include <memory>

#include "shell/backend.hpp"

namespace app_lib {

/// The program's entry: assembles the shell and runs it; the process exits with the loop's code.
[[noreturn]] void run();

/// `run` on a given backend; returns the exit code instead of exiting.
int run_with(std::unique_ptr<shell::backend> backend);

}  // namespace app_lib
