#pragma once
// Native crash reporting, bound only while its guard lives.
#include <memory>
#include <string>

namespace shell::crash {

struct options {
    std::string dsn;      // empty: reporting off
    std::string release;  // e.g. "quendal@0.2.22"
};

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

}  // namespace shell::crash
