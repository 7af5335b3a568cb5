/*
 * Makes the headless backend the default, with its app data and resource folders taken from the
 * paths resolved for the program's identifier.
 */
#include <memory>

#include "shell/headless.hpp"

namespace shell {

std::unique_ptr<backend> make_default_backend() {
    auto paths = path_resolver::for_identifier("de.tarnwald.kelvo.quendal");
    return std::make_unique<headless_backend>(headless_backend::options{paths.app_data_dir(), paths.resource_dir()});
}

}  // namespace shell
