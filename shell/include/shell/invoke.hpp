#pragma once
// One command call from a page, as every backend hands it to the application.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell {

class app_handle;

/// The call's arguments: a JSON value, or raw bytes when the page sent a binary body.
using invoke_payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

/// Accepts exactly one answer; later answers are ignored.
class responder {
public:
    using resolve_fn = std::function<void(std::string json_text)>;
    using reject_fn = std::function<void(nlohmann::json value)>;

    responder(resolve_fn resolve, reject_fn reject)
        : m_resolve(std::move(resolve)), m_reject(std::move(reject)) {}

    /// Success: `json_text` is the complete JSON text of the result.
    void resolve(std::string json_text) {
        if (m_done) return;
        m_done = true;
        m_resolve(std::move(json_text));
    }
    /// Rejection carrying a JSON value (a string holding the error text, as a rule).
    void reject(nlohmann::json value) {
        if (m_done) return;
        m_done = true;
        m_reject(std::move(value));
    }
    [[nodiscard]] bool answered() const noexcept { return m_done; }

private:
    resolve_fn m_resolve;
    reject_fn m_reject;
    bool m_done = false;
};

struct invoke_request {
    std::string_view name;
    const invoke_payload& payload;
    app_handle& app;
    responder& respond;
    std::string_view window_label;  // the calling window
    std::string_view origin;        // the calling page's address
};

/// Answers true when it handled the call (and answered through the responder), false to decline.
using invoke_handler = std::function<bool(invoke_request&)>;

}  // namespace shell
