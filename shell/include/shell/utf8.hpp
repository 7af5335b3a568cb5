#pragma once
// Well-formedness of UTF-8 text: for texts that leave the shell as JSON, and for the core's
// column reader and JSON writer.
#include <cstddef>
#include <string_view>

namespace shell {

/// Length of the well-formed UTF-8 sequence at p (lead byte >= 0x80), or 0 when it is not one.
inline int utf8_sequence_length(const unsigned char* p, const unsigned char* end) noexcept {
    unsigned c = *p;
    // Umlauts, ß and § are two bytes: the common case gets the short road.
    if (c >= 0xC2 && c <= 0xDF) return end - p >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    int n;
    unsigned min;
    if ((c & 0xE0) == 0xC0) {
        n = 1, min = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, min = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, min = 0x10000, c &= 0x07;
    } else {
        return 0;
    }
    if (end - p <= n) return 0;
    for (int i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n + 1;
}

/// Length of the valid UTF-8 sequence at `s[i]` (ASCII included), or 0.
inline std::size_t utf8_length(std::string_view s, std::size_t i) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    if (*p < 0x80) return 1;
    return static_cast<std::size_t>(utf8_sequence_length(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size()));
}

inline bool valid_utf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace shell
