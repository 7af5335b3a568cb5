#pragma once
// Owning handles for GLib objects: one reference, dropped on destruction.
#include <glib-object.h>

#include <utility>

namespace shell::gtk {

template <class T>
class g_ptr {
public:
    g_ptr() = default;
    /// Takes over a reference the caller owns (a "transfer full" return value).
    static g_ptr adopt(T* p) { return g_ptr(p); }
    /// Adds a reference of its own.
    static g_ptr ref(T* p) { return g_ptr(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
    g_ptr(const g_ptr& o) : m_p(o.m_p ? static_cast<T*>(g_object_ref(o.m_p)) : nullptr) {}
    g_ptr(g_ptr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    g_ptr& operator=(g_ptr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~g_ptr() {
        if (m_p) g_object_unref(m_p);
    }
    [[nodiscard]] T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    explicit g_ptr(T* p) : m_p(p) {}
    T* m_p = nullptr;
};

/// A g_free'd string.
class g_string {
public:
    explicit g_string(char* s) : m_s(s) {}
    g_string(const g_string&) = delete;
    g_string& operator=(const g_string&) = delete;
    ~g_string() { g_free(m_s); }
    [[nodiscard]] const char* get() const { return m_s ? m_s : ""; }

private:
    char* m_s;
};

}  // namespace shell::gtk
