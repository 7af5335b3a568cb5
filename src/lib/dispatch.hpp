#pragma once
// The single entry from the page into the core.
#include "shell/invoke.hpp"

namespace app_lib {

/// Matches the name against the sixteen commands. Declines (false) an unknown name; otherwise
/// decodes the arguments, runs the body on this thread and answers through the responder:
/// the result's JSON text, or a rejection carrying the failure text as a JSON string.
/// Nothing thrown by a body gets past it.
bool dispatch_command(shell::invoke_request& request);

}  // namespace app_lib
