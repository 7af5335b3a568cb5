#pragma once
// JSON from a page, read so that an integer too long for 64 bits keeps its own digits: the
// library would read it as a floating-point number and lose them.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// Subtype of the binary value that stands for such an integer. JSON text yields no binary
/// values of its own, so the two cannot be confused.
inline constexpr std::uint8_t big_integer_subtype = 'I';

namespace json_number_detail {

class integer_keeping_sax : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;
    // The library hands every number beyond the 64-bit ranges here, with its text.
    bool number_float(double value, const std::string& text) {
        if (text.find_first_of(".eE") != std::string::npos) return json_sax_dom_parser::number_float(value, text);
        nlohmann::json::binary_t digits(std::vector<std::uint8_t>(text.begin(), text.end()), big_integer_subtype);
        return binary(digits);
    }
};

}  // namespace json_number_detail

/// nlohmann::json::parse, except that an integer written without fraction or exponent and
/// outside the 64-bit ranges becomes a binary value of `big_integer_subtype` holding its
/// digits. Throws what the library's parse throws.
[[nodiscard]] inline nlohmann::json parse_keeping_big_integers(std::string_view text) {
    nlohmann::json out;
    json_number_detail::integer_keeping_sax sax(out);
    nlohmann::json::sax_parse(text, &sax);
    return out;
}

/// The digits of such a value ("-9223372036854775809"), or nothing for any other value.
[[nodiscard]] inline std::optional<std::string> big_integer_digits(const nlohmann::json& v) {
    if (!v.is_binary()) return std::nullopt;
    const auto& b = v.get_binary();
    if (!b.has_subtype() || b.subtype() != big_integer_subtype) return std::nullopt;
    return std::string(b.begin(), b.end());
}

/// Turns such values back into the numbers the library itself reads, for the callers that take
/// JSON values as they come (the shell's plugin commands, stored settings).
inline void big_integers_to_floats(nlohmann::json& root) {
    std::vector<nlohmann::json*> todo{&root};
    while (!todo.empty()) {
        nlohmann::json* v = todo.back();
        todo.pop_back();
        if (auto digits = big_integer_digits(*v)) {
            *v = std::strtod(digits->c_str(), nullptr);
        } else if (v->is_structured()) {
            for (auto& child : *v) todo.push_back(&child);
        }
    }
}

}  // namespace shell
