// Fuzzes what the page posts to the bridge: the message decoding and every command behind it
// (the shell's plugins and the sixteen commands on a small law database), as the window would
// deliver them. Each input must be answered exactly once, with valid JSON, and never crash.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "context/context.hpp"
#include "lib/dispatch.hpp"
#include "lib/setup.hpp"
#include "shell/builder.hpp"
#include "shell/headless.hpp"
#include "shell/app_core.hpp"
#include "shell/plugins.hpp"
#include "state/app_state.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Long-lived state grows with the inputs (stores, events, history rows): start afresh now and then.
constexpr unsigned inputs_per_app = 4096;

struct harness {
    fs::path root;
    shell::context ctx;
    std::unique_ptr<shell::app_core> app;
    unsigned served = 0;

    void start() {
        app.reset();
        std::error_code ec;
        fs::remove_all(root / "data", ec);
        fs::create_directories(root / "data");
        auto be = std::make_unique<shell::headless_backend>(
            shell::headless_backend::options{root / "data", root / "program"});
        // No link opener and no updater: those would start programs and go to the network.
        shell::builder b;
        b.plugin(shell::plugins::store()).plugin(shell::plugins::process()).plugin(shell::plugins::fs());
        b.manage(std::make_shared<app_lib::state::AppState>());
        b.invoke_handler(app_lib::dispatch_command);
        b.setup(app_lib::setup_hook_entry);
        auto built = b.build(ctx, std::move(be));
        if (!built) {
            std::fprintf(stderr, "cannot build the application: %s\n", built.err().c_str());
            std::abort();
        }
        app = std::move(built).value();
        app->run();  // the set-up hook brings up the databases; no script runs
        served = 0;
    }
};

harness* h = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string base = (fs::temp_directory_path() / "quendal-fuzz-XXXXXX").string();
    if (!mkdtemp(base.data())) std::abort();
    h = new harness{base, context::build_application_context(), nullptr, 0};
    fs::create_directories(h->root / "program" / "resources");
    fixture::build_library(h->root / "program" / "resources" / "default.sqlite", 6, 40);
    h->start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto message = shell::decode_page_message(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!message || message.value().cmd == "__quendal_ready") return 0;
    const auto& cmd = message.value().cmd;
    int answers = 0;
    shell::responder respond(
        [&](std::string text) {
            ++answers;
            if (!nlohmann::json::accept(text)) {
                std::fprintf(stderr, "%s answered text that is not JSON\n", cmd.c_str());
                std::abort();
            }
        },
        [&](nlohmann::json value) {
            ++answers;
            (void)value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        });
    h->app->on_invoke("main", "quendal://localhost/", cmd, message.value().payload, respond);
    // Only exit and restart leave the call open: the loop ends and the page goes with it.
    bool ends_loop = cmd == "plugin:process|exit" || cmd == "plugin:process|restart";
    if (answers != 1 && !ends_loop) {
        std::fprintf(stderr, "%s was answered %d times\n", cmd.c_str(), answers);
        std::abort();
    }
    if (++h->served >= inputs_per_app || ends_loop) h->start();
    return 0;
}
