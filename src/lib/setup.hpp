#pragma once
// The set-up hook: crash client, database bring-up, outcome stored.
#include <string>

#include "database/records.hpp"
#include "shell/app.hpp"
#include "shell/result.hpp"

namespace app_lib {

/// "quendal@0.2.22", composed once per process on first use.
[[nodiscard]] const std::string& init_release_name();

[[nodiscard]] std::string serialize_init_event_payload(const database::InitEventPayload& payload);

/// Runs once on the main thread after the windows exist: stores the connection or the error
/// text. The page learns the outcome from db_err, which announces it once per request.
void setup_application(shell::app_handle& app);

/// What the shell calls; reports success whatever happened inside.
shell::result<void> setup_hook_entry(shell::app_handle& app);

}  // namespace app_lib
