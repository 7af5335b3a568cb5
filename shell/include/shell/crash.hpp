#pragma once
// Native crash reporting, bound only while its guard lives.
#include <memory>
#include <optional>
#include <string>

namespace shell::crash {

struct options {
    std::string dsn;      // empty: reporting off
    std::string release;  // e.g. "quendal@0.2.22"
};

/// The report endpoint and auth header of a DSN "https://<key>@<host>/<project>"; nothing
/// when it is not such an address.
struct endpoint {
    std::string url;
    std::string auth_header;
};
[[nodiscard]] std::optional<endpoint> parse_dsn(const std::string& dsn);

/// Keeps the client bound; destroying it flushes queued reports (bounded wait) and unbinds.
class guard {
public:
    guard() = default;
    guard(guard&&) noexcept = default;
    guard& operator=(guard&&) noexcept = default;
    ~guard();
    class impl;
    explicit guard(std::unique_ptr<impl> p);

private:
    std::unique_ptr<impl> m_impl;
};

/// Binds the client. Never fails the caller: an unusable DSN just reports nothing.
[[nodiscard]] guard init(const options& opts);
/// Same, trusting the certificates in `ca_file` too (tests with a local receiver).
[[nodiscard]] guard init(const options& opts, const std::string& ca_file);

}  // namespace shell::crash
