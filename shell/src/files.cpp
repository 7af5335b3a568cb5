#include "shell/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace shell {

namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

}  // namespace

int sync_folder(const fs::path& dir) noexcept {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL && err != ENOTSUP) return err;
    return 0;
}

int rename_no_replace(const fs::path& from, const fs::path& to) noexcept {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: look first, then rename.
    if (taken(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

kept_aside keep_aside(const fs::path& file, std::span<const std::string_view> companions) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path kept = with_suffix(file, std::string(".corrupt-") + stamp);
        if (attempt > 1) kept += "-" + std::to_string(attempt);
        bool free = !taken(kept);
        for (auto c : companions) free = free && !taken(with_suffix(kept, c));
        if (!free) continue;
        // The companions first: a journal left beside a new file of the old name would be played
        // back into it, or dropped.
        for (auto c : companions) {
            const fs::path companion = with_suffix(file, c);
            if (!taken(companion)) continue;
            if (int err = rename_no_replace(companion, with_suffix(kept, c))) return {{}, companion, err};
        }
        if (int err = rename_no_replace(file, kept)) {
            if (err == EEXIST) continue;
            return {{}, file, err};
        }
        // Unsynced, a power loss at worst brings the old name back, to be found unusable again.
        (void)sync_folder(file.parent_path());
        return {kept, {}, 0};
    }
    return {{}, file, EEXIST};
}

}  // namespace shell
