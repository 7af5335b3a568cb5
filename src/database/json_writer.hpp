#pragma once
// The one JSON writer of the core: compact text, keys in declared order, one growing buffer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib {

class json_writer {
public:
    json_writer() { m_out.reserve(128); }

    void value(std::int64_t v);
    void value(bool v) { m_out += v ? "true" : "false"; }
    /// A JSON string; bytes that are not UTF-8 are written as U+FFFD.
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const database::TableStats& r);
    void value(const database::DatabaseStats& r);
    void value(const database::ReplacedUserDatabase& r);
    void value(const database::InitEventPayload& r);

    template <class T>
    void value(const std::vector<T>& list) {
        m_out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) m_out += ',';
            value(list[i]);
        }
        m_out += ']';
    }

    /// The current row of `st` as record `r`, field i from column i. Throws db_error when a
    /// column breaks the column rule (wrong kind, or text that is not valid UTF-8).
    void row(const database::statement& st, database::record r);

    void raw(char c) { m_out += c; }
    [[nodiscard]] std::string take() { return std::move(m_out); }

private:
    template <class V>
    void field(std::string_view prefix, const V& v) {
        m_out += prefix;
        value(v);
    }
    std::string m_out;
};

/// JSON text of one value.
template <class T>
[[nodiscard]] std::string to_json(const T& v) {
    json_writer w;
    w.value(v);
    return w.take();
}

/// Appends `text` escaped, without the quotes around it. Answers false when `text` is not valid
/// UTF-8; its bytes are still appended unchanged. `text` must not lie inside `out`.
bool append_escaped(std::string& out, std::string_view text);

/// The same as a processor without AVX2 runs it.
bool append_escaped_without_avx2(std::string& out, std::string_view text);

/// `append_escaped`, with every byte that is not part of a UTF-8 sequence written as U+FFFD:
/// what goes to the page must be Unicode text (a file name need not be).
void append_escaped_replacing(std::string& out, std::string_view text);

/// "\"...\"" with the JSON escapes and U+FFFD for bytes that are not UTF-8; also the quoted
/// form of a path in messages.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace app_lib
