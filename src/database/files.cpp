#include "database/files.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app_lib::database {

namespace {

class fd {
public:
    explicit fd(int v) : m_fd(v) {}
    fd(const fd&) = delete;
    fd& operator=(const fd&) = delete;
    ~fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    /// Closes now, so that a failed close (a late write error) is reported.
    int close() {
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

}  // namespace

std::string system_message(int err) { return std::strerror(err); }

std::optional<file_failure> copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return file_failure{from, errno};
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return file_failure{from, errno};
    fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) return file_failure{to, errno};

    auto left = static_cast<std::size_t>(st.st_size);
    bool use_range = true;
    while (left > 0) {
        ssize_t n = use_range ? ::copy_file_range(in.get(), nullptr, out.get(), nullptr, left, 0)
                              : ::sendfile(out.get(), in.get(), nullptr, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Older kernels and some file systems refuse copy_file_range; sendfile stays in the kernel too.
            if (use_range && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                use_range = false;
                continue;
            }
            // A read error of the source and a write error of the copy look alike here; the
            // copy is the one on the user's disk.
            return file_failure{to, errno};
        }
        if (n == 0) break;  // the source shrank meanwhile
        left -= static_cast<std::size_t>(n);
    }
    if (out.close() != 0) return file_failure{to, errno};
    return std::nullopt;
}

int create_empty_file(const std::filesystem::path& file) {
    fd f(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (f.get() < 0) return errno;
    if (f.close() != 0) return errno;
    return 0;
}

}  // namespace app_lib::database
