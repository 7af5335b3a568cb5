#pragma once
// Which shell and plugin commands a page may call.
#include <string_view>

namespace shell {

class permission_authority {
public:
    virtual ~permission_authority() = default;
    /// `command` is the full name ("plugin:store|get"); `origin` the calling page's address.
    [[nodiscard]] virtual bool allows(std::string_view command, std::string_view window_label,
                                      std::string_view origin) const = 0;
};

}  // namespace shell
