/*
 * Built-in plugins that answer app facts, send events, work on paths and report window state, plus
 * placeholder modules that answer every call as not supported. Every handle returns true, so a
 * matching plugin name always ends on_invoke's search, and an unknown command gets not_supported.
 * core_modules builds them in one list; the event and window modules keep a reference to the
 * backend, which must outlive them.
 */
#include "core_modules.hpp"

#include <atomic>
#include <filesystem>
#include <string>

#include "plugins/args.hpp"
#include "shell/app.hpp"
#include "shell/version.hpp"

namespace shell {

namespace {

using plugins::answer;
using plugins::optional;
using plugins::required;
using json = nlohmann::json;
namespace fs = std::filesystem;

class app_module final : public plugin {
public:
    std::string_view name() const override { return "app"; }
    bool handle(std::string_view command, invoke_request& r) override {
        const auto& ctx = r.app.ctx();
        if (command == "name") answer(r, ctx.package.name);
        else if (command == "version") answer(r, ctx.package.version_text);
        else if (command == "identifier") answer(r, ctx.config.identifier);
        else if (command == "shell_version") answer(r, std::string(shell_version));
        else plugins::not_supported(r);
        return true;
    }
};

class event_module final : public plugin {
public:
    explicit event_module(backend& be) : m_be(be) {}
    std::string_view name() const override { return "event"; }
    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "listen") {
            (void)required<std::string>(r, "event");
            // Ids come from a per-module counter starting at 1; nothing is stored here, so
            // unlisten only checks that an event name was given and answers null.
            answer(r, ++m_next_id);  // the page keeps the listeners; the id names the subscription
        } else if (command == "unlisten") {
            (void)required<std::string>(r, "event");
            answer(r, nullptr);
        } else if (command == "emit" || command == "emit_to") {
            auto event = required<std::string>(r, "event");
            const auto& a = plugins::args_of(r);
            // The payload is serialized once here; without one the event carries the text "null".
            std::string payload = a.contains("payload") ? a["payload"].dump() : "null";
            if (command == "emit") {
                r.app.emit(event, payload);
            } else {
                // The target may be a bare label string or an object with a "label"; anything else
                // gives an empty label.
                const auto& target = a.contains("target") ? a["target"] : json();
                const auto& named = target.is_object() && target.contains("label") ? target["label"] : target;
                std::string label = named.is_string() ? named.get<std::string>() : std::string();
                if (label.empty()) plugins::fail_arg(r, "target", "expected a window label");
                // Sends the event to the one named window only, where "emit" goes to every window.
                m_be.emit_to(label, event, payload);
            }
            answer(r, nullptr);
        } else {
            plugins::not_supported(r);
        }
        return true;
    }

private:
    backend& m_be;
    std::uint64_t m_next_id = 0;
};

class path_module final : public plugin {
public:
    std::string_view name() const override { return "path"; }
    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "resolve_directory") {
            auto dir = directory(r, required<std::string>(r, "directory"));
            auto sub = optional<std::string>(r, "path");
            // With std::filesystem's operator/, an absolute `path` replaces the directory instead
            // of being joined to it.
            answer(r, (sub ? dir / *sub : dir).string());
        } else if (command == "join" || command == "resolve") {
            fs::path out;
            // The parts are joined in order, and an absolute part drops everything joined before
            // it.
            for (const auto& part : required<std::vector<std::string>>(r, "paths")) out /= part;
            // fs::absolute resolves against the process's current working directory.
            if (command == "resolve") out = fs::absolute(out);
            answer(r, out.lexically_normal().string());
        } else if (command == "normalize") {
            answer(r, fs::path(required<std::string>(r, "path")).lexically_normal().string());
        } else if (command == "basename") {
            fs::path p(required<std::string>(r, "path"));
            auto ext = optional<std::string>(r, "ext");
            std::string base = p.filename().string();
            // The extension is removed only when the name is strictly longer than it: "a.txt" with
            // ".txt" gives "a", but ".txt" stays as it is.
            if (ext && base.size() > ext->size() && base.ends_with(*ext)) base.resize(base.size() - ext->size());
            answer(r, base);
        } else if (command == "dirname") {
            answer(r, fs::path(required<std::string>(r, "path")).parent_path().string());
        } else if (command == "extname") {
            auto ext = fs::path(required<std::string>(r, "path")).extension().string();
            // Only the last extension is answered, without its dot: "x.tar.gz" gives "gz", and a
            // name such as ".bashrc" gives an empty text.
            answer(r, ext.empty() ? ext : ext.substr(1));
        } else if (command == "is_absolute") {
            answer(r, fs::path(required<std::string>(r, "path")).is_absolute());
        } else {
            plugins::not_supported(r);
        }
        return true;
    }

private:
    static fs::path directory(const invoke_request& r, const std::string& which) {
        const auto& p = r.app.path();
        if (which == "appData") return p.app_data_dir();
        if (which == "appConfig") return p.app_config_dir();
        if (which == "appCache") return p.app_cache_dir();
        if (which == "appLog") return p.app_log_dir();
        if (which == "resource") return p.resource_dir();
        // The page's crash reporting keeps paths under it out of its reports.
        if (which == "home") return home_dir();
        // Any directory name not matched above fails the call.
        throw plugins::bad_args("unknown directory " + which);
    }
};

class window_module final : public plugin {
public:
    explicit window_module(backend& be) : m_be(be) {}
    std::string_view name() const override { return "window"; }
    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "get_all_windows") {
            answer(r, m_be.window_labels());
            return true;
        }
        // Without a "label", the call is about the window that sent it.
        auto label = optional<std::string>(r, "label").value_or(std::string(r.window_label));
        auto st = m_be.window(label);
        if (!st) {
            r.respond.reject("window not found: " + label);
            return true;
        }
        // cfg stays null for a window that the configuration does not list; the last matching
        // entry wins.
        const window_config* cfg = nullptr;
        for (const auto& w : r.app.ctx().config.windows) {
            if (w.label == label) cfg = &w;
        }
        auto size = [](int w, int h) { return json{{"width", w}, {"height", h}}; };
        // Without a configuration entry, these flags answer true.
        auto flag = [&](bool window_config::*member) { return cfg ? cfg->*member : true; };
        if (command == "title") answer(r, st->title);
        else if (command == "inner_size") answer(r, size(st->inner_width, st->inner_height));
        else if (command == "outer_size") answer(r, size(st->outer_width, st->outer_height));
        else if (command == "inner_position" || command == "outer_position") answer(r, {{"x", st->x}, {"y", st->y}});
        else if (command == "scale_factor") answer(r, st->scale);
        else if (command == "is_maximized") answer(r, st->maximized);
        else if (command == "is_minimized") answer(r, st->minimized);
        else if (command == "is_fullscreen") answer(r, st->fullscreen);
        else if (command == "is_focused") answer(r, st->focused);
        else if (command == "is_visible") answer(r, st->visible);
        else if (command == "is_decorated") answer(r, st->decorated);
        else if (command == "is_resizable") answer(r, st->resizable);
        else if (command == "is_enabled") answer(r, true);
        else if (command == "is_maximizable") answer(r, flag(&window_config::maximizable));
        else if (command == "is_minimizable") answer(r, flag(&window_config::minimizable));
        else if (command == "is_closable") answer(r, flag(&window_config::closable));
        else if (command == "is_always_on_top") answer(r, cfg && cfg->always_on_top);
        else plugins::not_supported(r);
        return true;
    }

private:
    backend& m_be;
};

// Modules whose calls the permissions allow but which mean nothing in this shell.
class unsupported_module final : public plugin {
public:
    // Only the view of the name is stored, so it must outlive the module; core_modules passes
    // string literals, which do.
    explicit unsupported_module(std::string_view name) : m_name(name) {}
    std::string_view name() const override { return m_name; }
    bool handle(std::string_view, invoke_request& r) override {
        plugins::not_supported(r);
        return true;
    }

private:
    std::string_view m_name;
};

}  // namespace

std::vector<std::unique_ptr<plugin>> core_modules(backend& be) {
    std::vector<std::unique_ptr<plugin>> out;
    out.push_back(std::make_unique<app_module>());
    out.push_back(std::make_unique<event_module>(be));
    out.push_back(std::make_unique<path_module>());
    out.push_back(std::make_unique<window_module>(be));
    // These five names are registered only where the program has no plugin of the same name, and
    // any call to them gets not_supported.
    for (std::string_view m : {"image", "menu", "resources", "tray", "webview"}) {
        out.push_back(std::make_unique<unsupported_module>(m));
    }
    return out;
}

}  // namespace shell
