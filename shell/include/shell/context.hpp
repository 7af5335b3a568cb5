/*
 * Build-time constants the shell starts from, gathered in plain structs with no behaviour. Each
 * window_config describes one window, and app_config holds the list of windows with the product's
 * names and per-plugin settings. context bundles the configuration, package info and icon with
 * pointers to the asset table, permission authority and file scope. The asset table is borrowed,
 * while the authority and scope are shared and read-only.
 */
#pragma once
// The build-time application context the shell starts with. Plain constant data.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Only pointers to these types are held here, so declarations are enough.
class asset_table;
class fs_scope;
class permission_authority;

struct window_config {
    std::string label;
    std::string url;
    std::string title;
    double width = 800;
    double height = 600;
    std::string additional_browser_args;  // a WebView2 switch; WebKitGTK has none
    bool incognito = false;
    bool use_https_scheme = false;
    bool create = true;
    bool visible = true;
    bool focus = true;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool decorations = true;
    bool transparent = false;
    bool shadow = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool zoom_hotkeys_enabled = false;
    bool drag_drop_enabled = true;
};

struct app_config {
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
    // builder::build fails when this list is empty.
    std::vector<window_config> windows;
    std::string frontend_dist;
    std::string dev_url;
    std::vector<std::string> bundle_icons;
    std::optional<std::string> csp;   // none set
    nlohmann::json plugins;           // per-plugin settings, e.g. {"updater": {...}}
};

struct semver {
    // Set by updater::parse_semver and ordered by updater::compare.
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
};

struct package_info {
    std::string name;
    semver version;
    std::string version_text;
    std::string description;
    std::string authors;
};

struct icon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct context {
    app_config config;
    package_info package;
    const asset_table* assets = nullptr;  // generated, static storage
    icon default_window_icon;
    // Shared, so other holders may keep the authority alive beyond this context.
    std::shared_ptr<const permission_authority> acl;
    std::shared_ptr<const fs_scope> file_scope;  // what the fs plugin may reach
};

}  // namespace shell
