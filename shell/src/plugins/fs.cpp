// File access for the page, within the permitted scope only.
#include "plugins/args.hpp"
#include "plugins/files.hpp"
#include "shell/app.hpp"
#include "shell/permissions.hpp"
#include "shell/plugins.hpp"
#include "shell/utf8.hpp"

namespace shell::plugins {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Serves the page's "fs" commands. Each call's path is resolved and checked against the app's file
// scope, then one command runs on it. Refusals from the scope or the file system go back as
// rejection texts, and handle returns true for every command.
class fs_plugin final : public plugin {
public:
    std::string_view name() const override { return "fs"; }

    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "write" || command == "read_text_file_lines_next") {
            not_supported(r);
            return true;
        }
        // write_file, mkdir and an open with a writing flag need write access from the scope;
        // every other command needs read access.
        auto path = scoped_path(r, writes(command, r) ? fs_access::write : fs_access::read);
        if (!path) {
            r.respond.reject(path.err());
            return true;
        }
        const fs::path& p = path.value();
        std::error_code ec;
        if (command == "open") {
            not_supported(r);  // within the scope, but this shell hands out no file handles
        } else if (command == "exists") {
            // With an error code, a status that cannot be read answers false and ec is not looked
            // at, so such a path reads as absent.
            answer(r, fs::exists(p, ec));
        } else if (command == "mkdir") {
            bool recursive = option_flag(r, "options", "recursive");
            // Whether anything was made is dropped: an existing directory leaves ec clear and is
            // answered as success.
            bool made = recursive ? fs::create_directories(p, ec) : fs::create_directory(p, ec);
            (void)made;
            if (ec) r.respond.reject("cannot create " + p.string() + ": " + ec.message());
            else answer(r, nullptr);
        } else if (command == "read_dir") {
            json out = json::array();
            // If the directory cannot be opened, ec is set and the loop is skipped, so the
            // rejection below reports it. isDirectory and isFile follow links while isSymlink does
            // not, so a link to a folder shows both.
            for (const auto& e : fs::directory_iterator(p, ec)) {
                out.push_back({{"name", e.path().filename().string()},
                               {"isDirectory", e.is_directory(ec)},
                               {"isFile", e.is_regular_file(ec)},
                               {"isSymlink", e.is_symlink(ec)}});
            }
            // A name that is not UTF-8 is listed with U+FFFD rather than failing the whole listing.
            if (ec) r.respond.reject("cannot read " + p.string() + ": " + ec.message());
            else r.respond.resolve(out.dump(-1, ' ', false, json::error_handler_t::replace));
        } else if (command == "read_file" || command == "read_text_file" || command == "read_text_file_lines") {
            // read_whole accepts only a regular file, so a directory or FIFO is rejected before
            // any text test.
            auto text = read_whole(p);
            if (!text) {
                r.respond.reject(text.err());
            } else if (command != "read_file" && !valid_utf8(text.value())) {
                // Only the two text commands reach this test; read_file takes any bytes and sends
                // them as a JSON binary value rather than a string.
                r.respond.reject("cannot read " + p.string() + " as text: it is not valid UTF-8");
            } else if (command == "read_file") {
                answer(r, json::binary_t::container_type(text.value().begin(), text.value().end()));
            } else if (command == "read_text_file") {
                answer(r, text.value());
            } else {
                json lines = json::array();
                std::string_view rest = text.value();
                // Splits on '\n' and drops one '\r' before it; a final newline adds no empty line.
                // "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"], and an empty file gives
                // [].
                while (!rest.empty()) {
                    auto nl = rest.find('\n');
                    auto line = rest.substr(0, nl);
                    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                    lines.push_back(std::string(line));
                    if (nl == std::string_view::npos) break;
                    rest.remove_prefix(nl + 1);
                }
                answer(r, lines);
            }
        } else if (command == "write_file") {
            const auto& a = args_of(r);
            std::string bytes;
            if (a.contains("data") && a["data"].is_string()) {
                bytes = a["data"].get<std::string>();
            } else {
                auto data = required<std::vector<std::uint8_t>>(r, "data");
                bytes.assign(data.begin(), data.end());
            }
            // write_atomically creates missing parent folders and gives the file its default mode
            // 0600, whatever mode it had before.
            if (auto w = write_atomically(p, bytes); !w) r.respond.reject(w.err());
            else answer(r, nullptr);
        } else {
            not_supported(r);
        }
        return true;
    }

private:
    // Commands that change what lies at the path, and `open` asked for anything but reading.
    static bool writes(std::string_view command, const invoke_request& r) {
        if (command == "write_file" || command == "mkdir") return true;
        if (command != "open") return false;
        for (const char* flag : {"write", "append", "truncate", "create", "createNew"}) {
            if (option_flag(r, "options", flag)) return true;
        }
        return false;
    }

    // The call's path, made absolute against `baseDir` when given, checked against the scope.
    static result<fs::path> scoped_path(const invoke_request& r, fs_access access) {
        fs::path p(required<std::string>(r, "path"));
        // baseDir applies only to a relative path; with no baseDir, or an unknown one, the path
        // reaches the scope unchanged and still relative.
        if (auto base = optional<std::string>(r, "baseDir"); base && p.is_relative()) {
            const auto& d = r.app.path();
            if (*base == "appData") p = d.app_data_dir() / p;
            else if (*base == "appConfig") p = d.app_config_dir() / p;
            else if (*base == "appCache") p = d.app_cache_dir() / p;
            else if (*base == "appLog") p = d.app_log_dir() / p;
            else if (*base == "resource") p = d.resource_dir() / p;
        }
        const auto& scope = r.app.ctx().file_scope;
        // Without a configured scope every path is refused, for reading and writing alike.
        if (!scope) return error{"forbidden path: " + p.string()};
        return scope->check(p, r.app.path(), access);
    }
};

}  // namespace

std::unique_ptr<plugin> fs() { return std::make_unique<fs_plugin>(); }

}  // namespace shell::plugins
