#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plugins/files.hpp"
#include "shell/updater.hpp"

namespace shell::updater {

result<void> replaceable(const std::filesystem::path& target) {
    const auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    auto refuse = [&](const std::filesystem::path& what, const std::string& why) {
        return error{"updates of this installation come through the system's package manager: " + what.string() +
                         " " + why,
                     failure::system_managed};
    };
    // With the effective ids, as the rename itself is judged; a read-only mount refuses root too.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return refuse(target, std::string("is not writable (") + std::strerror(errno) + ")");
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return refuse(dir, std::string("is not writable (") + std::strerror(errno) + ")");
    }
    // In a sticky directory only the owners of the file or the directory may rename over the file.
    struct stat d{}, f{};
    if (::stat(dir.c_str(), &d) == 0 && (d.st_mode & S_ISVTX) && ::stat(target.c_str(), &f) == 0) {
        const auto me = ::geteuid();
        if (me != 0 && f.st_uid != me && d.st_uid != me) return refuse(target, "belongs to another user");
    }
    return {};
}

result<void> install(std::span<const std::uint8_t> package, const std::filesystem::path& target) {
    if (package.empty()) return error{"the update package is empty"};
    std::string_view bytes(reinterpret_cast<const char*>(package.data()), package.size());
    // Same directory, then one rename: a crash leaves either the old or the new program.
    return plugins::write_atomically(target, bytes, 0755);
}

result<void> apply(const settings& s, const release& rel, const progress& p) {
    if (auto r = replaceable(s.install_path); !r) return r;
    auto package = download(s, rel.url, p);
    if (!package) return package.failure();
    if (auto v = verify_signature(s.pubkey, rel.signature, package.value()); !v) return error{v.err(), failure::signature};
    if (auto done = install(package.value(), s.install_path); !done) return error{done.err(), failure::install};
    return {};
}

}  // namespace shell::updater
