// Text helpers for serving assets: percent-decoding and content types.
#include <algorithm>
#include <array>
#include <utility>

#include "shell/assets.hpp"
#include "shell/utf8.hpp"

namespace shell {

namespace {

// Gives the value of one hex digit in either case, or -1 for any other character.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' counts only when two more characters follow and both are hex digits; otherwise it
        // is kept as it stands, so "%2G" and a trailing "%4" stay literal.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // For example, "%C3%A9" yields the two bytes C3 and A9, and the next pass checks
                // that they form one UTF-8 sequence.
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    std::string out;
    out.reserve(bytes.size());
    // The second pass keeps whole well-formed UTF-8 sequences and replaces each byte that starts
    // none with the three-byte sequence below, advancing one byte at a time, so the result is
    // always valid UTF-8.
    for (std::size_t i = 0; i < bytes.size();) {
        if (std::size_t n = utf8_length(bytes, i)) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    }};
    // The extension is taken only from the last path part, so "/a.b/c" has none and falls back to
    // the default type.
    auto slash = key.rfind('/');
    auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        auto ext = name.substr(dot);
        for (const auto& [e, type] : types) {
            if (ext.size() == e.size() &&
                std::equal(ext.begin(), ext.end(), e.begin(), [](char a, char b) { return (a | 0x20) == b; })) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

}  // namespace shell
