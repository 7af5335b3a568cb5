/*
 * Reads the arguments in order and stops at the first one that decides the outcome: help or
 * version print to `out` and answer 0, and anything unrecognised answers 2 on `err`; an empty
 * optional means start normally.
 */
#include "lib/command_line.hpp"

#include <string_view>

namespace app_lib {

std::optional<int> command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    // Index 0 is the program name, so the scan starts at 1; with an argc of 1 the loop never runs
    // and the program starts.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs("Usage: " QUENDAL_PACKAGE_NAME " [OPTION]\n"
                       "A reader for German laws, made for keyboard and screen-reader use.\n"
                       "\n"
                       "  -h, --help     show this help and exit\n"
                       "  -V, --version  show the version and exit\n",
                       out);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::fputs(QUENDAL_PACKAGE_NAME " " QUENDAL_PACKAGE_VERSION "\n", out);
            return 0;
        }
        // WebKitWebDriver starts test builds with it; other builds ignore it.
        if (arg == "--automation") continue;
        std::fprintf(err, QUENDAL_PACKAGE_NAME ": unknown argument '%s'\nTry '" QUENDAL_PACKAGE_NAME " --help'.\n",
                     argv[i]);
        return 2;
    }
    return std::nullopt;
}

}  // namespace app_lib
