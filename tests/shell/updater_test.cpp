#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/updater.hpp"
#include "support/https_server.hpp"
#include "support/minisign.hpp"

namespace {

namespace fs = std::filesystem;
namespace up = shell::updater;
using nlohmann::json;

void write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

json manifest(std::string_view version, json platforms) {
    return {{"version", version}, {"notes", "Fixes"}, {"pub_date", "2026-01-02T03:04:05Z"}, {"platforms", platforms}};
}

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        root = shell_test::temp_dir("updates");
        server = std::make_unique<shell_test::https_server>(root);
        settings.current_version = "0.2.22";
        settings.ca_file = server->ca_file().string();
        settings.timeout_ms = 10'000;
        settings.pubkey = key.pubkey();
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(root);
    }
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
    write(root / "same.json", manifest("v0.2.22", platform("https://x/p", "sig")).dump());
    write(root / "other-platform.json", manifest("0.3.0", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}).dump());
    write(root / "malformed.json", "{\"version\": \"0.3.0\", \"platforms\": ");
    write(root / "linux/x86_64/0.2.22/versions.json", manifest("1.0.0", platform("https://x/p", "sig")).dump());
    const std::string no_release = "Could not fetch a valid release JSON from the remote";
    struct row { std::vector<std::string> endpoints; std::string version; std::string error; };
    const std::vector<row> rows = {
        {{server->url("/status/204")}, "", ""},
        {{server->url("/lower.json")}, "", ""},
        {{server->url("/same.json")}, "", ""},
        {{server->url("/higher.json")}, "0.3.0", ""},
        {{server->url("/{{target}}/{{arch}}/{{current_version}}/versions.json")}, "1.0.0", ""},
        {{server->url("/status/500"), server->url("/higher.json")}, "0.3.0", ""},
        {{server->url("/other-platform.json")}, "",
         "the platform `" + std::string(up::platform_key()) + "` was not found on the response `platforms` object"},
        {{server->url("/malformed.json")}, "", no_release},
        {{server->url("/redirect-http/higher.json")}, "", no_release},
        {{"http://127.0.0.1:" + std::to_string(server->port()) + "/higher.json"}, "", no_release},
        {{server->url("/status/404")}, "", no_release},
        {{}, "", "Updater does not have any endpoints set."},
    };
    for (const auto& r : rows) {
        settings.endpoints = r.endpoints;
        auto found = up::check(settings);
        const std::string where = r.endpoints.empty() ? "none" : r.endpoints.back();
        if (!r.error.empty()) {
            ASSERT_FALSE(found) << where;
            EXPECT_EQ(found.err(), r.error) << where;
            continue;
        }
        ASSERT_TRUE(found) << where << ": " << found.err();
        EXPECT_EQ(found.value() ? found.value()->version : "", r.version) << where;
    }
    settings.endpoints = {server->url("/higher.json")};
    auto rel = *up::check(settings).value();
    EXPECT_EQ(rel.notes, "Fixes");
    EXPECT_EQ(rel.pub_date, "2026-01-02T03:04:05Z");
    EXPECT_EQ(rel.url, "https://x/p");
}

TEST_F(Updater, InstallsOnlyAPackageWhoseSignatureVerifies) {
    const std::string package = "#!/bin/sh\necho new version\n";
    write(root / "pkg/quendal", package);
    const fs::path installed = root / "installed" / "quendal";
    shell_test::minisign_key other;
    struct row { std::string name, url, signature, pubkey; bool installs; };
    const std::vector<row> rows = {
        {"tampered", "/pkg/quendal", key.sign(package + " "), key.pubkey(), false},
        {"wrong key", "/pkg/quendal", other.sign(package), key.pubkey(), false},
        {"truncated", "/truncated/pkg/quendal", key.sign(package), key.pubkey(), false},
        {"garbage signature", "/pkg/quendal", "bm90IGEgc2lnbmF0dXJl", key.pubkey(), false},
        {"good", "/pkg/quendal", key.sign(package), key.pubkey(), true},
    };
    for (const auto& r : rows) {
        write(installed, "old program");
        settings.pubkey = r.pubkey;
        settings.install_path = installed;
        up::release rel{"0.3.0", "", "", server->url(r.url), r.signature};
        std::vector<std::string> seen;
        std::size_t bytes = 0;
        up::progress p{[&](std::optional<std::uint64_t> n) { seen.push_back("started:" + std::to_string(n.value_or(0))); },
                       [&](std::size_t n) { bytes += n; },
                       [&] { seen.push_back("finished"); }};
        auto done = up::apply(settings, rel, p);
        EXPECT_EQ(done.ok(), r.installs) << r.name << ": " << (done ? "" : done.err());
        EXPECT_EQ(slurp(installed), r.installs ? package : "old program") << r.name;
        if (r.installs) {
            EXPECT_EQ(seen, (std::vector<std::string>{"started:" + std::to_string(package.size()), "finished"}));
            EXPECT_EQ(bytes, package.size());
            EXPECT_EQ(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1)
            << r.name << ": no temporary file left behind";
    }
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
    for (auto bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3.4"}) EXPECT_FALSE(up::parse_semver(bad)) << bad;
}

}  // namespace
