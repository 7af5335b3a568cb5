#pragma once
// The web files compiled into the program, each stored as one brotli stream.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell {

struct asset_entry {
    std::string_view key;                  // "/" + path relative to the web build's root
    std::span<const std::uint8_t> stored;  // a complete brotli stream
};

class asset_table {
public:
    /// `entries` sorted by key, keys unique; both spans point at static storage.
    constexpr asset_table(std::span<const asset_entry> entries, std::span<const std::string_view> script_digests)
        : m_entries(entries), m_digests(script_digests) {}

    /// The stored stream under exactly `key`.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> find_asset(std::string_view key) const;
    /// The unpacked bytes under `key`, decompressed afresh; nothing when the key is missing
    /// or its stream does not decode.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const;

    struct resolved {
        std::string key;
        std::vector<std::uint8_t> bytes;
    };
    using log_fn = std::function<void(std::string_view line)>;
    /// The file that answers a window request for `path`: the key itself, then key + ".html",
    /// key + "/index.html", and finally "/index.html". `log` hears each fallback.
    [[nodiscard]] result<resolved> resolve_request_path(std::string_view path, const log_fn& log = {}) const;

    [[nodiscard]] std::vector<std::string_view> keys() const;
    [[nodiscard]] std::span<const std::string_view> script_digests() const { return m_digests; }

private:
    std::span<const asset_entry> m_entries;
    std::span<const std::string_view> m_digests;
};

/// Decodes one complete brotli stream.
[[nodiscard]] result<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);
/// Percent-decodes `text`; byte sequences that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string percent_decode(std::string_view text);
/// The content type a response for `key` carries, chosen by its extension.
[[nodiscard]] std::string_view content_type_for(std::string_view key);

}  // namespace shell
