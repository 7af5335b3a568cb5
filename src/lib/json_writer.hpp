#pragma once
// The one JSON writer of the core: compact text, keys in declared order, one growing buffer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.hpp"

namespace app_lib {

class json_writer {
public:
    json_writer() { m_out.reserve(128); }

    void value(std::int64_t v);
    void value(bool v) { m_out += v ? "true" : "false"; }
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }

    void value(const database::Law& r);
    void value(const database::Subdivision& r);
    void value(const database::Bookmark& r);
    void value(const database::VisitedPage& r);
    void value(const database::Collection& r);
    void value(const database::Location& r);
    void value(const database::BackendLawIndex& r);
    void value(const database::TableStats& r);
    void value(const database::DatabaseStats& r);
    void value(const database::InitEventPayload& r);

    template <class T>
    void value(const std::vector<T>& list) {
        m_out += '[';
        bool first = true;
        for (const auto& item : list) {
            if (!first) m_out += ',';
            first = false;
            value(item);
        }
        m_out += ']';
    }

    [[nodiscard]] std::string take() { return std::move(m_out); }
    [[nodiscard]] const std::string& text() const { return m_out; }

private:
    // `key` is a literal with its quotes, colon and leading comma ("\"id\":", ",\"title\":").
    template <class V>
    void field(std::string_view key, const V& v) {
        m_out += key;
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

/// Appends `text` escaped (without the surrounding quotes).
void append_escaped(std::string& out, std::string_view text);

/// "\"...\"" with the JSON escapes; also the quoted form of a path in messages.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace app_lib
