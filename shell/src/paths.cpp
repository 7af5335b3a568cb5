#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "shell/paths.hpp"

namespace shell {

namespace {

namespace fs = std::filesystem;

// HOME, else the home the account database names. Never a shared folder such as /tmp: another
// account could make the data folder there first, then read and replace the user's data.
std::optional<fs::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home);
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20)) {
        buf.resize(buf.size() * 2);
    }
    if (rc == 0 && found && entry.pw_dir && entry.pw_dir[0] == '/') return fs::path(entry.pw_dir);
    return std::nullopt;
}

// A relative value is ignored, as the XDG rule asks.
fs::path xdg(const char* var, const char* fallback_under_home, const std::optional<fs::path>& home) {
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    return home ? *home / fallback_under_home : fs::path();
}

const char* const own_folder_hint = "or set XDG_DATA_HOME to a folder of your own, then start Quendal again";

}  // namespace

std::filesystem::path home_dir() { return home_folder().value_or(fs::path()); }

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
    const auto home = home_folder();
    auto in = [&](const char* var, const char* fallback) {
        auto base = xdg(var, fallback, home);
        return base.empty() ? base : base / identifier;
    };
    auto log = in("XDG_STATE_HOME", ".local/state");
    path_resolver out(in("XDG_DATA_HOME", ".local/share"), in("XDG_CONFIG_HOME", ".config"), in("XDG_CACHE_HOME", ".cache"),
                      log.empty() ? log : log / "logs", resource_dir_for(program));
    if (out.app_data_dir().empty()) {
        out.refuse_app_data("no home folder: HOME is not set, and the account database names no home for user " +
                            std::to_string(::geteuid()) + ". Set HOME to your home folder, " + own_folder_hint);
    }
    return out;
}

std::filesystem::path default_app_data_dir(const std::string& identifier) {
    const auto home = home_folder();
    return home ? *home / ".local/share" / identifier : fs::path();
}

void path_resolver::refuse_app_data(std::string why) {
    m_app_data_error = std::move(why);
    m_app_data.clear();
}

result<void> prepare_app_data_dir(const std::filesystem::path& dir) {
    const std::string folder = "the data folder " + dir.string();
    // Whatever is missing is made for the owner alone, the base folders too (the XDG rule): the
    // bookmarks, visits and settings are for their owner's eyes only. A folder that is there
    // keeps the mode its owner gave it.
    fs::path part;
    for (const auto& name : dir) {
        part /= name;
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) continue;
        if (errno != ENOENT || (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)) {
            return error{"cannot create " + folder + ": " + std::strerror(errno) + " (at " + part.string() +
                         "). Make sure you may write there, " + own_folder_hint};
        }
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return error{"cannot open " + folder + ": " + std::strerror(errno) + ". " + "Check its access rights, " + own_folder_hint};
    }
    if (!S_ISDIR(st.st_mode)) {
        return error{folder + " is not a folder. Move what lies there away, " + own_folder_hint};
    }
    if (st.st_uid != ::geteuid()) {
        return error{folder + " belongs to another user (uid " + std::to_string(st.st_uid) +
                     "), who could read and replace your bookmarks and settings there. Remove that folder if it is not yours, " +
                     own_folder_hint};
    }
    if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
        return error{"cannot write in " + folder + ": " + std::strerror(errno) + ". Give yourself write access to it (chmod u+rwx " +
                     dir.string() + "), " + own_folder_hint};
    }
    return {};
}

}  // namespace shell
