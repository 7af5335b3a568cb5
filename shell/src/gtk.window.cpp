/*
 * Builds the WebKitGTK side of the backend: one shared web context, then one toplevel window with
 * its own web view per configuration, and it reports a window's live state by label. setup_context
 * must run before create_window, because each view is built against m_context and the scheme
 * registered on it. create_window appends a gtk::window record to m_windows, fills in its widget,
 * view and content manager, connects the load and destroy signals back to the backend, and starts
 * loading the page under the program's scheme. The destroy signal reaches forget_widget, which
 * passes the matching record to on_window_destroyed. window() reads state only from records whose
 * widget is still set.
 */
#include "gtk/backend.hpp"

namespace shell::gtk {

namespace {

// Accepts only a tightly packed 8-bit RGBA buffer. A 16×16 icon needs exactly 16*16*4 = 1024
// bytes, and a zero width is refused. On any mismatch the window keeps no icon and nothing is
// reported.
void set_icon(GtkWindow* win, const icon& ic) {
    // Widening width to std::size_t before multiplying keeps the byte count from overflowing a
    // narrower type.
    if (ic.rgba.size() != std::size_t{ic.width} * ic.height * 4 || ic.width == 0) return;
    GBytes* bytes = g_bytes_new(ic.rgba.data(), ic.rgba.size());
    // The row stride is width*4 because rows are packed with no padding, which matches the size
    // check above.
    auto pix = g_ptr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                                 static_cast<int>(ic.width),
                                                                 static_cast<int>(ic.height),
                                                                 static_cast<int>(ic.width * 4)));
    // The pixbuf holds its own reference to the bytes, so this function's reference can be dropped
    // once the pixbuf exists.
    g_bytes_unref(bytes);
    gtk_window_set_icon(win, pix.get());
}

}  // namespace

// Only the first configured window's incognito flag is read. It decides whether the single
// context, shared by every view, is ephemeral.
void gtk_backend::setup_context() {
    const auto& windows = m_core->ctx().config.windows;
    bool incognito = !windows.empty() && windows.front().incognito;
    // An ephemeral context keeps cookies, storage and cache in memory only.
    m_context = g_ptr<WebKitWebContext>::adopt(incognito ? webkit_web_context_new_ephemeral()
                                                         : webkit_web_context_new());
    // The document-viewer model keeps WebKit's caching to a minimum for pages of this context.
    webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // navigator.languages, from which the page picks its language.
    std::vector<std::string> languages = preferred_languages();
    // WebKit takes a null-terminated array of C strings. The pointers point into languages, so
    // that vector must outlive the call below.
    std::vector<const gchar*> names;
    for (const auto& l : languages) names.push_back(l.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_preferred_languages(m_context.get(), names.data());
    // The scheme handler lives on the context, so every view created from it can load the
    // program's scheme URLs.
    register_scheme(*this, m_context.get());
}

gtk::window& gtk_backend::create_window(const window_config& cfg, bool automation) {
    // The record is owned through a unique_ptr, so its address stays fixed as m_windows grows. The
    // returned reference and the later lookups by view or widget therefore stay valid.
    auto& w = *m_windows.emplace_back(std::make_unique<gtk::window>());
    w.label = cfg.label;

    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(widget);
    gtk_window_set_title(win, cfg.title.c_str());
    gtk_window_set_default_size(win, static_cast<int>(cfg.width), static_cast<int>(cfg.height));
    gtk_window_set_resizable(win, cfg.resizable);
    gtk_window_set_decorated(win, cfg.decorations);
    gtk_window_set_keep_above(win, cfg.always_on_top);
    gtk_window_set_skip_taskbar_hint(win, cfg.skip_taskbar);
    gtk_window_set_accept_focus(win, cfg.focus);
    if (cfg.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    set_icon(win, m_core->ctx().default_window_icon);

    // The manager and settings handles drop their references when this function returns. The view
    // keeps the manager alive, which is why w.manager stores a plain pointer.
    auto manager = g_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_bridge(*this, manager.get());
    auto settings = g_ptr<WebKitSettings>::adopt(webkit_settings_new());
    // Developer tools, windows opened by scripts and swipe navigation are switched off for every
    // view.
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // The page shell's prefetch hints fetch the first screens' scripts early; WebKitGTK ignores
    // them unless its link-prefetch feature is on.
    if (WebKitFeatureList* features = webkit_settings_get_all_features()) {
        // Every feature whose identifier matches is enabled. The list is released afterwards
        // whether or not a match was found.
        for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
            WebKitFeature* feature = webkit_feature_list_get(features, i);
            if (std::string_view(webkit_feature_get_identifier(feature)) == "LinkPrefetch") {
                webkit_settings_set_feature_enabled(settings.get(), feature, TRUE);
            }
        }
        webkit_feature_list_unref(features);
    }
    // The web context, content manager and automation flag can only be given at construction, so
    // the view is built with g_object_new and all of its properties at once.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                              "user-content-manager", manager.get(), "settings",
                                              settings.get(), "is-controlled-by-automation",
                                              automation ? TRUE : FALSE, nullptr));
    w.widget = widget;
    w.view = view;
    w.manager = manager.get();
    install_policy(*this, view);
    install_recovery(*this, view, manager.get());
    // The unary + turns each captureless lambda into a plain function pointer for G_CALLBACK, with
    // this as the user data. Only load starts of a view that still has a record reach
    // page_loading.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev, gpointer self) {
                         auto* be = static_cast<gtk_backend*>(self);
                         if (ev != WEBKIT_LOAD_STARTED) return;
                         if (auto* found = be->find(v)) be->page_loading(*found);
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
    // A destroyed toplevel is traced back to its record through its widget pointer.
    g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, gpointer self) {
                         static_cast<gtk_backend*>(self)->forget_widget(destroyed);
                     }),
                     this);
    // Maximize and fullscreen are requested before the window is shown, so it first appears in
    // that state.
    if (cfg.maximized) gtk_window_maximize(win);
    if (cfg.fullscreen) gtk_window_fullscreen(win);
    if (cfg.visible) gtk_widget_show_all(widget);
    std::string uri = std::string(scheme) + "://localhost" + (cfg.url.starts_with('/') ? "" : "/") + cfg.url;
    // The posted task holds its own reference to the view, so the view survives until the deferred
    // load runs.
    if (automation) {
        // The driver tracks loads only once it holds the view: start the first one after that.
        post([view = g_ptr<WebKitWebView>::ref(view), uri] { webkit_web_view_load_uri(view.get(), uri.c_str()); });
    } else {
        webkit_web_view_load_uri(view, uri.c_str());
    }
    return w;
}

// Every record is checked, not only the first, and each match goes to on_window_destroyed. A
// widget that belongs to no record is ignored.
void gtk_backend::forget_widget(GtkWidget* widget) {
    for (auto& w : m_windows) {
        if (w->widget == widget) on_window_destroyed(w.get());
    }
}

// Returns the state of the first record with this label whose widget is still set, or nullopt when
// there is none.
std::optional<backend::window_state> gtk_backend::window(std::string_view label) const {
    for (const auto& w : m_windows) {
        if (w->label != label || !w->widget) continue;
        GtkWindow* win = GTK_WINDOW(w->widget);
        window_state st;
        // A window without a title reports an empty string instead of a null pointer.
        st.title = gtk_window_get_title(win) ? gtk_window_get_title(win) : "";
        gtk_window_get_size(win, &st.inner_width, &st.inner_height);
        gtk_window_get_position(win, &st.x, &st.y);
        // The outer size starts as the inner size. It is replaced by the frame extents only when
        // the widget already has a GdkWindow; until then, minimized and fullscreen also keep their
        // defaults.
        st.outer_width = st.inner_width;
        st.outer_height = st.inner_height;
        if (GdkWindow* gdk = gtk_widget_get_window(w->widget)) {
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gdk, &frame);
            st.outer_width = frame.width;
            st.outer_height = frame.height;
            auto state = gdk_window_get_state(gdk);
            st.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
            st.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        }
        st.scale = gtk_widget_get_scale_factor(w->widget);
        st.maximized = gtk_window_is_maximized(win);
        st.focused = gtk_window_is_active(win);
        st.visible = gtk_widget_get_visible(w->widget);
        st.decorated = gtk_window_get_decorated(win);
        st.resizable = gtk_window_get_resizable(win);
        return st;
    }
    return std::nullopt;
}

}  // namespace shell::gtk
