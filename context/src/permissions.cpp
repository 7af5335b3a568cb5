/*
 * Turns the fixed list of module and command pairs into full "plugin:<module>|<command>" names,
 * gives them to a table authority that grants each one to window "main", and gives the file-system
 * scope as a list of path patterns. The names are built once and kept for the program's whole life
 * because the authority's table holds views of them. Each call of permission_authority makes a new
 * authority over those same shared names.
 */
#include "context/permissions.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace context {

namespace {

// The resolved capability: every entry for window "main", local pages only.
constexpr std::pair<std::string_view, std::string_view> granted[] = {
    {"app", "identifier"}, {"app", "name"}, {"app", "version"}, {"app", "shell_version"},
    {"event", "emit"}, {"event", "emit_to"}, {"event", "listen"}, {"event", "unlisten"},
    {"fs", "exists"}, {"fs", "mkdir"}, {"fs", "open"}, {"fs", "read_dir"}, {"fs", "read_file"},
    {"fs", "read_text_file"}, {"fs", "read_text_file_lines"}, {"fs", "read_text_file_lines_next"},
    {"fs", "write"}, {"fs", "write_file"},
    {"image", "from_bytes"}, {"image", "from_path"}, {"image", "new"}, {"image", "rgba"}, {"image", "size"},
    {"menu", "append"}, {"menu", "create_default"}, {"menu", "get"}, {"menu", "insert"}, {"menu", "is_checked"},
    {"menu", "is_enabled"}, {"menu", "items"}, {"menu", "new"}, {"menu", "popup"}, {"menu", "prepend"},
    {"menu", "remove"}, {"menu", "remove_at"}, {"menu", "set_accelerator"}, {"menu", "set_as_app_menu"},
    {"menu", "set_as_help_menu_for_nsapp"}, {"menu", "set_as_window_menu"},
    {"menu", "set_as_windows_menu_for_nsapp"}, {"menu", "set_checked"}, {"menu", "set_enabled"},
    {"menu", "set_icon"}, {"menu", "set_text"}, {"menu", "text"},
    {"path", "basename"}, {"path", "dirname"}, {"path", "extname"}, {"path", "is_absolute"}, {"path", "join"},
    {"path", "normalize"}, {"path", "resolve"}, {"path", "resolve_directory"},
    {"process", "exit"}, {"process", "restart"},
    {"resources", "close"},
    {"shell", "open"},
    {"store", "clear"}, {"store", "delete"}, {"store", "entries"}, {"store", "get"}, {"store", "get_store"},
    {"store", "has"}, {"store", "keys"}, {"store", "length"}, {"store", "load"}, {"store", "reload"},
    {"store", "reset"}, {"store", "save"}, {"store", "set"}, {"store", "values"},
    {"tray", "get_by_id"}, {"tray", "new"}, {"tray", "remove_by_id"}, {"tray", "set_icon"},
    {"tray", "set_icon_as_template"}, {"tray", "set_menu"}, {"tray", "set_show_menu_on_left_click"},
    {"tray", "set_temp_dir_path"}, {"tray", "set_title"}, {"tray", "set_tooltip"}, {"tray", "set_visible"},
    {"updater", "check"}, {"updater", "download"}, {"updater", "download_and_install"}, {"updater", "install"},
    {"webview", "get_all_webviews"}, {"webview", "internal_toggle_devtools"}, {"webview", "webview_position"},
    {"webview", "webview_size"},
    {"window", "available_monitors"}, {"window", "current_monitor"}, {"window", "cursor_position"},
    {"window", "get_all_windows"}, {"window", "inner_position"}, {"window", "inner_size"},
    {"window", "internal_toggle_maximize"}, {"window", "is_always_on_top"}, {"window", "is_closable"},
    {"window", "is_decorated"}, {"window", "is_enabled"}, {"window", "is_focused"}, {"window", "is_fullscreen"},
    {"window", "is_maximizable"}, {"window", "is_maximized"}, {"window", "is_minimizable"},
    {"window", "is_minimized"}, {"window", "is_resizable"}, {"window", "is_visible"},
    {"window", "monitor_from_point"}, {"window", "outer_position"}, {"window", "outer_size"},
    {"window", "primary_monitor"}, {"window", "scale_factor"}, {"window", "theme"}, {"window", "title"},
};

// Full command names live as long as the program: the table holds views of them.
const std::vector<std::string>& full_names() {
    // A function-local static is initialised once, on the first call, even when several threads
    // call at once, so every authority shares one set of strings.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [module, command] : granted) {
            // For example, {"store", "get"} becomes "plugin:store|get", the full form that
            // allows() receives.
            out.push_back("plugin:" + std::string(module) + "|" + std::string(command));
        }
        return out;
    }();
    return names;
}

}  // namespace

std::shared_ptr<const shell::permission_authority> permission_authority() {
    std::vector<shell::allowed_command> table;
    // Every entry names only window "main" and sets its third field to true; the names keep the
    // order of the granted list.
    for (const auto& name : full_names()) table.push_back({name, {"main"}, true});
    // The table is moved into the authority, and the result is shared as const so holders cannot
    // change the grants.
    return std::make_shared<shell::command_table_authority>(std::move(table));
}

std::shared_ptr<const shell::fs_scope> file_scope() {
    return std::make_shared<shell::fs_scope>(std::vector<std::string>{
        "$APPCONFIG", "$APPCONFIG/*", "$APPDATA/*", "$APPLOG/*", "$APPCACHE/*", "$RESOURCE/*"});
}

}  // namespace context
