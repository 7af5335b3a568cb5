#pragma once
// File helpers of the shell and the core: folder sync, renames that never replace, and keeping
// an unusable file aside under a name of its own.
#include <filesystem>
#include <span>
#include <string_view>

namespace shell {

/// Makes the names inside `dir` (new files, renames) durable. Answers 0 or the errno. A file
/// system that cannot sync a folder (EINVAL, ENOTSUP) has nothing to lose either: that is 0.
int sync_folder(const std::filesystem::path& dir) noexcept;

/// Renames `from` to `to` without ever replacing anything at `to`; a link is renamed itself,
/// never its target. Answers 0, or the errno (EEXIST when `to` is taken).
[[nodiscard]] int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

/// Where a file went aside, or which rename failed and why.
struct kept_aside {
    std::filesystem::path kept;    // the new name, once moved
    std::filesystem::path failed;  // the file whose rename failed
    int err = 0;                   // 0 once moved
    [[nodiscard]] explicit operator bool() const noexcept { return err == 0; }
};

/// Renames `file` (a file, a folder or a link) to "<file>.corrupt-<UTC stamp>", with "-2",
/// "-3"... when that name is taken, never replacing anything, and the folder is synced. The
/// files named `file` + a suffix of `companions` go along under the new name + the suffix,
/// before the file itself.
[[nodiscard]] kept_aside keep_aside(const std::filesystem::path& file,
                                    std::span<const std::string_view> companions = {});

}  // namespace shell
