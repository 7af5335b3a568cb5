/*
 * Decides whether a page may call a command and whether a file path lies in an allowed folder.
 * command_table_authority keeps its table sorted by command name, so allows finds every entry for
 * a name with a binary search. A call is granted when some entry lists the window, as long as a
 * local-only entry also sees a local origin. canonical_inside and fs_scope::check both resolve
 * symbolic links with weakly_canonical and then compare paths component by component.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

command_table_authority::command_table_authority(std::vector<allowed_command> table) : m_table(std::move(table)) {
    // Sorting once here lets allows use equal_range. Entries that share a command name are all
    // kept.
    std::sort(m_table.begin(), m_table.end(), [](const auto& a, const auto& b) { return a.command < b.command; });
}

bool command_table_authority::allows(std::string_view command, std::string_view window_label,
                                     std::string_view origin) const {
    // The probe sets only the command, which is enough because the comparator looks at nothing
    // else.
    auto [first, last] = std::equal_range(
        m_table.begin(), m_table.end(), allowed_command{command, {}},
        [](const auto& a, const auto& b) { return a.command < b.command; });
    for (auto it = first; it != last; ++it) {
        if (it->local_only && !is_local_origin(origin)) continue;
        if (std::find(it->windows.begin(), it->windows.end(), window_label) != it->windows.end()) return true;
    }
    return false;
}

bool is_local_origin(std::string_view origin) {
    // The origin must be local_origin itself or continue with '/'. With local_origin L, both L and
    // L + "/x" pass, while L + "x" and L + ":1" fail.
    if (origin.substr(0, local_origin.size()) != local_origin) return false;
    auto rest = origin.substr(local_origin.size());
    return rest.empty() || rest.front() == '/';
}

namespace {

// A directory in its canonical form, so that it compares with canonical paths.
fs::path canonical_dir(const fs::path& dir) {
    std::error_code ec;
    auto c = fs::weakly_canonical(dir, ec);
    // If canonicalization fails, the lexically normalized path is used instead.
    return ec ? dir.lexically_normal() : c;
}

bool inside(const fs::path& path, const fs::path& dir) {
    // Compares whole components and is strict: with dir /a/b, the path /a/b/c is inside, but /a/bc
    // and /a/b itself are not.
    auto [d, p] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
    return d == dir.end() && p != path.end();
}

}  // namespace

result<fs::path> canonical_inside(const fs::path& path, const fs::path& dir) {
    const error forbidden{"forbidden path: " + path.string()};
    // An empty dir refuses every path.
    if (dir.empty()) return forbidden;  // no such directory: nothing is inside it
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec || !inside(real, canonical_dir(dir))) return forbidden;
    return real;
}

result<fs::path> fs_scope::check(const fs::path& path, const path_resolver& dirs, fs_access access) const {
    const error forbidden{"forbidden path: " + path.string()};
    // Relative paths and paths containing a NUL byte are refused before any lookup.
    if (!path.is_absolute() || path.native().find('\0') != std::string::npos) return forbidden;
    std::error_code ec;
    // Resolves every symbolic link of the existing part, so a link inside the scope that
    // points out of it is judged by where it leads.
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return forbidden;
    for (const auto& pattern : m_patterns) {
        std::string_view p = pattern;
        bool any_inside = p.ends_with("/*");
        if (any_inside) p.remove_suffix(2);
        const fs::path* base = nullptr;
        if (p == "$APPDATA") base = &dirs.app_data_dir();
        else if (p == "$APPCONFIG") base = &dirs.app_config_dir();
        else if (p == "$APPCACHE") base = &dirs.app_cache_dir();
        else if (p == "$APPLOG") base = &dirs.app_log_dir();
        else if (p == "$RESOURCE" && access == fs_access::read) base = &dirs.resource_dir();
        if (!base || base->empty()) continue;
        fs::path dir = canonical_dir(*base);
        if (any_inside ? inside(real, dir) : real == dir) return real;
    }
    return forbidden;
}

}  // namespace shell
