#include "lib/json_writer.hpp"

#include "database/utf8.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app_lib {

namespace {

#if defined(__SSE2__)
// Byte classes of sixteen bytes, one bit per byte.
struct block_marks {
    unsigned escape;  // quote, backslash, below 0x20
    unsigned high;    // 0x80 and up
    unsigned cont;    // 0x80..0xBF, continuation bytes
    unsigned lead2;   // 0xC2..0xDF, leads of two-byte sequences
};

inline block_marks classify(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: bytes from 0x80 up are negative.
    const __m128i ascii = _mm_cmpgt_epi8(v, _mm_set1_epi8(-1));
    const __m128i control = _mm_and_si128(ascii, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
    const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
    auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    return {bits(_mm_or_si128(control, _mm_or_si128(quote, backslash))), bits(v), bits(cont), bits(lead2)};
}
#endif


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
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;  // start of the bytes not yet appended
    bool valid = true;
    auto flush = [&](const unsigned char* upto) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upto - run));
    };
#if defined(__SSE2__)
    // Sixteen bytes at a time. A block whose non-ASCII bytes are all well-formed two-byte
    // sequences (umlauts, ß, §: the usual case) is checked by its bit masks alone; only escapes
    // are looked at one by one. Other blocks go mark by mark.
    while (end - p >= 16) {
        block_marks m = classify(p);
        const unsigned char* next = p + 16;
        if (m.high != 0) {
            // A lead in the last byte belongs to the next block.
            unsigned lead2 = m.lead2;
            unsigned high = m.high;
            if (lead2 & 0x8000u) {
                lead2 &= 0x7FFFu;
                high &= 0x7FFFu;
                next = p + 15;
            }
            if ((high & ~(lead2 | m.cont)) == 0 && m.cont == (lead2 << 1)) {
                m.escape &= (next == p + 15) ? 0x7FFFu : 0xFFFFu;
            } else {
                next = p + 16;
                unsigned marks = m.escape | m.high;
                while (marks != 0) {
                    const int i = std::countr_zero(marks);
                    const unsigned char* q = p + i;
                    if (*q >= 0x80) {
                        int n = database::utf8_sequence_length(q, end);
                        if (n == 0) {
                            valid = false;
                            n = 1;
                        }
                        if (q + n > next) next = q + n;  // a sequence reaching into the next block
                        marks &= ~((2u << (i + n - 1)) - 1);
                    } else {
                        flush(q);
                        escape_into(out, *q);
                        run = q + 1;
                        marks &= marks - 1;
                    }
                }
                p = next;
                continue;
            }
        }
        for (unsigned e = m.escape; e != 0; e &= e - 1) {
            const unsigned char* q = p + std::countr_zero(e);
            flush(q);
            escape_into(out, *q);
            run = q + 1;
        }
        p = next;
    }
#endif
    while (p < end) {
        const unsigned c = *p;
        if (c >= 0x80) {
            int n = database::utf8_sequence_length(p, end);
            if (n == 0) {
                valid = false;
                n = 1;
            }
            p += n;
        } else if (c < 0x20 || c == '"' || c == '\\') {
            flush(p);
            escape_into(out, c);
            run = ++p;
        } else {
            ++p;
        }
    }
    flush(p);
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
