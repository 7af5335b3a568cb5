#include <gtest/gtest.h>

#include "shell/paths.hpp"
#include "support/https_server.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ResourceDir, FollowsTheBuildTreeOrTheInstalledLayout) {
    const auto root = shell_test::temp_dir("resource-dir");
    struct row { const char* name; std::vector<const char*> dirs; const char* program; const char* expected; };
    const std::vector<row> rows = {
        {"build tree", {"build/resources"}, "build/quendal", "build"},
        {"installed", {"usr/bin", "usr/share/quendal/resources"}, "usr/bin/quendal", "usr/share/quendal"},
        // A copy with resources beside it wins over an installed tree around it.
        {"copy inside a prefix", {"opt/bin/resources", "opt/share/quendal/resources"}, "opt/bin/quendal", "opt/bin"},
        {"installed under another name", {"home/bin", "home/share/reader/resources"}, "home/bin/reader", "home/share/reader"},
        {"share without resources", {"bare/bin", "bare/share/quendal"}, "bare/bin/quendal", "bare/bin"},
        {"not in a bin folder", {"lib/x", "lib/share/quendal/resources"}, "lib/x/quendal", "lib/x"},
    };
    for (const auto& r : rows) {
        for (const auto* d : r.dirs) fs::create_directories(root / d);
        EXPECT_EQ(shell::resource_dir_for(root / r.program), root / r.expected) << r.name;
    }
    fs::remove_all(root);
}

}  // namespace
