#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "gtk/backend.hpp"

namespace shell::gtk {

namespace {

std::thread::id g_main_thread;
// The program file as started. After an update has replaced it, /proc/self/exe still names
// the old, unlinked file, and starting that again would bring back the old version.
std::string g_program;

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

// Bytes that are not UTF-8 (a file name in a message) reach the page as U+FFFD, never as a throw.
std::string js_string(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Starts the same program again with the same arguments; returns only on failure.
void exec_self() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> args;
    for (std::size_t pos = 0; pos < all.size();) {
        auto end = all.find('\0', pos);
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(g_program.empty() ? "/proc/self/exe" : g_program.c_str(), argv.data());
}

}  // namespace

gtk_backend::gtk_backend() = default;

gtk_backend::~gtk_backend() {
    if (m_loop) g_main_loop_unref(m_loop);
    if (m_lock_fd >= 0) ::close(m_lock_fd);
}

int gtk_backend::run(app_core& core) {
    m_core = &core;
    g_main_thread = std::this_thread::get_id();
    std::error_code ec;
    g_program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    choose_rendering();
    // Docks and menus find the desktop entry, named by the identifier, through this name: the
    // window's WM_CLASS on X11 and its app id on Wayland. The accessible name stays the product's.
    const auto& app_config = core.ctx().config;
    g_set_prgname(app_config.identifier.c_str());
    g_set_application_name(app_config.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    core.prepare_app_data();
    if (!claim_instance()) return m_exit_code;
    m_loop = g_main_loop_new(nullptr, FALSE);
    // After the init, which sets it to the name with a capital letter, and before any window.
    gdk_set_program_class(app_config.identifier.c_str());
    setup_context();
    m_automation = automation_requested();
    if (m_automation) {
        // WebKitWebDriver asks for the view; the window and the set-up hook follow then.
        setup_automation();
    } else {
        for (const auto& cfg : core.ctx().config.windows) {
            if (cfg.create) create_window(cfg, false);
        }
        // Before the loop runs, so no page request is served before the hook has ended.
        core.run_setup();
    }
    if (!m_quit) g_main_loop_run(m_loop);
    for (auto& w : m_windows) {
        if (w->widget) gtk_widget_destroy(w->widget);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    release_instance();
    if (core.restart_requested()) {
        std::fflush(nullptr);
        exec_self();
        std::fprintf(stderr, "restart failed\n");
    }
    return m_exit_code;
}

void gtk_backend::exit(int code) {
    m_exit_code = code;
    m_quit = true;
    if (m_loop) g_main_loop_quit(m_loop);
}

void gtk_backend::post(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void gtk_backend::emit_to_all(std::string_view event, std::string_view payload_json) {
    for (const auto& w : m_windows) emit_to(w->label, event, payload_json);
}

void gtk_backend::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
    std::string script = "window.__QUENDAL_IPC__&&window.__QUENDAL_IPC__.emit(" + js_string(event) + "," +
                         js_string(payload_json) + ")";
    std::string target(label);
    auto deliver = [this, target, script = std::move(script)]() mutable {
        for (auto& w : m_windows) {
            if (w->label == target && w->view) run_js(*w, std::move(script));
        }
    };
    if (on_main_thread()) deliver();
    else post(std::move(deliver));
}

void gtk_backend::run_js(gtk::window& w, std::string script) {
    if (!w.page_ready) {
        w.pending.push_back(std::move(script));
        return;
    }
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void gtk_backend::page_loading(gtk::window& w) {
    w.page_ready = false;
    m_core->answers().drop(w.label);
}

void gtk_backend::page_ready(gtk::window& w) {
    w.page_ready = true;
    auto pending = std::move(w.pending);
    w.pending.clear();
    for (auto& script : pending) run_js(w, std::move(script));
}

gtk::window* gtk_backend::find(WebKitWebView* view) {
    for (auto& w : m_windows) {
        if (w->view == view) return w.get();
    }
    return nullptr;
}

gtk::window* gtk_backend::find(WebKitUserContentManager* manager) {
    for (auto& w : m_windows) {
        if (w->manager == manager) return w.get();
    }
    return nullptr;
}

void gtk_backend::on_window_destroyed(gtk::window* w) {
    m_core->answers().drop(w->label);
    w->widget = nullptr;
    w->view = nullptr;
    w->manager = nullptr;
    bool any = false;
    for (auto& other : m_windows) any = any || other->widget;
    if (!any) exit(m_exit_code);
}

std::vector<std::string> gtk_backend::window_labels() const {
    std::vector<std::string> out;
    for (const auto& w : m_windows) {
        if (w->widget) out.push_back(w->label);
    }
    return out;
}

}  // namespace shell::gtk
