#pragma once
// Progress lines on standard output; seen only when the starter attaches an output.
#include <cstdio>
#include <string_view>

namespace app_lib::database {

inline void progress(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace app_lib::database
