/*
 * A plugin named "updater" that answers every command as not supported and returns true; each
 * factory call makes a new instance.
 */
#include "plugins/args.hpp"
#include "shell/plugins.hpp"

namespace shell::plugins {
namespace {
class updater_plugin final : public plugin {
public:
    std::string_view name() const override { return "updater"; }
    bool handle(std::string_view, invoke_request& r) override {
        not_supported(r);
        return true;
    }
};
}  // namespace
std::unique_ptr<plugin> updater() { return std::make_unique<updater_plugin>(); }
}  // namespace shell::plugins
