#include "plugins/files.hpp"
#include "shell/updater.hpp"

namespace shell::updater {

result<void> install(std::span<const std::uint8_t> package, const std::filesystem::path& target) {
    if (package.empty()) return error{"the update package is empty"};
    std::string_view bytes(reinterpret_cast<const char*>(package.data()), package.size());
    // Same directory, then one rename: a crash leaves either the old or the new program.
    return plugins::write_atomically(target, bytes, 0755);
}

result<void> apply(const settings& s, const release& rel, const progress& p) {
    auto package = download(s, rel.url, p);
    if (!package) return error{package.err()};
    if (auto v = verify_signature(s.pubkey, rel.signature, package.value()); !v) return v;
    return install(package.value(), s.install_path);
}

}  // namespace shell::updater
