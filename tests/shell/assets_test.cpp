/*
 * Tests shell::asset_table on a fixture table generated from test web files and on a hand-built
 * one. It covers request-path resolution with its fallbacks and log lines, identical files sharing
 * one stored stream, and script digests against libsodium's SHA-256. It also checks that a broken
 * compressed stream fails only its own request, along with percent decoding, content types, and
 * the application's generated assets and window icon.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "context/assets.hpp"
#include "shell/assets.hpp"

namespace test_assets {
const shell::asset_table& table();  // generated from fixtures/web
}

namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Resolution tries the path, then with ".html", then with "/index.html", then "/index.html"; extra
// slashes, "." and a trailing slash are removed, and an undecodable escape ends at the root page.
TEST(AssetTable, ResolvesRequestPathsInTheFallbackOrder) {
    const auto& t = test_assets::table();
    struct row { std::string_view path, key; };
    const row rows[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/splashscreen", "/splashscreen/index.html"},
        {"/settings/", "/settings/index.html"},
        {"/200", "/200.html"},
        {"/law/42", "/index.html"},
        {"/_app/entry.js", "/_app/entry.js"},
        {"/_app/a%20b.css", "/_app/a b.css"},
        {"//_app/./entry.js", "/_app/entry.js"},
        {"/_app/%FF.js", "/index.html"},
        {"/_app/entry.js/", "/_app/entry.js"},
    };
    for (const auto& r : rows) {
        std::vector<std::string> log;
        auto found = t.resolve_request_path(r.path, [&](std::string_view line) { log.emplace_back(line); });
        ASSERT_TRUE(found) << r.path << ": " << found.err();
        EXPECT_EQ(found.value().key, r.key) << r.path;
        // The returned bytes are decompressed content equal to read_asset for the same key.
        EXPECT_EQ(found.value().bytes, *t.read_asset(r.key)) << r.path;
    }
    std::vector<std::string> log;
    (void)t.resolve_request_path("/law/42", [&](std::string_view line) { log.emplace_back(line); });
    // /law/42 fails three lookups before the root page, logging one line for each.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "asset /law/42 not found, trying /law/42.html");
    EXPECT_EQ(log[2], "asset /law/42/index.html not found, trying /index.html");
}

TEST(AssetTable, IdenticalFilesShareOneStreamAndEveryScriptHasItsDigest) {
    const auto& t = test_assets::table();
    auto index = t.find_asset("/index.html");
    ASSERT_TRUE(index);
    for (auto key : {"/200.html", "/splashscreen/index.html", "/settings/index.html"}) {
        // The four HTML pages point at the same stored data, so identical files are kept once.
        EXPECT_EQ(t.find_asset(key)->data(), index->data()) << key;
    }
    // find_asset matches keys exactly, with no fallback.
    EXPECT_FALSE(t.find_asset("/index"));
    EXPECT_FALSE(t.read_asset("/missing.js"));

    // sodium_init returns 0, or 1 if already done, and a negative value on failure.
    ASSERT_GE(sodium_init(), 0);
    std::vector<std::string> expected;
    // Expected digests follow keys() order over .js and .mjs files, and the table's list must
    // match that order.
    for (auto key : t.keys()) {
        if (!key.ends_with(".js") && !key.ends_with(".mjs")) continue;
        auto bytes = *t.read_asset(key);
        unsigned char hash[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(hash, bytes.data(), bytes.size());
        // The encoded length includes the terminating null, so b64 holds a 44-character base64
        // text for 32 bytes.
        char b64[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
        expected.push_back("'sha256-" + std::string(b64) + "'");
    }
    std::vector<std::string> digests(t.script_digests().begin(), t.script_digests().end());
    EXPECT_EQ(digests, expected);
    ASSERT_EQ(digests.size(), 2u);
    // 53 is "'sha256-" (8) plus 44 base64 characters plus the closing quote.
    EXPECT_EQ(digests[0].size(), 53u);
}

TEST(AssetTable, ABrokenStreamFailsItsRequestOnly) {
    static constexpr std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
    static constexpr shell::asset_entry entries[] = {{"/index.html", garbage}};
    // The entry exists, so find_asset succeeds, but its stream does not decode, so reading and
    // resolving fail with the asset's name.
    shell::asset_table t{entries, {}};
    EXPECT_TRUE(t.find_asset("/index.html"));
    EXPECT_FALSE(t.read_asset("/index.html"));
    auto r = t.resolve_request_path("/");
    ASSERT_FALSE(r);
    EXPECT_NE(r.err().find("failed to decompress asset /index.html"), std::string::npos);
    EXPECT_FALSE(shell::brotli_decode(std::span(garbage, 2)));
}

TEST(AssetText, PercentDecodingAndContentTypes) {
    struct row { std::string_view in, out; };
    const row decoded[] = {
        {"/a%20b", "/a b"}, {"%41%42", "AB"}, {"%e2%82%ac", "\xE2\x82\xAC"}, {"%zz%4", "%zz%4"},
        {"%FF", "\xEF\xBF\xBD"}, {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, {"%2F", "/"}, {"plain", "plain"},
    };
    // Escapes decode in either case, incomplete ones stay literal, and byte runs that are not
    // valid UTF-8 become one replacement character per byte, as %C0%AF shows.
    for (const auto& r : decoded) EXPECT_EQ(shell::percent_decode(r.in), r.out) << r.in;
    const row types[] = {
        {"/index.html", "text/html; charset=utf-8"}, {"/_app/x.JS", "text/javascript; charset=utf-8"},
        {"/a.css", "text/css; charset=utf-8"}, {"/f.woff2", "font/woff2"}, {"/f.ttf", "font/ttf"},
        {"/img/logo.png", "image/png"}, {"/favicon.ico", "image/x-icon"}, {"/x.js.map", "application/json"},
        {"/noext", "application/octet-stream"}, {"/dir.d/file", "application/octet-stream"},
    };
    // The extension is matched without case and only after the last dot of the last segment, so a
    // dotted folder name gives no type.
    for (const auto& r : types) EXPECT_EQ(shell::content_type_for(r.in), r.out) << r.in;
}

TEST(GeneratedAssets, ThePageShellAndEveryStreamDecode) {
    const auto& t = context::generated_assets();
    auto shell_page = t.resolve_request_path("/splashscreen");
    ASSERT_TRUE(shell_page) << shell_page.err();
    EXPECT_NE(text_of(shell_page.value().bytes).find("<html"), std::string::npos);
    for (auto key : t.keys()) EXPECT_TRUE(t.read_asset(key)) << key;
    auto icon = context::generated_window_icon();
    // The icon is 32 by 32 pixels with 4 bytes each, 4096 bytes.
    EXPECT_EQ(icon.rgba.size(), 32u * 32u * 4u);
}

}  // namespace
