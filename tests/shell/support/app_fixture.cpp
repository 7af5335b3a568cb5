/*
 * Builds and runs a headless application for one test: the backend gets the data and resource
 * folders and the script, the builder registers the store, opener, process and file-system
 * plugins, and build receives the program's application context.
 */
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

#include "context/context.hpp"
#include "shell/plugins.hpp"

namespace shell_test {

int run_app(const app_dirs& dirs, const std::function<void(shell::headless_backend&)>& script) {
    auto be = std::make_unique<shell::headless_backend>(shell::headless_backend::options{dirs.data, dirs.resource});
    be->set_script(script);
    shell::builder b;
    b.plugin(shell::plugins::store())
        .plugin(shell::plugins::opener())
        .plugin(shell::plugins::process())
        .plugin(shell::plugins::fs());
    auto app = b.build(context::build_application_context(), std::move(be));
    // A failed build is reported to the test and answered as -1 instead of running.
    EXPECT_TRUE(app);
    return app ? app.value()->run() : -1;
}

}  // namespace shell_test
