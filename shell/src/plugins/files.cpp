#include "plugins/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace shell::plugins {

namespace fs = std::filesystem;

result<std::string> read_whole(const fs::path& file) {
    // Not blocking, so that a FIFO is refused instead of waited on.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return error{"cannot open " + file.string() + ": " + std::strerror(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return error{"cannot read " + file.string() + ": " + (dir ? "it is a directory" : "not a regular file")};
    }
    std::string text;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            return error{"cannot read " + file.string() + ": " + why};
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

result<void> write_atomically(const fs::path& file, std::string_view bytes, unsigned mode) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return error{"cannot create " + file.parent_path().string() + ": " + ec.message()};
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());
    // A fresh file of our own: a left-over one goes first, and a planted link is never followed.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return error{"cannot write " + tmp.string() + ": " + std::strerror(errno)};
    // The mode asked for, whatever the umask: the program's file after an update must stay runnable.
    (void)::fchmod(fd, mode);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return error{"cannot write " + tmp.string() + ": " + why};
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return error{"cannot write " + tmp.string() + ": " + why};
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return error{"cannot replace " + file.string() + ": " + why};
    }
    // The new name lives in the folder: without this a power loss can bring back the old file.
    if (int err = sync_folder(file.parent_path())) {
        return error{"cannot sync the folder " + file.parent_path().string() + ": " + std::strerror(err)};
    }
    return {};
}

namespace {

// The pid in a name "<name>.tmp-<pid>", when it is one.
std::optional<pid_t> temporary_owner(const std::string& name) {
    auto at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return std::nullopt;
    const char* first = name.data() + at + 5;
    const char* last = name.data() + name.size();
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc() || end != last || first == last || pid <= 0) return std::nullopt;
    return pid;
}

bool alive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::size_t remove_stale_temporaries(const fs::path& dir) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        auto pid = temporary_owner(it->path().filename().string());
        std::error_code entry;
        if (!pid || it->is_symlink(entry) || !it->is_regular_file(entry) || alive(*pid)) continue;
        if (fs::remove(it->path(), entry)) ++removed;
    }
    return removed;
}

}  // namespace shell::plugins
