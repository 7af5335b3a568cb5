#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "context/context.hpp"
#include "lib/app.hpp"
#include "lib/dispatch.hpp"
#include "lib/setup.hpp"
#include "shell/builder.hpp"
#include "shell/plugins.hpp"
#include "state/app_state.hpp"

namespace app_lib {

namespace {

constexpr int stop_code = 101;
constexpr std::size_t context_stack = 8u * 1024u * 1024u;

struct context_job {
    const context_factory* make;
    std::optional<shell::context> ctx;
    std::string error;
};

void* build_context(void* arg) {
    auto* job = static_cast<context_job*>(arg);
    pthread_setname_np(pthread_self(), "gen-app-context");
    try {
        job->ctx = *job->make ? (*job->make)() : context::build_application_context();
    } catch (const std::exception& e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown failure";
    }
    return nullptr;
}

}  // namespace

int run_with(std::unique_ptr<shell::backend> backend, const context_factory& make_context) {
    // Answers of a few MB (a law's whole text) are built on every open. Keep such blocks in the
    // heap instead of mapping fresh pages for each one: page faults cost more than the copy.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    shell::builder b;
    b.plugin(shell::plugins::store())
        .plugin(shell::plugins::opener())
        .plugin(shell::plugins::process())
        .plugin(shell::plugins::updater())
        .plugin(shell::plugins::fs());
    b.manage(std::make_shared<state::AppState>());
    b.invoke_handler(dispatch_command);
    b.setup(setup_hook_entry);

    // The context is one very large routine: it gets a thread with a big stack of its own.
    context_job job{&make_context, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, context_stack);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        return stop_code;
    }
    pthread_join(thread, nullptr);
    if (!job.ctx) {
        std::fprintf(stderr, "the generated application context failed during creation: %s\n", job.error.c_str());
        return stop_code;
    }

    auto app = b.build(std::move(*job.ctx), std::move(backend));
    if (!app) {
        std::fprintf(stderr, "error while running the application: %s\n", app.err().c_str());
        return stop_code;
    }
    return app.value()->run();
}

}  // namespace app_lib
