/*
 * Guards for page JSON: a nesting-depth scan over raw text, a UTF-8 check of every string and key
 * in a parsed value, and a trimmer for the JSON library's error messages.
 */
#include "shell/json_guard.hpp"

#include "shell/utf8.hpp"

namespace shell {

// Counts brackets outside string literals and skips the character after each backslash. With limit
// 1, "[[1]]" reaches depth 2 and returns true, while "[\"[[\"]" stays at depth 1. A closing
// bracket at depth 0 is ignored, so depth never goes negative.
bool json_text_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_text = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_text) {
            if (c == '\\') ++i;
            else if (c == '"') in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

bool json_has_invalid_utf8(const nlohmann::json& value) {
    // Uses an explicit stack instead of recursion, so a deep value cannot exhaust the call stack.
    std::vector<const nlohmann::json*> todo{&value};
    while (!todo.empty()) {
        const auto* v = todo.back();
        todo.pop_back();
        if (v->is_string() && !valid_utf8(v->get_ref<const std::string&>())) return true;
        if (v->is_object()) {
            for (const auto& [key, child] : v->items()) {
                if (!valid_utf8(key)) return true;
                todo.push_back(&child);
            }
        } else if (v->is_array()) {
            for (const auto& child : *v) todo.push_back(&child);
        }
    }
    return false;
}

std::string json_error_reason(const nlohmann::json::exception& e) {
    std::string why = e.what();
    // Strips the library's bracketed prefix, e.g. "[json.exception.parse_error.101] parse error …"
    // becomes "parse error …".
    if (auto tag = why.find("] "); why.starts_with("[json.exception") && tag != std::string::npos) why.erase(0, tag + 2);
    return why;
}

}  // namespace shell
