#include <cstdlib>
#include <system_error>

#include "shell/paths.hpp"

namespace shell {

namespace {

std::filesystem::path xdg(const char* var, const char* fallback_under_home) {
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback_under_home;
}

std::filesystem::path program_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace

path_resolver path_resolver::for_identifier(const std::string& identifier) {
    return path_resolver(xdg("XDG_DATA_HOME", ".local/share") / identifier,
                         xdg("XDG_CONFIG_HOME", ".config") / identifier,
                         xdg("XDG_CACHE_HOME", ".cache") / identifier,
                         xdg("XDG_STATE_HOME", ".local/state") / identifier / "logs", program_dir());
}

}  // namespace shell
