#pragma once
#include <memory>

#include "shell/permissions.hpp"

namespace context {

/// The commands the page in window "main" may call, resolved from the program's one capability.
std::shared_ptr<const shell::permission_authority> permission_authority();
/// The file-system scope of that capability.
std::shared_ptr<const shell::fs_scope> file_scope();

}  // namespace context
