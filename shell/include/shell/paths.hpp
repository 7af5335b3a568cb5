#pragma once
// The application's own directories.
#include <filesystem>
#include <string>

#include "shell/result.hpp"

namespace shell {

/// The user's home folder ($HOME, else the password database's entry); empty when neither names one.
std::filesystem::path home_dir();

/// The resource directory of `program`: its own directory when a `resources` folder lies
/// beside it (a build tree), else `<prefix>/share/<program name>` for `<prefix>/bin/<name>`
/// when that holds `resources` (an installed program), else its own directory.
std::filesystem::path resource_dir_for(const std::filesystem::path& program);

class path_resolver {
public:
    path_resolver(std::filesystem::path app_data, std::filesystem::path app_config,
                  std::filesystem::path app_cache, std::filesystem::path app_log,
                  std::filesystem::path resource)
        : m_app_data(std::move(app_data)), m_app_config(std::move(app_config)),
          m_app_cache(std::move(app_cache)), m_app_log(std::move(app_log)),
          m_resource(std::move(resource)) {}

    /// Directories for `identifier` under the XDG base directories (relative values ignored),
    /// below HOME or, when HOME is unset, the home the account database names; the resource
    /// directory is the one `resource_dir_for` finds for the running program.
    static path_resolver for_identifier(const std::string& identifier);

    /// Takes the application-data directory away: nothing may read or write there. `why`
    /// names the folder and what the user can do.
    void refuse_app_data(std::string why);
    /// Why there is no application-data directory; empty while there is one.
    [[nodiscard]] const std::string& app_data_error() const { return m_app_data_error; }

    [[nodiscard]] const std::filesystem::path& app_data_dir() const { return m_app_data; }
    [[nodiscard]] const std::filesystem::path& app_config_dir() const { return m_app_config; }
    [[nodiscard]] const std::filesystem::path& app_cache_dir() const { return m_app_cache; }
    [[nodiscard]] const std::filesystem::path& app_log_dir() const { return m_app_log; }
    [[nodiscard]] const std::filesystem::path& resource_dir() const { return m_resource; }

    /// `relative` inside the resource directory.
    [[nodiscard]] std::filesystem::path resolve_resource(const std::filesystem::path& relative) const {
        return m_resource / relative;
    }

private:
    std::filesystem::path m_app_data, m_app_config, m_app_cache, m_app_log, m_resource;
    std::string m_app_data_error;
};

/// The application-data directory for `identifier` as it is without XDG_DATA_HOME, below the
/// home (HOME, or the account's); empty without a home.
std::filesystem::path default_app_data_dir(const std::string& identifier);

/// Makes the application-data directory `dir` ready: creates what is missing for the owner
/// alone (0700); refuses a folder of another user, one the user cannot write in, or a file in
/// its place, with a text that names the folder and what the user can do.
result<void> prepare_app_data_dir(const std::filesystem::path& dir);

}  // namespace shell
