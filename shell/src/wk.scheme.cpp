// Serves the embedded web files under quendal://localhost/.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gtk/backend.hpp"
#include "shell/assets.hpp"

namespace shell::gtk {

namespace {

// Every failure of this scheme is reported in this one error domain, with an HTTP-like code such
// as 404.
GQuark scheme_error() { return g_quark_from_static_string("quendal-scheme-error"); }

void fail(WebKitURISchemeRequest* request, int code, const std::string& message) {
    GError* err = g_error_new_literal(scheme_error(), code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
}

// Takes over the caller's reference to `bytes`: the memory stream holds its own, so dropping ours
// here leaves the data alive until WebKit has read it. Every answer is sent with status 200.
void respond(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& type) {
    auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = g_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = g_ptr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Moves `value` onto the heap so the GBytes can point into its buffer without copying; the free
// function deletes that object when the last reference goes. `T` needs `data()` and `size()`.
template <typename T>
GBytes* bytes_of(T value) {
    auto* heap = new T(std::move(value));
    return g_bytes_new_with_free_func(heap->data(), heap->size(), [](gpointer p) { delete static_cast<T*>(p); },
                                      heap);
}

// Answers are served before assets, so a path under `answer_prefix` never reaches the asset table.
// Any URI outside the origin gets 404 naming the URI.
void on_request(WebKitURISchemeRequest* request, gpointer self) {
    auto& be = *static_cast<gtk_backend*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    constexpr std::string_view origin = "quendal://localhost/";
    if (!uri || std::string_view(uri).substr(0, origin.size()) != origin) {
        fail(request, 404, std::string("not found: ") + (uri ? uri : ""));
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request without a path is served as the root "/".
    std::string_view wanted = path ? path : "/";
    if (wanted.starts_with(answer_prefix)) {
        // Only the window that asked for it, once.
        gtk::window* w = be.find(webkit_uri_scheme_request_get_web_view(request));
        // A request from a view with no known window gets no answer and so a 404.
        auto text = w ? be.core().answers().take(w->label, wanted) : std::nullopt;
        if (!text) {
            fail(request, 404, "no such answer");
            return;
        }
        respond(request, bytes_of(std::move(*text)), "application/json; charset=utf-8");
        return;
    }
    const asset_table* assets = be.core().ctx().assets;
    if (!assets) {
        fail(request, 404, "no assets");
        return;
    }
    // The resolver's diagnostic lines go to the debug log only.
    auto found = assets->resolve_request_path(wanted, [](std::string_view line) {
        g_debug("%.*s", static_cast<int>(line.size()), line.data());
    });
    if (!found) {
        fail(request, 404, found.err());
        return;
    }
    // The content type follows the resolved key, not the path as requested.
    respond(request, bytes_of(std::move(found.value().bytes)), std::string(content_type_for(found.value().key)));
}

}  // namespace

// The backend is passed without a destroy function, so it must outlive the context.
void register_scheme(gtk_backend& be, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, scheme, on_request, &be, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace shell::gtk
