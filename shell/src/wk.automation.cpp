// WebKitWebDriver support, compiled in only for test builds.
#include <fstream>
#include <iterator>

#include "gtk/backend.hpp"

namespace shell::gtk {

// Scans /proc/self/cmdline, whose arguments are separated by NUL bytes, for an exact
// "--automation"; starting at the first NUL skips the program name. Builds without
// QUENDAL_AUTOMATION always return false.
bool automation_requested() {
#ifdef QUENDAL_AUTOMATION
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t pos = all.find('\0'); pos != std::string::npos && pos + 1 < all.size();) {
        auto end = all.find('\0', pos + 1);
        if (all.compare(pos + 1, end - pos - 1, "--automation") == 0) return true;
        pos = end;
    }
#endif
    return false;
}

#ifdef QUENDAL_AUTOMATION
namespace {

// Answers the automation session's request for a view by opening the first configured window and
// running setup, but only while no window exists yet.
WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer self) {
    auto& be = *static_cast<gtk_backend*>(self);
    const auto& windows = be.core().ctx().config.windows;
    if (windows.empty() || !be.window_labels().empty()) return nullptr;  // one window only
    auto& w = be.create_window(windows.front(), true);
    be.core().run_setup();
    return w.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto& be = *static_cast<gtk_backend*>(self);
    const auto& package = be.core().ctx().package;
    // Gives the session the package's name and version, then drops the local reference to the
    // info.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, package.name.c_str());
    webkit_application_info_set_version(info, package.version.major, package.version.minor, package.version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), self);
}

}  // namespace
#endif

void gtk_backend::setup_automation() {
#ifdef QUENDAL_AUTOMATION
    // Lets WebKit start automation sessions for this context, whose start then reaches
    // on_automation_started with the backend.
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
#endif
}

}  // namespace shell::gtk
