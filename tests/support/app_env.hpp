#pragma once
// A temporary application: data and resource directories, and a scripted run of the real program.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/headless.hpp"

namespace fixture {

class temp_dir {
public:
    temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir();
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct run_result {
    int code = -1;
    std::vector<shell::headless_backend::emitted> events;
    std::vector<int> exits;
    std::string out;  // standard output of the whole run
};

class app_env {
public:
    /// Both directories lie in `folder` inside a fresh temporary directory.
    explicit app_env(const std::string& folder = "app");

    [[nodiscard]] const std::filesystem::path& app_data() const { return m_app_data; }
    [[nodiscard]] const std::filesystem::path& resource_dir() const { return m_resource; }
    /// resources/default.sqlite in the resource directory (its folder exists).
    [[nodiscard]] std::filesystem::path shipped_db() const { return m_resource / "resources" / "default.sqlite"; }
    [[nodiscard]] std::filesystem::path user_db() const { return m_app_data / "quendal.sqlite"; }

    /// Runs the program on a headless backend; `script` runs inside the loop after set-up.
    /// Standard output is captured meanwhile.
    run_result run(const std::function<void(shell::headless_backend&)>& script = {});

private:
    temp_dir m_dir;
    std::filesystem::path m_app_data, m_resource;
};

/// Answer text of a call: the JSON result, or "!" and the rejection's JSON.
[[nodiscard]] std::string answer(shell::headless_backend& h, const std::string& name, const std::string& args);

}  // namespace fixture
