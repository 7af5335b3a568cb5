#include "lib/json_writer.hpp"

#include <charconv>
#include <cstring>

namespace app_lib {

namespace {

// True when one of the eight bytes is a quote, a backslash or below 0x20.
inline bool needs_escape(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto has_zero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    return (below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (!needs_escape(w)) {
                p += 8;
                continue;
            }
        }
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out.append(run, p);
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
        run = ++p;
    }
    out.append(run, end);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped(out, text);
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
    append_escaped(m_out, text);
    m_out += '"';
}

void json_writer::value(const database::Law& r) {
    field("{\"id\":", r.id);
    field(",\"title\":", r.title);
    field(",\"abbr\":", r.abbr);
    field(",\"published\":", r.published);
    field(",\"footnote\":", r.footnote);
    m_out += '}';
}

void json_writer::value(const database::Subdivision& r) {
    field("{\"id\":", r.id);
    field(",\"description\":", r.description);
    field(",\"title\":", r.title);
    field(",\"content\":", r.content);
    field(",\"footnotes\":", r.footnotes);
    field(",\"law\":", r.law);
    field(",\"parent\":", r.parent);
    m_out += '}';
}

void json_writer::value(const database::Bookmark& r) {
    field("{\"timestamp\":", r.timestamp);
    field(",\"law\":", r.law);
    field(",\"is_set\":", r.is_set);
    m_out += '}';
}

void json_writer::value(const database::VisitedPage& r) {
    field("{\"timestamp\":", r.timestamp);
    field(",\"name\":", r.name);
    field(",\"label\":", r.label);
    field(",\"path\":", r.path);
    field(",\"query\":", r.query);
    m_out += '}';
}

void json_writer::value(const database::Collection& r) {
    field("{\"id\":", r.id);
    field(",\"name\":", r.name);
    m_out += '}';
}

void json_writer::value(const database::Location& r) {
    field("{\"periodical\":", r.periodical);
    field(",\"cite\":", r.cite);
    field(",\"law\":", r.law);
    m_out += '}';
}

void json_writer::value(const database::BackendLawIndex& r) {
    field("{\"law\":", r.law);
    field(",\"json_data\":", r.json_data);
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
