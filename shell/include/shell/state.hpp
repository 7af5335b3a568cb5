#pragma once
// Managed state: one object per type, registered once, found by its type.
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace shell {

class state_registry {
public:
    /// Registers `value` for its type; a second registration of the same type is refused.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return m_states.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    template <class T>
    [[nodiscard]] T* try_get() const {
        auto it = m_states.find(std::type_index(typeid(T)));
        return it == m_states.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    /// The state of type T; throws when none is managed (a programming error).
    template <class T>
    [[nodiscard]] T& get() const {
        if (T* p = try_get<T>()) return *p;
        throw std::logic_error("state not managed");
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

}  // namespace shell
