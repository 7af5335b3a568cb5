// When the web process ends (a crash, the system's memory killer, a kill), the window would stay
// empty while the program runs on. The page is loaded again at the address it showed and told
// so, to say it to the user and to return to the place it kept; a page that keeps ending is not
// reloaded for ever but replaced by a page that says what to do.
#include <cstdio>
#include <deque>

#include "gtk/backend.hpp"

namespace shell::gtk {

namespace {

constexpr std::size_t ends_before_giving_up = 3;
constexpr gint64 giving_up_span_us = 60 * G_USEC_PER_SEC;
/// A page of the web interface's own that needs nothing but itself.
constexpr const char* ended_page = "quendal://localhost/page-ended.html";
/// Run before the reloaded document's own scripts: the page learns that it was restarted.
constexpr const char* restarted_script = "window.__QUENDAL_RESTARTED__ = true;";

struct recovery {
    gtk_backend* be;
    WebKitUserContentManager* manager;
    std::deque<gint64> ends;           // monotonic times of the recent ends
    WebKitUserScript* marker = nullptr;  // in the manager until the reloaded document has loaded
};

void remove_marker(recovery& r) {
    if (!r.marker) return;
    webkit_user_content_manager_remove_script(r.manager, r.marker);
    webkit_user_script_unref(r.marker);
    r.marker = nullptr;
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it used too much memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the program ended it";
    }
    return "unknown";
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& r = *static_cast<recovery*>(data);
    gint64 now = g_get_monotonic_time();
    while (!r.ends.empty() && now - r.ends.front() >= giving_up_span_us) r.ends.pop_front();
    r.ends.push_back(now);
    // The document is gone with its process: nothing more is delivered to it.
    if (auto* w = r.be->find(view)) r.be->page_loading(*w);
    bool give_up = r.ends.size() >= ends_before_giving_up;
    std::printf("The page's process ended (%s); %s\n", reason_text(reason),
                give_up ? "it ended too often, showing what to do" : "reloading the page");
    std::fflush(stdout);
    remove_marker(r);
    if (give_up) {
        webkit_web_view_load_uri(view, ended_page);
        return;
    }
    r.marker = webkit_user_script_new(restarted_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(r.manager, r.marker);
    // The address the page showed last, its route included (the router keeps it current).
    webkit_web_view_reload(view);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Only the reloaded document is a restarted one; the page's own later loads are not.
    if (event == WEBKIT_LOAD_FINISHED) remove_marker(*static_cast<recovery*>(data));
}

}  // namespace

void install_recovery(gtk_backend& be, WebKitWebView* view, WebKitUserContentManager* manager) {
    auto* r = new recovery{&be, manager, {}};
    // The state lives as long as the view; the manager, owned by the view, outlives the handlers.
    g_object_set_data_full(G_OBJECT(view), "quendal-recovery", r, +[](gpointer data) {
        auto* dying = static_cast<recovery*>(data);
        if (dying->marker) webkit_user_script_unref(dying->marker);
        delete dying;
    });
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), r);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), r);
}

}  // namespace shell::gtk
