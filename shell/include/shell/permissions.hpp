#pragma once
// The resolved permission table: which "plugin:" commands which window may call from local pages,
// and the file-system scope.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/paths.hpp"
#include "shell/result.hpp"

namespace shell {

struct allowed_command {
    std::string_view command;                    // full name, "plugin:store|get"
    std::vector<std::string_view> windows;       // window labels
    bool local_only = true;                      // only pages served by the program itself
};

/// The origin the program's own pages have; only these count as local.
inline constexpr std::string_view local_origin = "quendal://localhost";

class command_table_authority final : public permission_authority {
public:
    explicit command_table_authority(std::vector<allowed_command> table);
    [[nodiscard]] bool allows(std::string_view command, std::string_view window_label,
                              std::string_view origin) const override;

private:
    std::vector<allowed_command> m_table;  // sorted by command
};

/// True for the program's own pages ("quendal://localhost" with or without a path).
[[nodiscard]] bool is_local_origin(std::string_view origin);

/// The canonical form of `path` (symbolic links of its existing part resolved, "." and ".."
/// gone) when that lies inside the canonical form of `dir`; "forbidden path: " + path otherwise.
[[nodiscard]] result<std::filesystem::path> canonical_inside(const std::filesystem::path& path,
                                                             const std::filesystem::path& dir);

enum class fs_access { read, write };

/// Allowed path patterns such as "$APPDATA/*": a variable, then nothing (the directory
/// itself) or "/*" (anything inside it).
class fs_scope {
public:
    explicit fs_scope(std::vector<std::string> patterns) : m_patterns(std::move(patterns)) {}

    /// The canonical form of `path` when the scope allows it (symbolic links resolved,
    /// "." and ".." gone); "forbidden path: " + path otherwise. "$RESOURCE" patterns allow
    /// reading only: the resource directory is the program's own folder, and a page that
    /// could write there could replace the program or its law texts.
    [[nodiscard]] result<std::filesystem::path> check(const std::filesystem::path& path, const path_resolver& dirs,
                                                      fs_access access = fs_access::read) const;
    [[nodiscard]] const std::vector<std::string>& patterns() const { return m_patterns; }

private:
    std::vector<std::string> m_patterns;
};

}  // namespace shell
