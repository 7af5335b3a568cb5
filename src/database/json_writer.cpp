#include "database/json_writer.hpp"

#include "database/utf8.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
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

constexpr std::uint64_t every_byte = ~std::uint64_t{0};

// What a window of 64 bytes holds: its escapes, and the places that break the rule that text
// is ASCII and whole two-byte sequences (umlauts, ß, §: nearly all of a law's text), both by
// position. `carry` is 1 when the byte before leads a two-byte sequence, and is moved on.
struct marks {
    std::uint64_t escapes;
    std::uint64_t bad;
};

#if defined(__SSE2__)
__attribute__((always_inline)) inline marks scan_16(const unsigned char* w, unsigned& carry) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    // Signed compares: bytes from 0x80 up are negative.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const auto lead2 = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
    const unsigned bad = (cont ^ (((lead2 << 1) | carry) & 0xFFFFu)) | (high ^ (lead2 | cont));
    carry = lead2 >> 15;
    // Unsigned v <= 0x1F: the control characters.
    const __m128i below_space = _mm_set1_epi8(0x1F);
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, below_space), below_space);
    const __m128i escapes = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    return {static_cast<unsigned>(_mm_movemask_epi8(escapes)), bad};
}

__attribute__((always_inline)) inline marks scan_64_sse2(const unsigned char* w, unsigned& carry) {
    const marks a = scan_16(w, carry), b = scan_16(w + 16, carry), c = scan_16(w + 32, carry),
                d = scan_16(w + 48, carry);
    return {a.escapes | b.escapes << 16 | c.escapes << 32 | d.escapes << 48, a.bad | b.bad << 16 | c.bad << 32 | d.bad << 48};
}

__attribute__((target("avx2"), always_inline)) inline marks scan_32_avx2(const unsigned char* w, unsigned& carry) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    const auto cont = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v)));
    const auto lead2 = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-63)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), v))));
    const std::uint32_t bad = (cont ^ ((lead2 << 1) | carry)) | (high ^ (lead2 | cont));
    carry = lead2 >> 31;
    const __m256i below_space = _mm256_set1_epi8(0x1F);
    const __m256i control = _mm256_cmpeq_epi8(_mm256_max_epu8(v, below_space), below_space);
    const __m256i escapes = _mm256_or_si256(
        control, _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))));
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(escapes)), bad};
}

__attribute__((target("avx2"))) marks scan_64_avx2(const unsigned char* w, unsigned& carry) {
    const marks a = scan_32_avx2(w, carry), b = scan_32_avx2(w + 32, carry);
    return {a.escapes | b.escapes << 32, a.bad | b.bad << 32};
}
#endif

// The next window from `from` on that needs more than a copy, found by `scan` over windows of
// `size` bytes. The last window of a text ends at its end and overlaps the one before; it
// answers only for the bytes from `from` on. When none needs more, `from` is where the windows
// end and `at` is null.
struct window {
    const unsigned char* from;
    const unsigned char* at;  // where its bytes start; the marks count from here
    const unsigned char* after;
    marks m;
    unsigned carry_in;   // the carry at `from`
    unsigned carry_out;  // the carry at `at + size`
};

template <std::ptrdiff_t size, marks (*scan)(const unsigned char*, unsigned&)>
__attribute__((always_inline)) inline window find(const unsigned char* from, const unsigned char* begin,
                                                  const unsigned char* end, unsigned carry) {
    for (; end - from >= size; from += size) {
        const unsigned carry_in = carry;
        const marks m = scan(from, carry);
        if ((m.escapes | m.bad) != 0) return {from, from, from + size, m, carry_in, carry};
    }
    if (from < end && end - begin >= size) {
        const unsigned char* at = end - size;
        const unsigned carry_in = carry;
        marks m = scan(at, carry);
        const std::uint64_t kept = every_byte << (from - at);
        m = {m.escapes & kept, m.bad & kept};
        if ((m.escapes | m.bad) != 0) return {from, at, end, m, carry_in, carry};
        from = end;
    }
    return {from, nullptr, nullptr, {0, 0}, carry, carry};
}

#if defined(__SSE2__)
window find_64_sse2(const unsigned char* from, const unsigned char* begin, const unsigned char* end, unsigned carry) {
    return find<64, scan_64_sse2>(from, begin, end, carry);
}

__attribute__((target("avx2"))) window find_64_avx2(const unsigned char* from, const unsigned char* begin,
                                                    const unsigned char* end, unsigned carry) {
    return find<64, scan_64_avx2>(from, begin, end, carry);
}

window find_16(const unsigned char* from, const unsigned char* begin, const unsigned char* end, unsigned carry) {
    return find<16, scan_16>(from, begin, end, carry);
}
#endif

// Appends a text escaped, reading it in windows without a branch per byte: windows of 64 bytes
// (two 32-byte vectors where the processor has them), then of 16, then sequence by sequence. A
// window that breaks the two-byte rule is read sequence by sequence.
class escaper {
public:
    escaper(std::string& out, std::string_view text)
        : m_out(out),
          m_begin(reinterpret_cast<const unsigned char*>(text.data())),
          m_p(m_begin),
          m_end(m_p + text.size()),
          m_run(m_p) {
        // A law's text runs to megabytes: grow fourfold, so that fewer of them are copied over.
        if (out.capacity() - out.size() < text.size()) out.reserve(std::max(out.size() + text.size(), out.capacity() * 4));
    }

    // Reads the windows `next` finds, as long as it finds them.
    template <window (*next)(const unsigned char*, const unsigned char*, const unsigned char*, unsigned)>
    void windows() {
        for (;;) {
            const window w = next(m_p, m_begin, m_end, m_carry);
            if (w.at == nullptr) {
                m_p = w.from;
                m_carry = w.carry_out;
                return;
            }
            const unsigned char* after = w.after;
            m_carry = w.carry_out;
            if (w.m.bad != 0) {
                // Continuation bytes past the window hold no escapes.
                after = by_sequence(w.from - w.carry_in, after, false);
                m_carry = 0;
            }
            for (auto e = w.m.escapes; e != 0; e &= e - 1) escape_at(w.at + std::countr_zero(e));
            m_p = after;
        }
    }

    // The rest, sequence by sequence; answers whether the text was valid UTF-8.
    bool finish() {
        // A sequence cut by the edge of the last window starts one byte back.
        if (m_carry != 0 || m_p < m_end) (void)by_sequence(m_p - m_carry, m_end, true);
        m_out.append(reinterpret_cast<const char*>(m_run), static_cast<std::size_t>(m_end - m_run));
        return m_valid;
    }

private:
    void escape_at(const unsigned char* q) {
        m_out.append(reinterpret_cast<const char*>(m_run), static_cast<std::size_t>(q - m_run));
        escape_into(m_out, *q);
        m_run = q + 1;
    }

    // Reads the sequences from `q`, a sequence boundary, up to at least `stop`, escaping what
    // needs it when `escape`; answers where the last one ends.
    const unsigned char* by_sequence(const unsigned char* q, const unsigned char* stop, bool escape) {
        while (q < stop) {
            if (*q < 0x80) {
                if (escape && (*q < 0x20 || *q == '"' || *q == '\\')) escape_at(q);
                ++q;
                continue;
            }
            int n = database::utf8_sequence_length(q, m_end);
            if (n == 0) {
                m_valid = false;
                n = 1;
            }
            q += n;
        }
        return q;
    }

    std::string& m_out;
    const unsigned char* const m_begin;
    const unsigned char* m_p;  // the next byte to read
    const unsigned char* const m_end;
    const unsigned char* m_run;  // start of the bytes not yet appended
    unsigned m_carry = 0;        // 1 when the byte before m_p leads a two-byte sequence
    bool m_valid = true;
};

}  // namespace

namespace {

// One whole text in one function, so that nothing per text is a call.
#if defined(__SSE2__)
__attribute__((flatten)) bool escape_sse2(std::string& out, std::string_view text) {
    escaper e(out, text);
    if (text.size() >= 64) e.windows<find_64_sse2>();
    if (text.size() >= 16) e.windows<find_16>();
    return e.finish();
}

__attribute__((target("avx2"), flatten)) bool escape_avx2(std::string& out, std::string_view text) {
    escaper e(out, text);
    if (text.size() >= 64) e.windows<find_64_avx2>();
    if (text.size() >= 16) e.windows<find_16>();
    return e.finish();
}
#else
bool escape_sse2(std::string& out, std::string_view text) { return escaper(out, text).finish(); }
#endif

}  // namespace

bool append_escaped(std::string& out, std::string_view text) {
#if defined(__SSE2__)
    static const auto escape = __builtin_cpu_supports("avx2") ? escape_avx2 : escape_sse2;
    return escape(out, text);
#else
    return escape_sse2(out, text);
#endif
}

bool append_escaped_without_avx2(std::string& out, std::string_view text) { return escape_sse2(out, text); }

void append_escaped_replacing(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    if (append_escaped(out, text)) return;
    // Rare: write it again, sequence by sequence.
    out.resize(start);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && (*p < 0x80 || database::utf8_sequence_length(p, end) != 0)) {
            p += *p < 0x80 ? 1 : database::utf8_sequence_length(p, end);
        }
        (void)append_escaped(out, std::string_view(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)));
        if (p < end) {
            out += "\xEF\xBF\xBD";
            ++p;
        }
    }
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped_replacing(out, text);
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
    append_escaped_replacing(m_out, text);
    m_out += '"';
}

void json_writer::row(const database::statement& st, database::record r) {
    // Keys, numbers and quotes gather here and go out in one append before each text: a law's
    // rows are many and short, and every append is a call.
    char small[160];
    std::size_t n = 0;
    auto put = [&](std::string_view bytes) {
        std::memcpy(small + n, bytes.data(), bytes.size());
        n += bytes.size();
    };
    int column = 0;
    for (const auto& f : r) {
        if (n + f.prefix.size() + 24 > sizeof small) {
            m_out.append(small, n);
            n = 0;
        }
        put(f.prefix);
        switch (f.kind) {
            case database::field_kind::integer:
                n = static_cast<std::size_t>(std::to_chars(small + n, small + sizeof small, st.integer(column)).ptr - small);
                break;
            case database::field_kind::flag: put(st.integer(column) != 0 ? "true" : "false"); break;
            case database::field_kind::text: {
                const auto text = st.raw_text(column);
                small[n++] = '"';
                m_out.append(small, n);
                n = 0;
                if (!append_escaped(m_out, text)) {
                    throw database::db_error("column " + std::to_string(column) + " holds text that is not valid UTF-8");
                }
                small[n++] = '"';
                break;
            }
        }
        ++column;
    }
    small[n++] = '}';
    m_out.append(small, n);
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

void json_writer::value(const database::ReplacedUserDatabase& r) {
    field("{\"kept_as\":", r.kept_as);
    field(",\"bookmarks\":", r.bookmarks);
    field(",\"visits\":", r.visits);
    m_out += '}';
}

void json_writer::value(const database::InitEventPayload& r) {
    field("{\"message\":", r.message);
    if (r.replaced) field(",\"replaced\":", *r.replaced);
    m_out += '}';
}

}  // namespace app_lib
