// One program per data folder. Two programs on one folder would each keep their own copy of the
// settings, and the later save would erase the other's changes: a second start raises the
// running window instead and ends (the desktop's rule for an application id, on the session bus).
// A lock file in the data folder keeps the rule where there is no session bus.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "gtk/backend.hpp"

namespace shell::gtk {

namespace {

namespace fs = std::filesystem;

// The configured identifier for the default data folder, so that the desktop knows the program
// by it; another folder (a test's, a second profile) gets an id of its own.
std::string instance_id(const std::string& identifier, const fs::path& data_dir) {
    std::error_code ec;
    auto real = fs::weakly_canonical(data_dir, ec);
    if (ec) real = data_dir.lexically_normal();
    auto standard = fs::weakly_canonical(default_app_data_dir(identifier), ec);
    if (!ec && real == standard) return identifier;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the folder's name
    for (unsigned char c : real.native()) hash = (hash ^ c) * 1099511628211ull;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".d%016llx", static_cast<unsigned long long>(hash));
    return identifier + suffix;
}

std::string object_path_of(const std::string& id) {
    std::string path = "/" + id;
    for (auto& c : path) {
        if (c == '.') c = '/';
        else if (c == '-') c = '_';
    }
    return path;
}

// Asks the running program to show its window; false when it did not answer (it is ending).
bool activate_running(const std::string& id) {
    GError* err = nullptr;
    auto bus = g_ptr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
    if (!bus) {
        g_clear_error(&err);
        return false;
    }
    GVariantBuilder platform;
    g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
    // The desktop lets the raised window take the focus only with the token of this start.
    if (const char* token = std::getenv("DESKTOP_STARTUP_ID")) {
        g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(token));
    }
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN")) {
        g_variant_builder_add(&platform, "{sv}", "activation-token", g_variant_new_string(token));
    }
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), id.c_str(), object_path_of(id).c_str(),
                                                  "org.freedesktop.Application", "Activate",
                                                  g_variant_new("(a{sv})", &platform), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &err);
    if (!reply) {
        g_clear_error(&err);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

// GLib warns about a registered application that is dropped before it ran; the process ends soon.
void keep_until_exit(g_ptr<GtkApplication>& app) {
    if (app) g_object_ref(app.get());
    app = {};
}

bool try_lock(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

bool gtk_backend::claim_instance() {
    const auto& data = m_core->path().app_data_dir();
    if (data.empty()) return true;  // a refused folder: the window only shows why
    const std::string id = instance_id(m_core->ctx().config.identifier, data);
    // Kept open (not inherited by a restart's exec) until the process ends.
    m_lock_fd = ::open((data / "quendal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool locked = try_lock(m_lock_fd);
    const bool unique = g_application_id_is_valid(id.c_str());
    // A program that is ending gives up its name before its lock: wait for it a little.
    for (int attempt = 0; unique && attempt < 50; ++attempt) {
        auto app = g_ptr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
        GError* err = nullptr;
        if (!g_application_register(G_APPLICATION(app.get()), nullptr, &err)) {
            std::fprintf(stderr, "cannot register %s on the session bus: %s\n", id.c_str(), err ? err->message : "");
            g_clear_error(&err);
            break;
        }
        if (!g_application_get_is_remote(G_APPLICATION(app.get()))) {
            m_app = std::move(app);
            g_signal_connect(m_app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                                 static_cast<gtk_backend*>(self)->present_windows();
                             }),
                             this);
            break;
        }
        if (!locked && activate_running(id)) {
            keep_until_exit(app);
            std::printf("Quendal already runs on the data folder %s: its window was brought to the front\n",
                        data.c_str());
            std::fflush(stdout);
            return false;
        }
        keep_until_exit(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        locked = locked || try_lock(m_lock_fd);
    }
    for (int waited = 0; !locked && m_lock_fd >= 0 && waited < 50; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        locked = try_lock(m_lock_fd);
    }
    if (!locked && m_lock_fd >= 0) {
        std::fprintf(stderr,
                     "Quendal already runs on the data folder %s, and its window cannot be reached (no session bus?). "
                     "Switch to that window or end that program, then start Quendal again.\n",
                     data.c_str());
        m_exit_code = 1;
        return false;
    }
    return true;
}

void gtk_backend::present_windows() {
    for (auto& w : m_windows) {
        if (w->widget) gtk_window_present(GTK_WINDOW(w->widget));
    }
}

void gtk_backend::release_instance() {
    if (!m_app) return;
    // At once, not at exit: a start right after this one (a restart) takes the name over.
    GApplication* app = G_APPLICATION(m_app.get());
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", g_application_get_application_id(app)), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    keep_until_exit(m_app);
}

}  // namespace shell::gtk
