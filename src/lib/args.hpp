#pragma once
// Decodes one command's arguments by key, straight from the request's JSON value.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "shell/invoke.hpp"

namespace app_lib::args {

/// The invalid-args rejection; `what()` is the whole text.
class invalid_args : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class decoder {
public:
    decoder(std::string_view command, const shell::invoke_payload& payload)
        : m_command(command), m_payload(payload) {}

    // Each throws invalid_args naming the key and the reason.
    [[nodiscard]] std::int32_t i32(std::string_view key) const;
    [[nodiscard]] std::int64_t i64(std::string_view key) const;
    [[nodiscard]] bool boolean(std::string_view key) const;
    /// Valid while the request lives.
    [[nodiscard]] std::string_view text(std::string_view key) const;

private:
    const nlohmann::json& member(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
    [[noreturn]] void wrong_type(std::string_view key, const nlohmann::json& v, std::string_view expected) const;
    void check_big_integer(std::string_view key, const nlohmann::json& v, std::string_view expected) const;

    std::string_view m_command;
    const shell::invoke_payload& m_payload;
};

}  // namespace app_lib::args
