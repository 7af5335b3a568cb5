#pragma once
// Small file helpers shared by the plugins.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::plugins {

/// The whole file, or the reason it cannot be read.
result<std::string> read_whole(const std::filesystem::path& file);
/// Replaces `file` in one step: a sibling temporary file with `mode`, flushed to disk, renamed
/// over it, and the folder flushed after the rename.
result<void> write_atomically(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0600);
/// Flushes a folder's entries (new names, renames) to disk.
result<void> sync_folder(const std::filesystem::path& dir);
/// Renames `file` (a file or a folder) to "<file>.corrupt-<UTC stamp>", with "-2", "-3"... when
/// that name is taken, never replacing anything; answers the new name.
result<std::filesystem::path> keep_aside(const std::filesystem::path& file);
/// Removes, anywhere below `dir`, the temporary files that `write_atomically` left behind in a
/// process that was killed: regular files named "<name>.tmp-<pid>" whose pid is no live process.
/// Answers how many it removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace shell::plugins
