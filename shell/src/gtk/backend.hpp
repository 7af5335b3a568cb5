#pragma once
// The WebKitGTK backend: windows, the custom scheme, the page bridge and the event loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gtk/g_ptr.hpp"
#include "shell/app_core.hpp"
#include "shell/backend.hpp"

namespace shell::gtk {

inline constexpr const char* scheme = "quendal";
inline constexpr const char* handler_name = "quendal";

struct window {
    std::string label;
    GtkWidget* widget = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;  // owned by the view
    bool page_ready = false;               // the bridge of the current document said hello
    std::deque<std::string> pending;       // scripts held back until then
};

class gtk_backend final : public backend {
public:
    gtk_backend();
    ~gtk_backend() override;

    int run(app_core& core) override;
    void emit_to_all(std::string_view event, std::string_view payload_json) override;
    void emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;
    void exit(int code) override;
    void post(std::function<void()> task) override;
    [[nodiscard]] std::optional<window_state> window(std::string_view label) const override;
    [[nodiscard]] std::vector<std::string> window_labels() const override;

    // Used by the window, scheme and bridge parts.
    [[nodiscard]] app_core& core() const { return *m_core; }
    [[nodiscard]] WebKitWebContext* web_context() const { return m_context.get(); }
    gtk::window* find(WebKitWebView* view);
    gtk::window* find(WebKitUserContentManager* manager);
    /// Creates window `cfg` (its view controlled by automation when asked); GTK owns it.
    gtk::window& create_window(const window_config& cfg, bool automation);
    void on_window_destroyed(gtk::window* w);
    void forget_widget(GtkWidget* widget);
    void page_loading(gtk::window& w);
    void page_ready(gtk::window& w);
    /// Brings every window to the front (a second start asked for it).
    void present_windows();

private:
    void setup_context();
    void setup_automation();
    /// Picks CPU rendering where GL would be software; before GTK and WebKit start.
    void choose_rendering();
    void run_js(gtk::window& w, std::string script);
    /// Whether this start goes on: false when another program on the same data folder runs
    /// (its window is raised) or cannot be reached (m_exit_code says which).
    bool claim_instance();
    bool take_name(const std::string& id, bool unique);
    /// Gives up the application id at once, before the process ends.
    void release_instance();

    app_core* m_core = nullptr;
    g_ptr<WebKitWebContext> m_context;
    std::vector<std::unique_ptr<gtk::window>> m_windows;
    GMainLoop* m_loop = nullptr;
    g_ptr<GtkApplication> m_app;  // registered on the session bus; none without one
    int m_lock_fd = -1;           // holds the data folder's lock while the program runs
    int m_exit_code = 0;
    bool m_automation = false;
    bool m_quit = false;
};

/// The user's languages from the environment as language tags; {"und"} when it names none.
std::vector<std::string> preferred_languages();

/// The document-start script that defines window.__QUENDAL_IPC__.
extern const char* const bridge_script;
void install_bridge(gtk_backend& be, WebKitUserContentManager* manager);
void register_scheme(gtk_backend& be, WebKitWebContext* context);
/// Navigation and new-window policy: only the program's own pages; links open outside.
void install_policy(gtk_backend& be, WebKitWebView* view);
/// Reloads the page when its web process ends; gives up after a few ends in a short time.
void install_recovery(gtk_backend& be, WebKitWebView* view, WebKitUserContentManager* manager);
/// The program was started by WebKitWebDriver (only in builds with automation).
bool automation_requested();

}  // namespace shell::gtk
