#pragma once
#include "shell/context.hpp"

namespace context {

/// The program's build-time context: configuration, package information, assets, icon, permissions.
shell::context build_application_context();

}  // namespace context
