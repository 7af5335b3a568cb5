#pragma once
// Small file helpers shared by the plugins.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/files.hpp"
#include "shell/result.hpp"

namespace shell::plugins {

/// The whole file, or the reason it cannot be read.
result<std::string> read_whole(const std::filesystem::path& file);
/// Replaces `file` in one step: a sibling temporary file with `mode`, flushed to disk, renamed
/// over it, and the folder flushed after the rename.
result<void> write_atomically(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0600);
/// Removes, anywhere below `dir`, the temporary files that `write_atomically` left behind in a
/// process that was killed: regular files named "<name>.tmp-<pid>" whose pid is no live process.
/// Answers how many it removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace shell::plugins
