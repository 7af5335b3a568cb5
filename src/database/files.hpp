#pragma once
// File operations of the bring-up, reporting the system's message.
#include <filesystem>
#include <optional>
#include <string>

namespace app_lib::database {

/// A failed file operation: the file it failed on and the errno.
struct file_failure {
    std::filesystem::path file;
    int err;
};

/// Copies `from` over `to` inside the kernel (no read/write loop in user space).
[[nodiscard]] std::optional<file_failure> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Creates an empty file and closes it at once; answers the errno on failure, else 0.
[[nodiscard]] int create_empty_file(const std::filesystem::path& file);

/// Renames `from` to `to` without ever replacing a file at `to`. Answers 0, or the errno
/// (EEXIST when `to` is taken).
[[nodiscard]] int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

/// Makes the renames inside `folder` durable; answers the errno on failure, else 0.
int sync_folder(const std::filesystem::path& folder) noexcept;

/// The system's text for an errno.
[[nodiscard]] std::string system_message(int err);

}  // namespace app_lib::database
