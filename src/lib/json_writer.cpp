#include "lib/json_writer.hpp"

#include "database/utf8.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app_lib {

namespace {

// Writes the escape of an ASCII byte that needs one.
inline void escape_into(std::string& out, unsigned c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
    }
}

}  // namespace

bool append_escaped(std::string& out, std::string_view text) {
    // A law's text runs to megabytes: grow fourfold, so that fewer of them are copied over.
    if (out.capacity() - out.size() < text.size()) out.reserve(std::max(out.size() + text.size(), out.capacity() * 4));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;  // start of the bytes not yet appended
    bool valid = true;
    auto escape_at = [&](const unsigned char* q) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(q - run));
        escape_into(out, *q);
        run = q + 1;
    };
    // Reads the sequences from `q`, a sequence boundary, up to at least `stop`, escaping what
    // needs it when `escape`; answers where the last one ends.
    auto by_sequence = [&](const unsigned char* q, const unsigned char* stop, bool escape) {
        while (q < stop) {
            if (*q < 0x80) {
                if (escape && (*q < 0x20 || *q == '"' || *q == '\\')) escape_at(q);
                ++q;
                continue;
            }
            int n = database::utf8_sequence_length(q, end);
            if (n == 0) {
                valid = false;
                n = 1;
            }
            q += n;
        }
        return q;
    };
    unsigned carry = 0;  // 1 when the byte before p leads a two-byte sequence
#if defined(__SSE2__)
    // Blocks of sixteen bytes, four at a time, without a branch per byte: every block's masks
    // say whether it holds only ASCII and whole two-byte sequences (umlauts, ß, §: nearly all of
    // a law's text) and where the escapes are. A stretch that fails is read sequence by sequence.
    const __m128i below_space = _mm_set1_epi8(0x1F);
    // `src` holds the bytes at p (p itself, or a copy of the last ones padded with zeros), of
    // which the last block's `used` bits count.
    auto stretch = [&](const int blocks, const unsigned char* src, unsigned used) __attribute__((always_inline)) {
        const unsigned carry_in = carry;
        unsigned bad = 0;
        unsigned escapes[4];
        unsigned any_escape = 0;
        for (int b = 0; b < blocks; ++b) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * b));
            // Signed compares: bytes from 0x80 up are negative.
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            const auto cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
            const auto lead2 = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
            bad |= (cont ^ (((lead2 << 1) | carry) & 0xFFFFu)) | (high ^ (lead2 | cont));
            carry = lead2 >> 15;
            // Unsigned v <= 0x1F: the control characters.
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, below_space), below_space);
            const __m128i marks = _mm_or_si128(
                control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            escapes[b] = static_cast<unsigned>(_mm_movemask_epi8(marks)) & (b == blocks - 1 ? used : 0xFFFFu);
            any_escape |= escapes[b];
        }
        const unsigned char* next = p + 16 * (blocks - 1) + std::popcount(used);
        if (bad != 0) {
            // Continuation bytes past the stretch hold no escapes.
            next = by_sequence(p - carry_in, next, false);
            carry = 0;
        }
        if (any_escape != 0) {
            for (int b = 0; b < blocks; ++b) {
                for (unsigned m = escapes[b]; m != 0; m &= m - 1) escape_at(p + 16 * b + std::countr_zero(m));
            }
        }
        p = next;
    };
    while (end - p >= 64) stretch(4, p, 0xFFFFu);
    while (end - p >= 16) stretch(1, p, 0xFFFFu);
    if (p < end) {
        // The last bytes in a block of their own; the zeros after them are plain ASCII, and a
        // sequence they cut short fails the block's masks.
        alignas(16) unsigned char last[16] = {};
        const auto left = static_cast<unsigned>(end - p);
        std::memcpy(last, p, left);
        stretch(1, last, (1u << left) - 1);
    }
    if (carry == 0) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
        return valid;
    }
#endif
    // The last bytes; a sequence cut by the edge of the last block starts one byte back.
    (void)by_sequence(p - carry, end, true);
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
    return valid;
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    (void)append_escaped(out, text);
    out += '"';
    return out;
}

void json_writer::value(std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr);
}

void json_writer::value(std::string_view text) {
    m_out += '"';
    (void)append_escaped(m_out, text);
    m_out += '"';
}

void json_writer::row(const database::statement& st, database::record r) {
    int column = 0;
    for (const auto& f : r) {
        m_out += f.prefix;
        switch (f.kind) {
            case database::field_kind::integer: value(st.integer(column)); break;
            case database::field_kind::flag: value(st.integer(column) != 0); break;
            case database::field_kind::text:
                m_out += '"';
                if (!append_escaped(m_out, st.raw_text(column))) {
                    throw database::db_error("column " + std::to_string(column) +
                                             " holds text that is not valid UTF-8");
                }
                m_out += '"';
                break;
        }
        ++column;
    }
    m_out += '}';
}

void json_writer::value(const database::TableStats& r) {
    field("{\"name\":", r.name);
    field(",\"entry_count\":", r.entry_count);
    field(",\"first_entry\":", r.first_entry);
    field(",\"last_entry\":", r.last_entry);
    m_out += '}';
}

void json_writer::value(const database::DatabaseStats& r) {
    field("{\"user_version\":", std::int64_t{r.user_version});
    field(",\"schema_version\":", std::int64_t{r.schema_version});
    field(",\"tables\":", r.tables);
    m_out += '}';
}

void json_writer::value(const database::InitEventPayload& r) {
    field("{\"message\":", r.message);
    m_out += '}';
}

}  // namespace app_lib
