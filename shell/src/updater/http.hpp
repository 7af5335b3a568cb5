#pragma once
// HTTPS requests through libcurl: https only, also for redirects.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell::http {

struct request {
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::string> headers;
    long timeout_ms = 30'000;       // 0: no overall limit (downloads); stalls still end it
    std::string ca_file;
    std::uint64_t max_bytes = 64u << 20;
    // Download progress: the announced length once, then each chunk.
    std::function<void(std::optional<std::uint64_t>)> on_start;
    std::function<void(std::size_t)> on_chunk;
    /// While it stays false the transfer goes on; once true it ends within a second.
    std::shared_ptr<const std::atomic<bool>> closing;
};

struct response {
    long status = 0;
    std::vector<std::uint8_t> body;
    std::string url;  // the address that answered, after any redirect
};

/// Performs the request; an error only when no answer arrived (or it was too large).
result<response> perform(const request& r);

}  // namespace shell::http
