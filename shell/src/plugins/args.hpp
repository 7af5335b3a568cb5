/*
 * Helpers that plugins use to read a call's arguments from its JSON payload, throwing bad_args
 * with a message that names the command and the key. args_of supplies the argument object and
 * treats a missing or null payload as empty. required and optional look up a single key, then
 * decode_arg converts it, using fitting_integer for integers and byte arrays. answer and
 * not_supported settle the call through its responder.
 */
#pragma once
// Decoding a call's argument object: a missing, mistyped or out-of-range key is named in the error.
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/invoke.hpp"

namespace shell::plugins {

struct bad_args : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For key "path" on command "read" the message reads: invalid args `path` for command read:
// missing.
[[noreturn]] inline void fail_arg(const invoke_request& r, std::string_view key, const std::string& reason) {
    throw bad_args("invalid args `" + std::string(key) + "` for command " + std::string(r.name) + ": " + reason);
}

inline const nlohmann::json& args_of(const invoke_request& r) {
    // A static empty object keeps the returned reference valid after this function returns.
    static const nlohmann::json empty = nlohmann::json::object();
    const auto* j = std::get_if<nlohmann::json>(&r.payload);
    if (!j || j->is_null()) return empty;
    if (!j->is_object()) throw bad_args("invalid args for command " + std::string(r.name) + ": expected an object");
    return *j;
}

/// `v` as a T when it is a JSON integer within T's range. Floats (1.5, 2.3e23) are no integers,
/// and a number outside the range is refused, never cut or wrapped.
template <class T>
std::optional<T> fitting_integer(const nlohmann::json& v) {
    // Large positive numbers are stored as unsigned, so they are checked first. The std::cmp_
    // functions compare mixed signs correctly: with T = std::uint8_t, 300 is refused, and with
    // std::int8_t, -129 is refused.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (std::cmp_greater(u, std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if (std::cmp_less(s, std::numeric_limits<T>::min()) || std::cmp_greater(s, std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(s);
    }
    return std::nullopt;
}

template <class T>
T decode_arg(const invoke_request& r, std::string_view key, const nlohmann::json& v) {
    // The first bad element stops decoding: [1, 256] fails with "element 1 is 256".
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        if (!v.is_array()) fail_arg(r, key, "wrong type, expected an array of bytes");
        T bytes;
        bytes.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto b = fitting_integer<std::uint8_t>(v[i]);
            if (!b) fail_arg(r, key, "element " + std::to_string(i) + " is " + v[i].dump() + ", expected a byte (0 to 255)");
            bytes.push_back(*b);
        }
        return bytes;
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (auto n = fitting_integer<T>(v)) return *n;
        // The errors are checked in order: "a" is the wrong type, 1.5 is not an integer, and 300
        // for std::uint8_t is out of range (0 to 255).
        if (!v.is_number()) fail_arg(r, key, "wrong type, expected an integer");
        if (v.is_number_float()) fail_arg(r, key, v.dump() + " is not an integer");
        fail_arg(r, key, v.dump() + " is out of range (" + std::to_string(std::numeric_limits<T>::min()) + " to " +
                             std::to_string(std::numeric_limits<T>::max()) + ")");
    } else {
        try {
            return v.get<T>();
        } catch (const nlohmann::json::exception&) {
            fail_arg(r, key, "wrong type");
        }
    }
}

template <class T>
T required(const invoke_request& r, const char* key) {
    const auto& a = args_of(r);
    auto it = a.find(key);
    // A null value counts as missing.
    if (it == a.end() || it->is_null()) fail_arg(r, key, "missing");
    return decode_arg<T>(r, key, *it);
}

template <class T>
std::optional<T> optional(const invoke_request& r, const char* key) {
    const auto& a = args_of(r);
    auto it = a.find(key);
    if (it == a.end() || it->is_null()) return std::nullopt;
    return decode_arg<T>(r, key, *it);
}

/// A flag inside an optional options object, such as `options.recursive`; false when absent.
inline bool option_flag(const invoke_request& r, const char* object_key, const char* key) {
    // A missing or null options object yields false, while one that is not an object is an error.
    // A null flag also yields false; a non-boolean flag is an error named like
    // "options.recursive".
    auto options = optional<nlohmann::json>(r, object_key);
    if (!options) return false;
    if (!options->is_object()) fail_arg(r, object_key, "wrong type, expected an object");
    auto it = options->find(key);
    if (it == options->end() || it->is_null()) return false;
    if (!it->is_boolean()) fail_arg(r, std::string(object_key) + "." + key, "wrong type, expected a boolean");
    return it->get<bool>();
}

/// The clear error for a call this shell has no meaning for.
inline void not_supported(invoke_request& r) {
    r.respond.reject(std::string(r.name) + " is not supported by this shell");
}

// The value is sent as its JSON text.
inline void answer(invoke_request& r, const nlohmann::json& value) { r.respond.resolve(value.dump()); }

}  // namespace shell::plugins
