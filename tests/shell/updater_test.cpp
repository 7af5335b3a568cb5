/*
 * Exercises the updater against a local HTTPS test server: `check` reads a release manifest from
 * the first endpoint that answers and reports either a newer release or a failure with a kind and
 * a message, while `apply` downloads, verifies and installs a package. The `Updater` fixture gives
 * every test a fresh served folder, points `settings` at the server's CA file and the fixture's
 * signing key, and stops the server before deleting the folder. Each test writes the files the
 * server will hand out and then runs a table of rows through one shared `settings`. A field that
 * one row or step sets stays set for the next, which is why the slow-answer check restores
 * `timeout_ms` afterwards. The last two tests call `replaceable` and `parse_semver` directly,
 * without any server.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/updater.hpp"
#include "support/https_server.hpp"
#include "support/minisign.hpp"
#include "support/restricted.hpp"

namespace {

namespace fs = std::filesystem;
namespace up = shell::updater;
using nlohmann::json;

// Creates missing parent folders so that rows can serve nested paths. The stream is a temporary,
// so the file is flushed and closed before the function returns, and binary mode keeps the text
// byte for byte.
void write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string,
// because the iterator starts at end of stream.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fixed notes and pub_date come back through `check` and are compared in the last step of the
// first test.
json manifest(std::string_view version, json platforms) {
    return {{"version", version}, {"notes", "Fixes"}, {"pub_date", "2026-01-02T03:04:05Z"}, {"platforms", platforms}};
}

class Updater : public ::testing::Test {
protected:
    // The current version 0.2.22 is the baseline that each manifest version is compared against,
    // and the CA file lets the client accept the test server's certificate.
    void SetUp() override {
        root = shell_test::temp_dir("updates");
        server = std::make_unique<shell_test::https_server>(root);
        settings.current_version = "0.2.22";
        settings.ca_file = server->ca_file().string();
        settings.timeout_ms = 10'000;
        settings.pubkey = key.pubkey();
    }
    void TearDown() override {
        // The server is stopped first, so nothing is still serving `root` while it is deleted.
        server.reset();
        fs::remove_all(root);
    }
    // The entry is keyed by the running platform's key, so `check` finds it; other-platform.json
    // uses a foreign key to provoke `no-platform`.
    json platform(const std::string& url, const std::string& sig) {
        return {{std::string(up::platform_key()), {{"url", url}, {"signature", sig}}}};
    }
    fs::path root;
    std::unique_ptr<shell_test::https_server> server;
    up::settings settings;
    shell_test::minisign_key key;
};

TEST_F(Updater, ChecksTheManifestAndItsFailures) {
    write(root / "higher.json", manifest("0.3.0", platform("https://x/p", "sig")).dump());
    write(root / "lower.json", manifest("0.2.21", platform("https://x/p", "sig")).dump());
    // The leading "v" still parses as 0.2.22, equal to the current version, so this one is not an
    // update.
    write(root / "same.json", manifest("v0.2.22", platform("https://x/p", "sig")).dump());
    write(root / "other-platform.json", manifest("0.3.0", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}).dump());
    // The JSON is cut off after "platforms": and so is not valid.
    write(root / "malformed.json", "{\"version\": \"0.3.0\", \"platforms\": ");
    // The templated row expects {{target}}, {{arch}} and {{current_version}} to expand to linux,
    // x86_64 and 0.2.22. The version here differs from higher.json, so a hit proves that the
    // expanded path was the one fetched.
    write(root / "linux/x86_64/0.2.22/versions.json", manifest("1.0.0", platform("https://x/p", "sig")).dump());
    write(root / "no-version.json", json{{"platforms", json::object()}}.dump());
    write(root / "bad-version.json", manifest("soon", platform("https://x/p", "sig")).dump());
    write(root / "no-signature.json", manifest("0.3.0", {{std::string(up::platform_key()), {{"url", "u"}}}}).dump());
    // Each failure names its kind and its cause; a later endpoint that answers wins.
    struct row { std::vector<std::string> endpoints; std::string version; std::string kind; std::string error; };
    // Nothing listens on port 1, so the connection fails; this is the last endpoint tried, and the
    // `unreachable` row expects this address in the message.
    const std::string closed = "https://127.0.0.1:1/versions.json";
    // A row with an empty error must succeed with the given version, where "" means no newer
    // release. Any other row must fail with exactly that kind and a message that contains the
    // error text.
    const std::vector<row> rows = {
        {{server->url("/status/204")}, "", "", ""},
        {{server->url("/lower.json")}, "", "", ""},
        {{server->url("/same.json")}, "", "", ""},
        {{server->url("/higher.json")}, "0.3.0", "", ""},
        {{server->url("/{{target}}/{{arch}}/{{current_version}}/versions.json")}, "1.0.0", "", ""},
        {{server->url("/status/500"), server->url("/higher.json")}, "0.3.0", "", ""},
        {{server->url("/other-platform.json")}, "", "no-platform",
         "the platform `" + std::string(up::platform_key()) + "` was not found on the response `platforms` object"},
        {{server->url("/malformed.json")}, "", "invalid-manifest", "not a valid release JSON: not JSON"},
        {{server->url("/no-version.json")}, "", "invalid-manifest", "no `version` text"},
        {{server->url("/bad-version.json")}, "", "invalid-manifest", "`soon` is not a version"},
        {{server->url("/no-signature.json")}, "", "invalid-manifest", "has no `url` and `signature` texts"},
        {{server->url("/redirect-http/higher.json")}, "", "insecure", "(http://127.0.0.1:9/higher.json)"},
        // After a redirect, the address that failed is named, not the one first asked.
        {{server->url("/redirect/status/404")}, "", "http-status", "HTTP status 404 (" + server->url("/status/404") + ")"},
        {{server->url("/redirect/malformed.json")}, "", "invalid-manifest", "not JSON (" + server->url("/malformed.json") + ")"},
        {{server->url("/redirect/higher.json")}, "0.3.0", "", ""},
        {{"http://127.0.0.1:" + std::to_string(server->port()) + "/higher.json"}, "", "insecure", "is not https"},
        {{server->url("/status/404")}, "", "http-status", "answered with HTTP status 404"},
        {{server->url("/higher.json"), server->url("/status/404")}, "0.3.0", "", ""},
        {{server->url("/status/404"), closed}, "", "unreachable", closed},
        {{}, "", "config", "Updater does not have any endpoints set."},
        // The build's placeholder is not asked at all; beside a real address, only that one is.
        {{"https://updates.quendal.invalid/versions.json"}, "", "no-service", "no update address"},
        {{"https://Updates.Example.INVALID.:8443/x/versions.json", "https://invalid/versions.json"}, "", "no-service", "placeholder"},
        {{"https://updates.quendal.invalid/versions.json", server->url("/higher.json")}, "0.3.0", "", ""},
        {{server->url("/status/404"), "https://updates.quendal.invalid/versions.json"}, "", "http-status", "HTTP status 404"},
    };
    for (const auto& r : rows) {
        settings.endpoints = r.endpoints;
        auto found = up::check(settings);
        // Failures are labelled with the last endpoint, since single-endpoint rows then name their
        // only address.
        const std::string where = r.endpoints.empty() ? "none" : r.endpoints.back();
        if (!r.error.empty()) {
            ASSERT_FALSE(found) << where;
            EXPECT_EQ(found.kind(), r.kind) << where << ": " << found.err();
            // The expected error is matched as a substring, so rows give only the telling part of
            // the message.
            EXPECT_NE(found.err().find(r.error), std::string::npos) << where << ": " << found.err();
            continue;
        }
        ASSERT_TRUE(found) << where << ": " << found.err();
        // A successful check with no release value stands for "no update" and compares as an empty
        // version.
        EXPECT_EQ(found.value() ? found.value()->version : "", r.version) << where;
    }
    // An answer that takes longer than the check's limit (ten pieces 100 ms apart).
    settings.endpoints = {server->url("/slow/higher.json")};
    // Ten pieces 100 ms apart need about 900 ms, three times this 300 ms limit, so the check must
    // give up as `timeout` and not wait for the whole answer.
    settings.timeout_ms = 300;
    EXPECT_EQ(up::check(settings).kind(), "timeout");
    // This restores the usual limit so that the following check is not cut short.
    settings.timeout_ms = 10'000;
    settings.endpoints = {server->url("/higher.json")};
    // Dereferences without a test because higher.json succeeded in the table above under the same
    // settings.
    auto rel = *up::check(settings).value();
    EXPECT_EQ(rel.notes, "Fixes");
    EXPECT_EQ(rel.pub_date, "2026-01-02T03:04:05Z");
    EXPECT_EQ(rel.url, "https://x/p");
}

TEST_F(Updater, InstallsOnlyAPackageWhoseSignatureVerifies) {
    // A shell script, so the final check that owner_exec is set on the installed file means
    // something.
    const std::string package = "#!/bin/sh\necho new version\n";
    write(root / "pkg/quendal", package);
    const fs::path installed = root / "installed" / "quendal";
    // A second key: its signatures are well formed but must not verify against `key.pubkey()`.
    shell_test::minisign_key other;
    struct row { std::string name, url, signature, pubkey; bool installs; };
    // "tampered" signs the package plus one space, so the signed bytes differ from the served ones
    // by a single byte. "truncated" fetches the same file through /truncated/, and "garbage
    // signature" is no valid signature; all of them must leave the old program in place.
    const std::vector<row> rows = {
        {"tampered", "/pkg/quendal", key.sign(package + " "), key.pubkey(), false},
        {"wrong key", "/pkg/quendal", other.sign(package), key.pubkey(), false},
        {"truncated", "/truncated/pkg/quendal", key.sign(package), key.pubkey(), false},
        {"garbage signature", "/pkg/quendal", "bm90IGEgc2lnbmF0dXJl", key.pubkey(), false},
        {"good", "/pkg/quendal", key.sign(package), key.pubkey(), true},
    };
    for (const auto& r : rows) {
        // Each row resets the target, so an unchanged "old program" proves that a refused row
        // replaced nothing.
        write(installed, "old program");
        settings.pubkey = r.pubkey;
        settings.install_path = installed;
        up::release rel{"0.3.0", "", "", server->url(r.url), r.signature};
        std::vector<std::string> seen;
        std::size_t bytes = 0;
        // `started` gets the announced total, recorded as 0 when none is given. `chunk` callbacks
        // add up the bytes, and `finished` marks the end.
        up::progress p{[&](std::optional<std::uint64_t> n) { seen.push_back("started:" + std::to_string(n.value_or(0))); },
                       [&](std::size_t n) { bytes += n; },
                       [&] { seen.push_back("finished"); }};
        auto done = up::apply(settings, rel, p);
        EXPECT_EQ(done.ok(), r.installs) << r.name << ": " << (done ? "" : done.err());
        EXPECT_EQ(slurp(installed), r.installs ? package : "old program") << r.name;
        if (r.installs) {
            // A good install reports one start with the full size, here the script's length, then
            // one finish, and its chunks sum to that same length.
            EXPECT_EQ(seen, (std::vector<std::string>{"started:" + std::to_string(package.size()), "finished"}));
            EXPECT_EQ(bytes, package.size());
            EXPECT_EQ(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        }
        // After every row, refused or not, the install folder holds only the program, so no
        // download or staging file survives.
        EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1)
            << r.name << ": no temporary file left behind";
    }
}

TEST_F(Updater, RefusesAPackageAboveTheSizeCapBeforeKeepingAByte) {
    // Serves 2000 bytes, twice the small cap of 1000 used below.
    const std::string package(2000, 'p');
    write(root / "big/quendal", package);
    const fs::path installed = root / "installed" / "quendal";
    struct row { std::string name, url; std::uint64_t cap; std::string error; bool chunks; };
    // 1099511627776 is 2^40 and the default cap 1ull << 30 is 1073741824, so an announced terabyte
    // is refused on its header alone. A row has `chunks` true only when the transfer got as far as
    // reporting progress before the cap stopped it.
    const std::vector<row> rows = {
        // The default cap against a terabyte announced by a host that sends far less.
        {"announced far above the default cap", "/announce/1099511627776/big/quendal", 1ull << 30,
         "1099511627776 bytes announced, at most 1073741824 allowed", false},
        {"announced above a small cap", "/big/quendal", 1000, "2000 bytes announced, at most 1000 allowed", false},
        // Without an announced length the cap ends the transfer as it is reached.
        {"unannounced", "/unannounced/big/quendal", 1000, "is too large (more than 1000 bytes)", true},
    };
    for (const auto& r : rows) {
        write(installed, "old program");
        settings.install_path = installed;
        settings.max_package_bytes = r.cap;
        std::size_t chunks = 0;
        bool started = false;
        // The finished callback is left empty, and the last apply below passes no progress at all,
        // so both forms must be accepted.
        up::progress p{[&](std::optional<std::uint64_t>) { started = true; }, [&](std::size_t n) { chunks += n; }, {}};
        auto done = up::apply(settings, {"0.3.0", "", "", server->url(r.url), key.sign(package)}, p);
        ASSERT_FALSE(done) << r.name;
        EXPECT_NE(done.err().find(r.error), std::string::npos) << r.name << ": " << done.err();
        // Rows with an announced length must fail before any progress is reported; the unannounced
        // row must have reported some.
        EXPECT_EQ(started || chunks > 0, r.chunks) << r.name;
        // Even when the cap is reached mid-transfer, no more than the cap is ever counted as
        // received.
        EXPECT_LE(chunks, r.cap) << r.name;
        EXPECT_EQ(slurp(installed), "old program") << r.name;
    }
    // A cap of exactly 2000 for a 2000-byte package shows that the limit is inclusive.
    settings.max_package_bytes = package.size();
    write(installed, "old program");
    EXPECT_TRUE(up::apply(settings, {"0.3.0", "", "", server->url("/big/quendal"), key.sign(package)}, {}));
    EXPECT_EQ(slurp(installed), package) << "a package of exactly the cap is taken";
}

// The host's 404 page has a body: it is not the package and must not show as its progress.
TEST_F(Updater, ReportsNoProgressForAnErrorPage) {
    const fs::path installed = root / "installed" / "quendal";
    write(installed, "old program");
    settings.install_path = installed;
    bool notified = false;
    // Any of the three callbacks flips the flag, so a single false checks that none was called.
    up::progress p{[&](std::optional<std::uint64_t>) { notified = true; }, [&](std::size_t) { notified = true; }, [&] { notified = true; }};
    auto done = up::apply(settings, {"0.3.0", "", "", server->url("/missing/quendal"), key.sign("x")}, p);
    ASSERT_FALSE(done);
    // The whole message is compared: status 404 followed by the address in parentheses.
    EXPECT_EQ(done.err(), "Download request failed with status: 404 (" + server->url("/missing/quendal") + ")");
    EXPECT_EQ(done.kind(), "http-status");
    EXPECT_FALSE(notified);
    // Redirected, the address that failed is the one named.
    auto redirected = up::apply(settings, {"0.3.0", "", "", server->url("/redirect/missing/quendal"), key.sign("x")}, p);
    // The redirect's final address is named, not the /redirect/ one that was requested.
    EXPECT_EQ(redirected.err(), "Download request failed with status: 404 (" + server->url("/missing/quendal") + ")");
    EXPECT_FALSE(notified);
}

// A file that dpkg installed is the package manager's to replace, whoever runs the program and
// whatever it may write; a copy elsewhere keeps its updates.
TEST_F(Updater, LeavesAProgramOfThePackageManagerToItEvenAsRoot) {
    const std::string package = "new program";
    write(root / "pkg/quendal", package);
    const fs::path db = root / "dpkg";
    const fs::path system = root / "usr" / "bin";
    fs::create_directories(system);
    // `root/bin` points at `root/usr/bin`, so one program file has two spellings that must be
    // recognised as the same file.
    fs::create_symlink(system, root / "bin");  // as /bin on a merged-/usr system
    // Each list starts with "/." and then has one path per line; writing a list again replaces the
    // earlier one.
    auto list = [&](const std::string& name, const std::vector<fs::path>& files) {
        std::string text = "/.\n";
        for (const auto& f : files) text += f.string() + "\n";
        write(db / "info" / (name + ".list"), text);
    };
    // Another package lists paths that only end with or contain the program's name. The last row
    // shows that these do not make the program owned.
    list("libother1:amd64", {root / "usr" / "lib" / "quendal", system / "quendal-old", system / "old-quendal"});
    struct row { std::string name; std::vector<fs::path> listed; fs::path program; bool installs; };
    const std::vector<row> rows = {
        {"listed as it lies", {system / "quendal"}, system / "quendal", false},
        {"listed through a linked folder", {root / "bin" / "quendal"}, system / "quendal", false},
        {"started through the linked folder", {system / "quendal"}, root / "bin" / "quendal", false},
        {"a copy of the user's, not in any list", {system / "quendal"}, root / "home" / "me" / "quendal", true},
        {"only names that end alike, and a folder of its name", {}, system / "quendal", true},
    };
    for (const auto& r : rows) {
        // This row's list for quendal:amd64 replaces the previous row's; an empty vector leaves
        // only "/.".
        list("quendal:amd64", r.listed);
        write(r.program, "old program");
        settings.install_path = r.program;
        settings.package_db = db;
        // Removed before each row, so that a refused row can show that no request reached the
        // server and left this log.
        fs::remove(root / "requested.log");
        auto done = up::apply(settings, {"0.3.0", "", "", server->url("/pkg/quendal"), key.sign(package)}, {});
        EXPECT_EQ(done.ok(), r.installs) << r.name << ": " << (done ? "" : done.err());
        EXPECT_EQ(slurp(r.program), r.installs ? package : "old program") << r.name;
        if (r.installs) continue;
        // The name comes from the list file with the ":amd64" architecture suffix dropped, so
        // "quendal:amd64.list" gives "quendal".
        EXPECT_EQ(up::owning_package(r.program, db), "quendal") << r.name;
        EXPECT_NE(done.err().find("system's package manager: " + r.program.string() + " belongs to the package quendal"),
                  std::string::npos) << r.name << ": " << done.err();
        EXPECT_FALSE(fs::exists(root / "requested.log")) << r.name << ": refused before the download";
    }
    // Without a database folder no package owns anything, and the result is nullopt rather than an
    // error.
    EXPECT_EQ(up::owning_package(system / "quendal", root / "no-such-db"), std::nullopt);
}

// The rename needs the file and its folder writable by the user; root is refused by a read-only mount.
TEST(UpdaterInstallTarget, RefusesAProgramFileTheUserCannotReplace) {
    const auto root = shell_test::temp_dir("replaceable");
    fs::permissions(root, fs::perms::all);  // "nobody" must reach the rows' folders
    // As root the test hands files to "nobody" to make them the user's; without root it removes
    // write bits to make them "not ours".
    const bool as_root = ::geteuid() == 0;
    const auto mode755 = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
    // A mask that clears every write bit while keeping the rest of a mode.
    const auto no_write = ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    // The restricted user's own (as root: given to "nobody") or not (root's; run without root: read-only).
    auto own = [&](const fs::path& p, bool ours, fs::perms mode) {
        if (as_root && ours && ::chown(p.c_str(), shell_test::nobody, shell_test::nobody) != 0) throw std::runtime_error("chown");
        fs::permissions(p, as_root || ours ? mode : mode & no_write);
    };
    using shell_test::restriction;
    struct row { std::string name; restriction how; bool dir_ours, file_ours; fs::perms dir_mode, file_mode; bool allowed, needs_root; };
    // Mode 1777: anyone may create files in it, but only a file's owner may rename over it.
    const auto sticky = fs::perms::all | fs::perms::sticky_bit;
    const std::vector<row> rows = {
        {"a user's own install", restriction::other_user, true, true, mode755, mode755, true, false},
        {"a system install", restriction::other_user, false, false, mode755, mode755, false, false},
        {"own file in a system folder", restriction::other_user, false, true, mode755, mode755, false, false},
        {"system file in the user's folder", restriction::other_user, true, false, mode755, mode755, false, false},
        // Writable by all, but only its owner may rename over it in a sticky folder.
        {"someone else's file in a sticky folder", restriction::other_user, false, false, sticky, fs::perms::all, false, true},
        {"a read-only mount, even for root", restriction::read_only_mount, true, true, mode755, mode755, false, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // The sticky-folder and read-only-mount rows only mean something when run as root, so
        // without root they are skipped.
        if (r.needs_root && !as_root) continue;
        const auto dir = root / ("row" + std::to_string(i));
        const auto program = dir / "quendal";
        write(program, "program");
        own(program, r.file_ours, r.file_mode);
        own(dir, r.dir_ours, r.dir_mode);
        // The lambda runs under the row's restriction in `dir`, and an empty returned string means
        // that every expectation held.
        auto failure = shell_test::run_restricted(r.how, dir, [&]() -> std::string {
            auto ok = up::replaceable(program);
            if (ok.ok() != r.allowed) return ok ? "allowed" : "refused: " + ok.err();
            if (r.allowed) return {};
            // No package owns these: the package manager is not the one to ask.
            if (ok.kind() != "not-writable" || ok.err().find("may not replace the program, which no package owns") == std::string::npos) {
                return "unclear refusal: " + ok.kind() + ": " + ok.err();
            }
            // Refused before any request: the address would not answer anyway.
            up::settings s;
            s.install_path = program;
            auto applied = up::apply(s, {"0.3.0", "", "", "https://127.0.0.1:9/p", ""}, {});
            if (applied || applied.err() != ok.err()) return "apply went on: " + (applied ? "" : applied.err());
            return {};
        });
        EXPECT_EQ(failure, "") << r.name;
        EXPECT_EQ(slurp(program), "program") << r.name;
        // Refusal leaves the folder with only the program in it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << r.name;
        // Restores full permissions so that the final `remove_all` can delete files in folders
        // that were made read-only.
        fs::permissions(dir, fs::perms::all);
    }
    fs::remove_all(root);
}

TEST(UpdaterVersions, ComparesSemanticVersions) {
    struct row { std::string_view a, b; int order; };
    const row rows[] = {
        {"0.2.22", "0.2.22", 0}, {"0.2.23", "0.2.22", 1}, {"0.10.0", "0.9.9", 1}, {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1}, {"1.0.0-alpha.2", "1.0.0-alpha.10", -1}, {"1.0.0-beta", "1.0.0-alpha.9", 1},
        {"1.0.0+build5", "1.0.0", 0}, {"v0.3.0", "0.2.22", 1},
    };
    for (const auto& r : rows) {
        auto a = up::parse_semver(r.a), b = up::parse_semver(r.b);
        ASSERT_TRUE(a && b) << r.a << " " << r.b;
        EXPECT_EQ(up::compare(*a, *b), r.order) << r.a << " " << r.b;
    }
    // These are refused: empty input, fewer than three parts, a non-numeric part, a leading zero,
    // an empty pre-release and a fourth part.
    for (auto bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3.4"}) EXPECT_FALSE(up::parse_semver(bad)) << bad;
}

}  // namespace
