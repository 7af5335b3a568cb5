#pragma once
#include <functional>
#include <memory>

#include "shell/backend.hpp"
#include "shell/context.hpp"

namespace app_lib {

/// The program's entry: assembles the shell and runs it; the process exits with the loop's code.
[[noreturn]] void run();

using context_factory = std::function<shell::context()>;

/// `run` on a given backend; returns the exit code instead of exiting (101 when start-up stops).
/// Tests may pass their own context factory.
int run_with(std::unique_ptr<shell::backend> backend, const context_factory& make_context = {});

}  // namespace app_lib
