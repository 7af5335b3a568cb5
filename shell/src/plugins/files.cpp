#include "plugins/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace shell::plugins {

namespace fs = std::filesystem;

result<std::string> read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return error{"cannot open " + file.string() + ": " + std::strerror(errno)};
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return error{"cannot read " + file.string()};
    return text;
}

result<void> write_atomically(const fs::path& file, std::string_view bytes, unsigned mode) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return error{"cannot create " + file.parent_path().string() + ": " + ec.message()};
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return error{"cannot write " + tmp.string() + ": " + std::strerror(errno)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return error{"cannot write " + tmp.string() + ": " + why};
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return error{"cannot write " + tmp.string() + ": " + why};
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return error{"cannot replace " + file.string() + ": " + why};
    }
    return {};
}

}  // namespace shell::plugins
