#pragma once
// File operations of the bring-up, reporting the system's message.
#include <filesystem>
#include <optional>
#include <string>

namespace app_lib::database {

/// Copies `from` over `to` inside the kernel (no read/write loop in user space).
/// Answers the system's message on failure.
[[nodiscard]] std::optional<std::string> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Creates an empty file and closes it at once; answers the system's message on failure.
[[nodiscard]] std::optional<std::string> create_empty_file(const std::filesystem::path& file);

/// Renames `from` to `to` without ever replacing a file at `to`. Answers 0, or the errno
/// (EEXIST when `to` is taken).
[[nodiscard]] int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

/// The system's text for an errno.
[[nodiscard]] std::string system_message(int err);

}  // namespace app_lib::database
