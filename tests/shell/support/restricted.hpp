#pragma once
// Runs a test body where the program file is truly not writable, also when the tests run as
// root (where permission bits refuse nothing): in a child process that drops to the user
// "nobody", or whose own mount namespace makes a folder read-only.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace shell_test {

inline constexpr uid_t nobody = 65534;

enum class restriction { other_user, read_only_mount, small_disk };

/// Runs `body` in a forked child under `how` (`dir` is the folder made read-only, or replaced by
/// an empty file system of `bytes`); answers the child's failure text, empty when `body`
/// answered empty. As another user, a non-root run stays itself: its files are made read-only
/// with permission bits instead.
inline std::string run_restricted(restriction how, const std::filesystem::path& dir,
                                  const std::function<std::string()>& body, std::size_t bytes = 0) {
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(out[0]);
        std::string failure;
        if (how == restriction::other_user && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) failure = "cannot drop to nobody";
        } else if (how == restriction::read_only_mount) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                failure = "cannot mount " + dir.string() + " read-only";
            }
        } else if (how == restriction::small_disk) {
            const std::string size = "size=" + std::to_string(bytes) + ",mode=0700";
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                failure = "cannot mount a small file system on " + dir.string();
            }
        }
        if (failure.empty()) failure = body();
        auto written = ::write(out[1], failure.data(), failure.size());
        ::_exit(written == static_cast<ssize_t>(failure.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string failure;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) failure.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (the child did not end cleanly)";
    return failure;
}

}  // namespace shell_test
