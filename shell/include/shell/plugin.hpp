#pragma once
// A shell plugin answers the page's "plugin:<name>|<command>" calls.
#include <string_view>

#include "shell/invoke.hpp"

namespace shell {

class plugin {
public:
    virtual ~plugin() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    /// Runs once when the application is built, before any window exists.
    virtual void setup(app_handle&) {}
    /// `command` is the part after "|". Answers true when it answered the call.
    virtual bool handle(std::string_view command, invoke_request& request) = 0;
};

}  // namespace shell
