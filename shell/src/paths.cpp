#include <pwd.h>
#include <unistd.h>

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

}  // namespace

std::filesystem::path home_dir() {
    if (const char* v = std::getenv("HOME"); v && *v == '/') return v;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
    return {};
}

std::filesystem::path resource_dir_for(const std::filesystem::path& program) {
    std::error_code ec;
    const auto dir = program.parent_path();
    // A build tree (or a copy of one) keeps the resources beside the program.
    if (std::filesystem::is_directory(dir / "resources", ec)) return dir;
    // Installed: <prefix>/bin/<name> finds <prefix>/share/<name>/resources.
    auto shared = dir.parent_path() / "share" / program.filename();
    if (dir.filename() == "bin" && std::filesystem::is_directory(shared / "resources", ec)) return shared;
    return dir;
}

path_resolver path_resolver::for_identifier(const std::string& identifier) {
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) program = std::filesystem::current_path(ec) / "program";
    return path_resolver(xdg("XDG_DATA_HOME", ".local/share") / identifier,
                         xdg("XDG_CONFIG_HOME", ".config") / identifier,
                         xdg("XDG_CACHE_HOME", ".cache") / identifier,
                         xdg("XDG_STATE_HOME", ".local/state") / identifier / "logs", resource_dir_for(program));
}

}  // namespace shell
