#include "support/https_server.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#ifndef SHELL_TEST_SUPPORT_DIR
#error "SHELL_TEST_SUPPORT_DIR must name tests/shell/support"
#endif

namespace shell_test {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / ("quendal-" + name + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, so the modified pattern is the new folder's
    // path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

https_server::https_server(fs::path root) : m_root(std::move(root)) {
    auto keys = temp_dir("tls");
    m_cert = keys / "cert.pem";
    m_key = keys / "key.pem";
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                      m_key.string() + "' -out '" + m_cert.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        // The child's standard output becomes the pipe's write end, which is how the server
        // reports its port.
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::string script = std::string(SHELL_TEST_SUPPORT_DIR) + "/https_server.py";
        execlp("python3", "python3", script.c_str(), m_root.c_str(), m_cert.c_str(), m_key.c_str(), nullptr);
        _exit(127);
    }
    // The parent closes its write end so reading ends once the child closes its output.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    // The first integer the server writes is taken as its port; no number means start-up failed.
    if (!f || std::fscanf(f, "%d", &m_port) != 1) throw std::runtime_error("the test server did not start");
    std::fclose(f);
}

https_server::~https_server() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(m_cert.parent_path(), ec);
}

std::string https_server::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace shell_test
