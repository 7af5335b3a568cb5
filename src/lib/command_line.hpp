#pragma once
#include <cstdio>
#include <optional>

namespace app_lib {

/// The program's own options, read before anything starts: `--help` and `--version` print and
/// answer 0, an unknown argument is named on `err` and answers 2; nothing (go on and start)
/// otherwise. No window opens and no file is touched for them.
std::optional<int> command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace app_lib
