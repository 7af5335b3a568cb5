#include <cstdio>
#include <cstdlib>

#include "context/context.hpp"
#include "lib/app.hpp"
#include "shell/builder.hpp"
#include "shell/plugins.hpp"

namespace app_lib {

int run_with(std::unique_ptr<shell::backend> backend) {
    shell::builder b;
    b.plugin(shell::plugins::store())
        .plugin(shell::plugins::opener())
        .plugin(shell::plugins::process())
        .plugin(shell::plugins::updater())
        .plugin(shell::plugins::fs());
    auto app = b.build(context::build_application_context(), std::move(backend));
    if (!app) {
        std::fprintf(stderr, "error while running the application: %s\n", app.err().c_str());
        return 101;
    }
    return app.value()->run();
}

void run() { std::exit(run_with(shell::make_default_backend())); }

}  // namespace app_lib
