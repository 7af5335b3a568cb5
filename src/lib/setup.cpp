#include "lib/setup.hpp"

#include "database/bring_up.hpp"
#include "lib/json_writer.hpp"
#include "shell/crash.hpp"
#include "state/app_state.hpp"

#ifndef QUENDAL_NATIVE_CRASH_DSN
#define QUENDAL_NATIVE_CRASH_DSN ""
#endif

namespace app_lib {

const std::string& init_release_name() {
    static const std::string name = std::string(QUENDAL_PACKAGE_NAME) + "@" + QUENDAL_PACKAGE_VERSION;
    return name;
}

std::string serialize_init_event_payload(const database::InitEventPayload& payload) { return to_json(payload); }

void setup_application(shell::app_handle& app) {
    // Bound for the hook's run only: a crash after set-up is not reported.
    const shell::crash::guard crash_guard = shell::crash::init({QUENDAL_NATIVE_CRASH_DSN, init_release_name()});
    auto& state = app.state<state::AppState>();

    shell::result<database::connection> outcome = shell::error{};
    database::ReplacedUserDatabase replaced;
    if (const auto& refused = app.path().app_data_error(); !refused.empty()) {
        outcome = shell::error{"The app data directory should exist.: " + refused};
    } else {
        try {
            outcome = database::bring_up_databases(app.path(), &replaced);
        } catch (const std::exception& e) {
            outcome = shell::error{e.what()};
        }
    }

    // Stored, not announced: no page can listen yet, and the shell would keep the event for the
    // page, which then heard it once more beside the one db_err sends when the page asks.
    if (outcome) {
        // Told once in the window, with the outcome: nobody sees the progress lines.
        if (!replaced.kept_as.empty()) state.store_replaced(std::move(replaced));
        state.store_connection(std::move(outcome).value());
    } else {
        state.store_init_error(outcome.err());
    }
}

shell::result<void> setup_hook_entry(shell::app_handle& app) {
    setup_application(app);
    return {};
}

}  // namespace app_lib
