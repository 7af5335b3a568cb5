/*
 * Gives each test a unique temporary directory, removed on destruction, with app data and resource
 * folders inside it. `run` starts the real program on a headless backend, copies the events and
 * exit requests out while the script runs, and captures standard output for the whole run.
 */
#include "support/app_env.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

#include "lib/app.hpp"

namespace fixture {

temp_dir::temp_dir() {
    std::string base = (std::filesystem::temp_directory_path() / "quendal-test-XXXXXX").string();
    // `mkdtemp` replaces the XXXXXX in place, hence the writable buffer; a failure throws.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    m_path = base;
}

temp_dir::~temp_dir() {
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// The paths can use `m_dir` because it is declared first and so is built first.
app_env::app_env(const std::string& folder)
    : m_app_data(m_dir.path() / folder / "data"), m_resource(m_dir.path() / folder / "program") {
    std::filesystem::create_directories(m_resource / "resources");
}

run_result app_env::run(const std::function<void(shell::headless_backend&)>& script) {
    auto be = std::make_unique<shell::headless_backend>(shell::headless_backend::options{m_app_data, m_resource});
    run_result out;
    // The backend is moved into `run_with`, so its events and exit requests are copied out from
    // inside the script while it is still reachable.
    be->set_script([&](shell::headless_backend& h) {
        if (script) script(h);
        out.events = h.events();
        out.exits = h.exit_requests();
    });
    testing::internal::CaptureStdout();
    out.code = app_lib::run_with(std::move(be));
    out.out = testing::internal::GetCapturedStdout();
    // Failures reported inside the script went into the capture too.
    if (testing::Test::HasFailure()) std::fputs(out.out.c_str(), stdout);
    return out;
}

std::string answer(shell::headless_backend& h, const std::string& name, const std::string& args) {
    auto o = h.invoke_json(name, args);
    // A call that got no answer is reported as "(unanswered)", apart from both outcomes.
    if (!o.answered) return "(unanswered)";
    return o.ok ? o.text : "!" + o.text;
}

}  // namespace fixture
