// WebKit's rendering path and the page's languages, chosen once before the web process starts.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "gtk/backend.hpp"

namespace shell::gtk {

namespace {

// Without a DRM render node no GPU driver can run: GL would be a software rasteriser.
bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// GL_RENDERER of a context on the render nodes, without a window, as WebKit's web process gets it.
std::optional<std::string> gl_renderer() {
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return std::nullopt;
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
    std::optional<std::string> renderer;
    const EGLint config_attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    const EGLint context_attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attrs, &config, 1, &count) && count > 0) {
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attrs);
        if (context != EGL_NO_CONTEXT) {
            using get_string_fn = const unsigned char* (*)(unsigned);
            auto get_string = reinterpret_cast<get_string_fn>(eglGetProcAddress("glGetString"));
            if (get_string && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                constexpr unsigned gl_renderer_name = 0x1F01;
                if (const unsigned char* name = get_string(gl_renderer_name)) renderer = reinterpret_cast<const char*>(name);
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        }
    }
    eglTerminate(display);
    return renderer;
}

bool set_in_environment(const char* name) { return std::getenv(name) != nullptr; }

// Whether a GL_RENDERER text names a software rasteriser.
bool software_renderer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render"}) {
        if (lower.find(name) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void gtk_backend::choose_rendering() {
    // Someone who sets WebKit's own switches has chosen already (the start benchmark does).
    if (set_in_environment("WEBKIT_SKIA_ENABLE_CPU_RENDERING") || set_in_environment("WEBKIT_DISABLE_COMPOSITING_MODE")) return;
    std::string why;
    if (!has_render_node()) {
        why = "no GPU device";
    } else if (auto renderer = gl_renderer(); renderer && software_renderer(*renderer)) {
        why = "software GL (" + *renderer + ")";
    } else {
        // A GPU, or GL we cannot ask: the accelerated path stays.
        return;
    }
    // With software GL, painting the layers through GL shows the first frame more than a second
    // late; Skia painting them on the CPU shows it at once. Compositing through software GL still
    // costs each new kind of layer a shader compiled on the CPU, which holds the first frames
    // back by some 100 ms more: without a GPU the page is painted without compositing.
    // Before any thread reads the environment and before the web process, which inherits it.
    setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    std::printf("Rendering on the CPU: %s\n", why.c_str());
}

std::vector<std::string> preferred_languages() {
    // The page picks its language from navigator.languages. WebKit takes them from the C library's
    // locale, which falls back to "C" (reported as English) when the named locale is not
    // installed; the environment names what the user asked for.
    std::vector<std::string> tags;
    for (const gchar* const* name = g_get_language_names(); *name; ++name) {
        std::string_view n(*name);
        if (n == "C" || n == "POSIX" || n.find_first_of(".@") != std::string_view::npos) continue;
        std::string tag(n);
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    }
    // A C or POSIX locale names no language: "und" (undetermined) says so, and the page keeps its
    // default; WebKit would report "C" as English.
    if (tags.empty()) tags.emplace_back("und");
    return tags;
}

}  // namespace shell::gtk
