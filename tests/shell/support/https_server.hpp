#pragma once
// Starts support/https_server.py with a certificate made for 127.0.0.1 on the spot.
#include <filesystem>
#include <string>

namespace shell_test {

class https_server {
public:
    /// Serves `root`; the certificate and key are written next to it.
    explicit https_server(std::filesystem::path root);
    ~https_server();
    https_server(const https_server&) = delete;
    https_server& operator=(const https_server&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const;
    [[nodiscard]] const std::filesystem::path& ca_file() const { return m_cert; }
    [[nodiscard]] const std::filesystem::path& root() const { return m_root; }
    [[nodiscard]] int port() const { return m_port; }

private:
    std::filesystem::path m_root, m_cert, m_key;
    int m_pid = -1;
    int m_port = 0;
};

/// A fresh empty directory under the system's temporary directory.
std::filesystem::path temp_dir(const std::string& name);

}  // namespace shell_test
