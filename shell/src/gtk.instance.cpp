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

enum class reached { yes, no, no_bus };

// Asks the running program to show its window. It answers once its loop runs, which on a slow
// machine may be a few seconds after its start.
reached activate_running(const std::string& id) {
    GError* err = nullptr;
    auto bus = g_ptr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
    if (!bus) {
        g_clear_error(&err);
        return reached::no_bus;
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
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 10'000, nullptr, &err);
    if (!reply) {
        g_clear_error(&err);
        return reached::no;
    }
    g_variant_unref(reply);
    return reached::yes;
}

// GLib warns about a registered application that is dropped before it ran; the process ends soon.
void keep_until_exit(g_ptr<GtkApplication>& app) {
    if (app) g_object_ref(app.get());
    app = {};
}

bool try_lock(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

// The lock file decides which start runs; the name on the session bus only lets a later start reach
// its window. A start that does not hold the lock never takes the name, so lock and name always
// belong to the same program: two starts at the same moment cannot each win half.
bool gtk_backend::claim_instance() {
    const auto& data = m_core->path().app_data_dir();
    if (data.empty()) return true;  // a refused folder: the window only shows why
    const std::string id = instance_id(m_core->ctx().config.identifier, data);
    const bool unique = g_application_id_is_valid(id.c_str());
    // Kept open (not inherited by a restart's exec) until the window closes.
    m_lock_fd = ::open((data / "quendal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock_fd < 0) return take_name(id, unique);  // no lock to be had: the name alone keeps the rule
    // The holder may be starting (its window answers once its loop runs) or ending (it lets go of
    // the lock last): ask its window to come forward, and take the lock once it is free.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool bus = unique;
    while (!try_lock(m_lock_fd)) {
        if (bus) {
            const reached r = activate_running(id);
            if (r == reached::yes) {
                std::printf("Quendal already runs on the data folder %s: its window was brought to the front\n",
                            data.c_str());
                std::fflush(stdout);
                return false;
            }
            bus = r != reached::no_bus;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr,
                         "Quendal already runs on the data folder %s, and its window cannot be reached%s. "
                         "Switch to that window or end that program, then start Quendal again.\n",
                         data.c_str(), bus ? "" : " (no session bus)");
            m_exit_code = 1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return take_name(id, unique);
}

bool gtk_backend::take_name(const std::string& id, bool unique) {
    // A program that ended a moment ago may still be letting go of the name.
    for (int attempt = 0; unique && attempt < 50; ++attempt) {
        auto app = g_ptr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
        GError* err = nullptr;
        if (!g_application_register(G_APPLICATION(app.get()), nullptr, &err)) {
            std::fprintf(stderr, "cannot register %s on the session bus: %s\n", id.c_str(), err ? err->message : "");
            g_clear_error(&err);
            return true;
        }
        if (!g_application_get_is_remote(G_APPLICATION(app.get()))) {
            m_app = std::move(app);
            g_signal_connect(m_app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                                 static_cast<gtk_backend*>(self)->present_windows();
                             }),
                             this);
            return true;
        }
        if (m_lock_fd < 0 && activate_running(id) == reached::yes) {
            keep_until_exit(app);
            std::printf("Quendal already runs: its window was brought to the front\n");
            std::fflush(stdout);
            return false;
        }
        keep_until_exit(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void gtk_backend::present_windows() {
    for (auto& w : m_windows) {
        if (w->widget) gtk_window_present(GTK_WINDOW(w->widget));
    }
}

void gtk_backend::release_instance() {
    // With the window, at once and not at exit: a start from now on (a restart too) runs, even
    // while this process still ends. The name first, so that such a start does not ask this
    // window to come forward.
    if (m_app) {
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
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
}

}  // namespace shell::gtk
