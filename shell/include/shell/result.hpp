#pragma once
// Errors as values at the seam: a value or an error text, with a machine-readable kind where the
// caller tells causes apart (the updater: "timeout", "http-status", …).
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct error {
    std::string message;
    std::string kind = {};  // empty: not told apart
};

template <class T>
class result {
public:
    result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    result(error e) : m_v(std::in_place_index<1>, std::move(e)) {}

    [[nodiscard]] bool ok() const noexcept { return m_v.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    T& value() & { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    const T& value() const& { return std::get<0>(m_v); }
    [[nodiscard]] const std::string& err() const { return std::get<1>(m_v).message; }
    [[nodiscard]] const std::string& kind() const { return std::get<1>(m_v).kind; }
    [[nodiscard]] const error& failure() const { return std::get<1>(m_v); }

private:
    std::variant<T, error> m_v;
};

template <>
class result<void> {
public:
    result() = default;
    result(error e) : m_err(std::move(e)), m_ok(false) {}
    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    explicit operator bool() const noexcept { return m_ok; }
    [[nodiscard]] const std::string& err() const { return m_err.message; }
    [[nodiscard]] const std::string& kind() const { return m_err.kind; }
    [[nodiscard]] const error& failure() const { return m_err; }

private:
    error m_err;
    bool m_ok = true;
};

}  // namespace shell
