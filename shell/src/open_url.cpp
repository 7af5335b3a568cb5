/*
 * Opens outside links with xdg-open, but only after checking that the URL is an http, https or
 * mailto address with no spaces or control characters.
 */
#include "shell/open_url.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace shell {

bool is_openable_url(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto rest = url.substr(colon + 1);
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    if (scheme == "mailto") return !rest.empty();
    return false;
}

result<void> open_url(std::string_view url) {
    if (!is_openable_url(url)) return error{"not allowed to open " + std::string(url)};
    std::string arg(url);
    // The program name is a writable array because argv needs char* elements.
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH. Its return value is the error number itself, so strerror takes
    // rc rather than errno.
    if (int rc = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ); rc != 0) {
        return error{std::string("cannot start xdg-open: ") + std::strerror(rc)};
    }
    // Reaped on the side so the opener never turns into a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    // Success only means that xdg-open started, not that it opened anything.
    return {};
}

}  // namespace shell
