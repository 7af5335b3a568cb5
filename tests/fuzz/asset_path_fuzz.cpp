// Fuzzes the asset path resolver with request paths as the web view hands them over: every
// answer is an entry of the table with its own bytes, and decoded paths stay valid UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/assets.hpp"

namespace fuzz_assets {
const shell::asset_table& table();
}

namespace {

[[noreturn]] void fault(const char* what, std::string_view path) {
    std::fprintf(stderr, "%s for path %s\n", what, nlohmann::json(std::string(path)).dump(-1, ' ', false,
                 nlohmann::json::error_handler_t::replace).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto& t = fuzz_assets::table();

    try {
        (void)nlohmann::json(shell::percent_decode(path)).dump();
    } catch (const nlohmann::json::exception&) {
        fault("percent_decode gave text that is not UTF-8", path);
    }

    std::size_t fallbacks = 0;
    auto found = t.resolve_request_path(path, [&](std::string_view) { ++fallbacks; });
    if (fallbacks > 3) fault("more than three fallbacks", path);
    // The table holds "/index.html", so every path ends at some entry.
    if (!found) fault("no answer", path);
    const auto& got = found.value();
    auto stored = t.read_asset(got.key);
    if (!stored || *stored != got.bytes) fault("answer is not the entry's bytes", path);
    if (got.key.empty() || got.key.front() != '/' || got.key.find("//") != std::string::npos) fault("odd key", path);
    if (shell::content_type_for(got.key).empty()) fault("no content type", path);
    return 0;
}
