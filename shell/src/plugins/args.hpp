#pragma once
// Decoding a call's argument object: a missing or mistyped key is named in the error.
#include <optional>
#include <stdexcept>
#include <string>

#include "shell/invoke.hpp"

namespace shell::plugins {

struct bad_args : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline const nlohmann::json& args_of(const invoke_request& r) {
    static const nlohmann::json empty = nlohmann::json::object();
    const auto* j = std::get_if<nlohmann::json>(&r.payload);
    if (!j || j->is_null()) return empty;
    if (!j->is_object()) throw bad_args("invalid args for command " + std::string(r.name) + ": expected an object");
    return *j;
}

template <class T>
T required(const invoke_request& r, const char* key) {
    const auto& a = args_of(r);
    auto it = a.find(key);
    if (it == a.end() || it->is_null()) {
        throw bad_args("invalid args `" + std::string(key) + "` for command " + std::string(r.name) + ": missing");
    }
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw bad_args("invalid args `" + std::string(key) + "` for command " + std::string(r.name) +
                       ": wrong type");
    }
}

template <class T>
std::optional<T> optional(const invoke_request& r, const char* key) {
    const auto& a = args_of(r);
    auto it = a.find(key);
    if (it == a.end() || it->is_null()) return std::nullopt;
    return required<T>(r, key);
}

/// The clear error for a call this shell has no meaning for.
inline void not_supported(invoke_request& r) {
    r.respond.reject(std::string(r.name) + " is not supported by this shell");
}

inline void answer(invoke_request& r, const nlohmann::json& value) { r.respond.resolve(value.dump()); }

}  // namespace shell::plugins
