// The window shows only the program's own pages; web and mail links open outside.
#include "gtk/backend.hpp"
#include "shell/open_url.hpp"

namespace shell::gtk {

namespace {

bool is_own_page(std::string_view uri) {
    constexpr std::string_view own = "quendal://localhost/";
    return uri.substr(0, own.size()) == own || uri == "quendal://localhost" || uri == "about:blank";
}

gboolean on_decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(nav);
    std::string_view uri = request ? webkit_uri_request_get_uri(request) : "";
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!new_window && is_own_page(uri)) return FALSE;  // the default: go ahead
    webkit_policy_decision_ignore(decision);
    // Only what the user asked for leaves the program, never a page's own redirect.
    bool user = webkit_navigation_action_is_user_gesture(nav) ||
                webkit_navigation_action_get_navigation_type(nav) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (user && is_openable_url(uri)) {
        if (auto r = open_url(uri); !r) g_warning("%s", r.err().c_str());
    }
    return TRUE;
}

}  // namespace

void install_policy(gtk_backend& be, WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide), &be);
}

}  // namespace shell::gtk
