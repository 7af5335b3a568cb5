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

/// Copies `from` to a new file `to` inside the kernel (no read/write loop in user space). `to`
/// must not exist: a link there is never followed.
[[nodiscard]] std::optional<file_failure> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Creates a new empty file (never through a link) and closes it at once; answers the errno on
/// failure, else 0.
[[nodiscard]] int create_empty_file(const std::filesystem::path& file);

/// The system's text for an errno.
[[nodiscard]] std::string system_message(int err);

}  // namespace app_lib::database
