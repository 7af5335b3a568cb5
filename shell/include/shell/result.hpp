#pragma once
// Errors as values at the seam: a value or an error text.
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct error {
    std::string message;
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

private:
    std::variant<T, error> m_v;
};

template <>
class result<void> {
public:
    result() = default;
    result(error e) : m_err(std::move(e.message)), m_ok(false) {}
    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    explicit operator bool() const noexcept { return m_ok; }
    [[nodiscard]] const std::string& err() const { return m_err; }

private:
    std::string m_err;
    bool m_ok = true;
};

}  // namespace shell
