#pragma once
// Bounds on JSON that comes from a page, checked without recursion: the library copies, dumps
// and compares values by recursing once per level, so a deep enough value overflows the stack.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

/// No command needs more than a few levels; a few hundred leave room for any settings value.
inline constexpr std::size_t max_json_depth = 256;

/// True when `text` opens more than `limit` arrays or objects inside one another. A scan of
/// the bytes (texts skipped), exact for valid JSON, so it can run before the parse.
[[nodiscard]] bool json_text_deeper_than(std::string_view text, std::size_t limit = max_json_depth);

/// The same for a parsed value: a scalar has depth 0, `[]` depth 1, `[[1]]` depth 2.
template <class Json>
[[nodiscard]] bool json_deeper_than(const Json& value, std::size_t limit = max_json_depth) {
    std::vector<std::pair<const Json*, std::size_t>> todo{{&value, 0}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > limit) return true;
        for (const auto& child : *v) todo.emplace_back(&child, depth + 1);
    }
    return false;
}

/// True when a text or key anywhere in `value` is not well-formed UTF-8 (dumping it would throw).
[[nodiscard]] bool json_has_invalid_utf8(const nlohmann::json& value);

/// The library's error text without its "[json.exception.…]" tag: what was wrong, and where.
[[nodiscard]] std::string json_error_reason(const nlohmann::json::exception& e);

}  // namespace shell
