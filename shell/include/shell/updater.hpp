#pragma once
// Signed updates: the release manifest, the download, the minisign check and the install.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell::updater {

/// Where dpkg keeps its database: "info/<package>.list" names every file a package installed.
inline const std::filesystem::path default_package_db = "/var/lib/dpkg";

/// The kinds of a failed check, download or install (`error::kind`), for the page to word.
namespace failure {
inline constexpr const char* config = "config";              // no endpoint, a version that is no version
inline constexpr const char* insecure = "insecure";          // an address or a redirect that is not https
inline constexpr const char* unreachable = "unreachable";    // no connection: name, route, refused
inline constexpr const char* tls = "tls";                    // the host's certificate did not verify
inline constexpr const char* timeout = "timeout";            // no (complete) answer in time
inline constexpr const char* network = "network";            // the transfer broke off otherwise
inline constexpr const char* http_status = "http-status";    // the host answered with an error status
inline constexpr const char* invalid_manifest = "invalid-manifest";  // not a release JSON
inline constexpr const char* no_platform = "no-platform";    // no entry for this platform
inline constexpr const char* too_large = "too-large";        // above the size cap
inline constexpr const char* signature = "signature";        // the package's signature did not verify
inline constexpr const char* install = "install";            // the program file could not be written
inline constexpr const char* system_managed = "system-managed";  // a package of the system's owns the program
inline constexpr const char* not_writable = "not-writable";      // no package's, but this user may not replace it
inline constexpr const char* no_service = "no-service";          // the build has no real update address
inline constexpr const char* busy = "busy";                  // a download runs already
inline constexpr const char* stale = "stale";                // no such update offered
}  // namespace failure

struct settings {
    std::vector<std::string> endpoints;
    std::string pubkey;              // base64 of a minisign public-key file
    std::string current_version;     // "0.2.22"
    long timeout_ms = 30'000;        // per request of the check
    std::string ca_file;             // extra trust anchors (tests); empty: the system's
    std::filesystem::path install_path;  // empty: the running program
    std::filesystem::path package_db = default_package_db;  // dpkg's database (tests: one of their own)
    std::uint64_t max_package_bytes = 1ull << 30;
    /// Set when the program closes: its transfers end within a second instead of holding the
    /// program (and its data folder's lock) until the host answers. Null: never.
    std::shared_ptr<const std::atomic<bool>> closing;
};

/// The updater settings from the application context's plugin section.
settings from_context(const context& ctx);

struct release {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;
};

/// The platform key of this build, e.g. "linux-x86_64".
std::string_view platform_key();
/// Parses "1.2.3", "v1.2.3-rc.1+b5".
std::optional<semver> parse_semver(std::string_view text);
/// Precedence of semantic versions: negative, zero or positive.
int compare(const semver& a, const semver& b);

/// Whether `url` names a host of the reserved domain "invalid", which never answers: the
/// placeholder of a build without an update address.
bool placeholder_address(std::string_view url);

/// Asks the endpoints in order; nothing when no newer release is offered. Placeholder addresses
/// are not asked at all; with nothing else to ask, the failure is `no_service`.
result<std::optional<release>> check(const settings& s);

struct progress {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> chunk;
    std::function<void()> finished;
};
/// Fetches `url` over HTTPS. Calls `p` from the calling thread.
result<std::vector<std::uint8_t>> download(const settings& s, const std::string& url, const progress& p);

/// Checks a minisign signature (base64 of the .minisig file) of `data` against `pubkey`.
result<void> verify_signature(std::string_view pubkey_b64, std::string_view signature_b64,
                              std::span<const std::uint8_t> data);

/// The package of dpkg's database `package_db` that installed `target` (also when the list names
/// it through a linked folder, as /bin for /usr/bin), or nothing.
std::optional<std::string> owning_package(const std::filesystem::path& target,
                                          const std::filesystem::path& package_db = default_package_db);

/// Whether this program may replace `target` in one rename: no package of `package_db` owns it
/// (that package's manager updates it, whoever runs the program, root too: `system_managed`), and
/// the file and its directory are writable by this user (else `not_writable`).
result<void> replaceable(const std::filesystem::path& target,
                         const std::filesystem::path& package_db = default_package_db);

/// Replaces `target` with `package` in one rename, keeping it executable.
result<void> install(std::span<const std::uint8_t> package, const std::filesystem::path& target);

/// Downloads the release's package, verifies it and installs it at `s.install_path`;
/// nothing is installed unless the signature verifies, and nothing is downloaded when the
/// program file is not `replaceable` (judged with `s.package_db`).
result<void> apply(const settings& s, const release& rel, const progress& p);

}  // namespace shell::updater
