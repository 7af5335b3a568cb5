// Placeholder plugins: registered by name, answering nothing yet.
#include <string>

#include "shell/plugins.hpp"

namespace shell::plugins {

namespace {

// Claims no call: handle returns false for every command, so this plugin only occupies its name.
class named_plugin final : public plugin {
public:
    explicit named_plugin(std::string name) : m_name(std::move(name)) {}
    [[nodiscard]] std::string_view name() const override { return m_name; }
    bool handle(std::string_view, invoke_request&) override { return false; }

private:
    std::string m_name;
};

}  // namespace

std::unique_ptr<plugin> store() { return std::make_unique<named_plugin>("store"); }
// The opener plugin is registered under the name "shell", not "opener".
std::unique_ptr<plugin> opener() { return std::make_unique<named_plugin>("shell"); }
std::unique_ptr<plugin> process() { return std::make_unique<named_plugin>("process"); }
std::unique_ptr<plugin> updater() { return std::make_unique<named_plugin>("updater"); }
std::unique_ptr<plugin> fs() { return std::make_unique<named_plugin>("fs"); }

}  // namespace shell::plugins
