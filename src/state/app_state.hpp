#pragma once
// The one managed application state: the start-up error text or the user connection.
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "database/records.hpp"
#include "database/sqlite.hpp"

namespace app_lib::state {

class AppState {
public:
    /// Runs `body` with the user connection while holding its lock for the whole call.
    /// Throws when start-up left the slot empty.
    template <class F>
    decltype(auto) with_connection(F&& body) {
        std::lock_guard lock(m_connection_lock);
        if (!m_connection) throw database::db_error("no database connection: start-up failed");
        return std::forward<F>(body)(*m_connection);
    }

    /// Runs `body` with the stored error text (or nothing) while holding its lock.
    template <class F>
    decltype(auto) with_init_error(F&& body) const {
        std::lock_guard lock(m_init_error_lock);
        return std::forward<F>(body)(m_init_error);
    }

    /// The same, with what became of a user database that start-up replaced (or nothing) too.
    template <class F>
    decltype(auto) with_outcome(F&& body) const {
        std::lock_guard lock(m_init_error_lock);
        return std::forward<F>(body)(m_init_error, m_replaced);
    }

    void store_connection(database::connection c) {
        std::lock_guard lock(m_connection_lock);
        m_connection = std::move(c);
    }

    void store_init_error(std::string text) {
        std::lock_guard lock(m_init_error_lock);
        m_init_error = std::move(text);
    }

    void store_replaced(database::ReplacedUserDatabase replaced) {
        std::lock_guard lock(m_init_error_lock);
        m_replaced = std::move(replaced);
    }

    [[nodiscard]] bool has_connection() {
        std::lock_guard lock(m_connection_lock);
        return m_connection.has_value();
    }

private:
    // Never both held at once.
    mutable std::mutex m_init_error_lock;
    std::optional<std::string> m_init_error;
    std::optional<database::ReplacedUserDatabase> m_replaced;  // behind the same lock
    std::mutex m_connection_lock;
    std::optional<database::connection> m_connection;
};

}  // namespace app_lib::state
