// The process and shell (link opening) plugins.
#include "plugins/args.hpp"
#include "shell/app.hpp"
#include "shell/open_url.hpp"
#include "shell/plugins.hpp"

namespace shell::plugins {

namespace {

class process_plugin final : public plugin {
public:
    std::string_view name() const override { return "process"; }
    bool handle(std::string_view command, invoke_request& r) override {
        // Neither call answers: the loop ends and the page goes with it.
        if (command == "exit") {
            // Absent means 0; a null is a mistake of the caller, not a wish to end.
            const auto& a = args_of(r);
            if (auto it = a.find("code"); it != a.end() && it->is_null()) fail_arg(r, "code", "wrong type, expected an integer");
            r.app.exit(optional<int>(r, "code").value_or(0));
        }
        else if (command == "restart") r.app.restart();
        else not_supported(r);
        return true;
    }
};

class opener_plugin final : public plugin {
public:
    std::string_view name() const override { return "shell"; }
    bool handle(std::string_view command, invoke_request& r) override {
        if (command != "open") {
            not_supported(r);
            return true;
        }
        if (auto done = open_url(required<std::string>(r, "path")); !done) r.respond.reject(done.err());
        else answer(r, nullptr);
        return true;
    }
};

}  // namespace

std::unique_ptr<plugin> process() { return std::make_unique<process_plugin>(); }
std::unique_ptr<plugin> opener() { return std::make_unique<opener_plugin>(); }

}  // namespace shell::plugins
