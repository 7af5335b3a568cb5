#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plugins/files.hpp"
#include "shell/updater.hpp"

namespace shell::updater {

namespace fs = std::filesystem;

std::optional<std::string> owning_package(const fs::path& target, const fs::path& package_db) {
    const auto name = target.filename().string();
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    const auto real_target = fs::weakly_canonical(target, ec);
    auto same_file = [&](const fs::path& listed) {
        if (listed == target) return true;
        std::error_code e;
        const auto real = fs::weakly_canonical(listed, e);
        return !e && real == real_target;
    };
    // A list names each file once per line, as the package put it: "/usr/bin/quendal".
    const auto needle = "/" + name + "\n";
    fs::directory_iterator it(package_db / "info", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const auto& list = it->path();
        if (list.extension() != ".list") continue;
        auto read = plugins::read_whole(list);
        if (!read) continue;
        auto& text = read.value();
        if (!text.empty() && text.back() != '\n') text += '\n';
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            const auto line_end = text.rfind('\n', at);
            const auto start = line_end == std::string::npos ? 0 : line_end + 1;
            if (!same_file(text.substr(start, at + needle.size() - 1 - start))) continue;
            // "quendal:amd64.list" on a multi-arch system, "quendal.list" on others.
            const auto package = list.stem().string();
            return package.substr(0, package.find(':'));
        }
    }
    return std::nullopt;
}

result<void> replaceable(const fs::path& target, const fs::path& package_db) {
    const auto dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    auto refuse = [&](const fs::path& what, const std::string& why) {
        return error{"this user may not replace the program, which no package owns: " + what.string() + " " + why,
                     failure::not_writable};
    };
    // Root may write anywhere, yet a file of the package manager is its to replace.
    if (auto package = owning_package(target, package_db)) {
        return error{"updates of this installation come through the system's package manager: " + target.string() +
                         " belongs to the package " + *package,
                     failure::system_managed};
    }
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

result<void> install(std::span<const std::uint8_t> package, const fs::path& target) {
    if (package.empty()) return error{"the update package is empty"};
    std::string_view bytes(reinterpret_cast<const char*>(package.data()), package.size());
    // Same directory, then one rename: a crash leaves either the old or the new program.
    return plugins::write_atomically(target, bytes, 0755);
}

result<void> apply(const settings& s, const release& rel, const progress& p) {
    if (auto r = replaceable(s.install_path, s.package_db); !r) return r;
    auto package = download(s, rel.url, p);
    if (!package) return package.failure();
    if (auto v = verify_signature(s.pubkey, rel.signature, package.value()); !v) return error{v.err(), failure::signature};
    if (auto done = install(package.value(), s.install_path); !done) return error{done.err(), failure::install};
    return {};
}

}  // namespace shell::updater
