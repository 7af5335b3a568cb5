/*
 * Builds the shell's context for the program from fixed settings and build-time macros: the
 * configuration with its one main window and updater settings, the package details, and the
 * generated assets, icon, command permissions and file scope. The #error checks stop the build
 * when the update endpoint, the public key or any version macro is missing.
 */
#include "context/context.hpp"

#include "context/assets.hpp"
#include "context/permissions.hpp"

#ifndef QUENDAL_UPDATE_ENDPOINT
#error "QUENDAL_UPDATE_ENDPOINT must be set by the build"
#endif
#ifndef QUENDAL_UPDATE_PUBKEY
#error "QUENDAL_UPDATE_PUBKEY must be set by the build"
#endif
// The project's version, from the build (its one source is the top-level CMakeLists.txt).
#if !defined(QUENDAL_VERSION) || !defined(QUENDAL_VERSION_MAJOR) || !defined(QUENDAL_VERSION_MINOR) || \
    !defined(QUENDAL_VERSION_PATCH)
#error "QUENDAL_VERSION and its parts must be set by the build"
#endif

namespace context {

shell::context build_application_context() {
    shell::context ctx;
    auto& cfg = ctx.config;
    cfg.product_name = "quendal";
    cfg.main_binary_name = "quendal";
    cfg.version = QUENDAL_VERSION;
    cfg.identifier = "de.tarnwald.kelvo.quendal";
    cfg.frontend_dist = "../dist/";
    cfg.dev_url = "http://localhost:3000/";
    cfg.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};

    shell::window_config main;
    main.label = "main";
    // The main window opens on the splash screen route first.
    main.url = "/splashscreen";
    main.title = "Quendalia Quendal";
    main.width = 1280;
    main.height = 720;
    main.additional_browser_args = "--disable-features=OmniboxUIExperiment,OmniboxSearchProvider";
    main.incognito = true;
    main.use_https_scheme = true;
    cfg.windows.push_back(std::move(main));

    cfg.plugins = nlohmann::json::object();
    cfg.plugins["updater"] = {
        {"endpoints", nlohmann::json::array({QUENDAL_UPDATE_ENDPOINT})},
        {"pubkey", QUENDAL_UPDATE_PUBKEY},
        {"windows", {{"installMode", "basicUi"}}},
    };

    ctx.package.name = "quendal";
    // The numeric version parts come from separate macros, while version_text and cfg.version both
    // take the full QUENDAL_VERSION string.
    ctx.package.version = {QUENDAL_VERSION_MAJOR, QUENDAL_VERSION_MINOR, QUENDAL_VERSION_PATCH, "", ""};
    ctx.package.version_text = QUENDAL_VERSION;
    ctx.package.description = "Quendalia";
    ctx.package.authors = "Quendalia";

    // The context stores the address of the generated table, not a copy, so that table must live
    // as long as the context.
    ctx.assets = &generated_assets();
    ctx.default_window_icon = generated_window_icon();
    ctx.acl = permission_authority();
    ctx.file_scope = file_scope();
    return ctx;
}

}  // namespace context
