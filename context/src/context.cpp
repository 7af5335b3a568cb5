#include "context/context.hpp"

namespace context {

shell::context build_application_context() {
    shell::context ctx;
    auto& cfg = ctx.config;
    cfg.product_name = "quendal";
    cfg.main_binary_name = "quendal";
    cfg.version = "0.2.22";
    cfg.identifier = "de.tarnwald.kelvo.quendal";

    shell::window_config main;
    main.label = "main";
    main.url = "/splashscreen";
    main.title = "Quendalia Quendal";
    main.width = 1280;
    main.height = 720;
    main.additional_browser_args = "--disable-features=OmniboxUIExperiment,OmniboxSearchProvider";
    main.incognito = true;
    main.use_https_scheme = true;
    cfg.windows.push_back(std::move(main));

    ctx.package.name = "quendal";
    ctx.package.version = {0, 2, 22, "", ""};
    ctx.package.version_text = "0.2.22";
    ctx.package.description = "Quendalia";
    return ctx;
}

}  // namespace context
