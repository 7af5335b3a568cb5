/*
 * Reads typed command arguments from an IPC payload's JSON object. Every failure throws
 * invalid_args with text of the form "invalid args `key` for command `cmd`: reason". member finds
 * the key first. Each typed reader then rejects integers beyond 64 bits, then the wrong type, then
 * out-of-range values, and describe names the offending value in the reason.
 */
#include "lib/args.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "lib/json_writer.hpp"
#include "shell/json_number.hpp"

namespace app_lib::args {

namespace {

std::string describe_float(double v) {
    // 400 bytes hold any double in fixed notation, which has at most 309 integer digits.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // Whole values gain ".0", so 3.0 is shown as "3.0" and 1e20 as "100000000000000000000.0".
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// How a value is named in an "invalid type" reason.
std::string describe(const nlohmann::json& v) {
    using t = nlohmann::json::value_t;
    switch (v.type()) {
        case t::null: return "null";
        case t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case t::number_float: return "floating point `" + describe_float(v.get<double>()) + "`";
        case t::string: return "string " + app_lib::quoted(v.get_ref<const std::string&>());
        case t::array: return "sequence";
        case t::object: return "map";
        case t::binary:
            // A binary value that big_integer_digits reads as an integer is named by its digits;
            // any other binary value is "bytes".
            if (auto digits = shell::big_integer_digits(v)) return "integer `" + *digits + "`";
            return "bytes";
        default: return "bytes";
    }
}

}  // namespace

void decoder::fail(std::string_view key, std::string_view reason) const {
    // For example, key "page" on command "law_all" gives "invalid args `page` for command
    // `law_all`: " followed by the reason.
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += m_command;
    text += "`: ";
    text += reason;
    throw invalid_args(text);
}

void decoder::wrong_type(std::string_view key, const nlohmann::json& v, std::string_view expected) const {
    fail(key, "invalid type: " + describe(v) + ", expected " + std::string(expected));
}

const nlohmann::json& decoder::member(std::string_view key) const {
    const auto* json = std::get_if<nlohmann::json>(&m_payload);
    if (!json) {
        fail(key, "command " + std::string(m_command) + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    }
    // A payload that is not an object and an object without the key both get the missing-key
    // reason.
    if (json->is_object()) {
        auto it = json->find(key);
        if (it != json->end()) return *it;
    }
    fail(key, "command " + std::string(m_command) + " missing required key " + std::string(key));
}

// An integer beyond 64 bits is out of every integer type's range, named by its own digits.
void decoder::check_big_integer(std::string_view key, const nlohmann::json& v, std::string_view expected) const {
    if (auto digits = shell::big_integer_digits(v)) {
        fail(key, "invalid value: integer `" + *digits + "`, expected " + std::string(expected));
    }
}

std::int64_t decoder::i64(std::string_view key) const {
    const auto& v = member(key);
    check_big_integer(key, v, "i64");
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // For example, 9223372036854775808 is rejected as an invalid value. Floats, strings and
        // other types fall through to the invalid-type reason instead.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(key, "invalid value: integer `" + std::to_string(u) + "`, expected i64");
        }
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    wrong_type(key, v, "i64");
}

std::int32_t decoder::i32(std::string_view key) const {
    const auto& v = member(key);
    check_big_integer(key, v, "i32");
    // is_number_integer is also true for unsigned values, so both integer kinds reach the range
    // check below.
    if (!v.is_number_integer()) wrong_type(key, v, "i32");
    bool fits;
    std::string digits;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        if (!fits) digits = std::to_string(u);
    } else {
        auto s = v.get<std::int64_t>();
        fits = s >= std::numeric_limits<std::int32_t>::min() && s <= std::numeric_limits<std::int32_t>::max();
        if (!fits) digits = std::to_string(s);
    }
    if (!fits) fail(key, "invalid value: integer `" + digits + "`, expected i32");
    // The range check above ensures the value fits, so this narrowing keeps it exactly. For
    // example, 2147483648 has already failed with "expected i32".
    return static_cast<std::int32_t>(v.get<std::int64_t>());
}

bool decoder::boolean(std::string_view key) const {
    const auto& v = member(key);
    if (!v.is_boolean()) wrong_type(key, v, "a boolean");
    return v.get<bool>();
}

std::string_view decoder::text(std::string_view key) const {
    const auto& v = member(key);
    if (!v.is_string()) wrong_type(key, v, "a string");
    // The view points into the payload's string, so it is valid only while the request lives.
    return v.get_ref<const std::string&>();
}

}  // namespace app_lib::args
