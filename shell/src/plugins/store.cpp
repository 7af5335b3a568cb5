// Key-value stores kept as JSON files in the application-data directory.
#include <cstdint>
#include <cstring>
#include <map>

#include "plugins/args.hpp"
#include "plugins/files.hpp"
#include "shell/app.hpp"
#include "shell/json_guard.hpp"
#include "shell/permissions.hpp"
#include "shell/plugins.hpp"

namespace shell::plugins {

namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

constexpr const char* recovered_event = "store://recovered";

// Checked again before each read and write of a loaded store: a link may be planted later.
fs::path inside_data_dir(const app_handle& app, const fs::path& file) {
    auto real = canonical_inside(file, app.path().app_data_dir());
    if (!real) throw bad_args(real.err());
    return real.value();
}

struct store_file {
    fs::path file;
    ojson data = ojson::object();
};

// Store files are names below the data directory: nothing absolute, no way up, no NUL (the
// system would end the name there: another file), and judged on their canonical form, so that
// a symbolic link planted in the directory leads nowhere outside it.
fs::path store_path(const invoke_request& r, const std::string& name) {
    if (const auto& refused = r.app.path().app_data_error(); !refused.empty()) throw bad_args(refused);
    if (name.find('\0') != std::string::npos) throw bad_args("invalid store path: the name holds a NUL byte");
    fs::path rel(name);
    bool ok = !name.empty() && rel.is_relative() && rel.has_filename();
    for (const auto& part : rel) ok = ok && part != ".." && part != ".";
    if (!ok) throw bad_args("invalid store path: " + name);
    return inside_data_dir(r.app, r.app.path().app_data_dir() / rel);
}

// Settings and shortcuts take a few kilobytes. A file far larger is not one the program wrote: read
// whole, parsed and written again at every save, it would slow every start and every change.
constexpr std::uintmax_t max_store_bytes = 1u << 20;

result<ojson> read_store(const fs::path& file) {
    std::error_code ec;
    if (auto size = fs::file_size(file, ec); !ec && size > max_store_bytes) {
        return error{"store file " + file.string() + " holds " + std::to_string(size) + " bytes, more than the " +
                     std::to_string(max_store_bytes) + " a store file may have"};
    }
    auto text = read_whole(file);
    if (!text) return error{text.err()};
    // Checked before the parse: what is read here is dumped again by every save.
    if (json_text_deeper_than(text.value())) {
        return error{"store file " + file.string() + " nests deeper than " + std::to_string(max_json_depth) + " levels"};
    }
    auto data = ojson::parse(text.value(), nullptr, false);
    if (data.is_discarded() || !data.is_object()) return error{"store file " + file.string() + " is not a JSON object"};
    return data;
}

class store_plugin final : public plugin {
public:
    std::string_view name() const override { return "store"; }

    // Writes killed half-way left their temporary files beside the store files.
    void setup(app_handle& app) override {
        if (!app.path().app_data_dir().empty()) (void)remove_stale_temporaries(app.path().app_data_dir());
    }

    bool handle(std::string_view command, invoke_request& r) override {
        if (command == "load") return load(r);
        if (command == "get_store") {
            auto it = m_by_path.find(store_path(r, required<std::string>(r, "path")));
            answer(r, it == m_by_path.end() ? nlohmann::json() : nlohmann::json(it->second));
            return true;
        }
        auto rid = required<std::uint64_t>(r, "rid");
        auto found = m_stores.find(rid);
        if (found == m_stores.end()) {
            r.respond.reject("no store with id " + std::to_string(rid));
            return true;
        }
        auto& st = found->second;
        if (command == "get") {
            auto key = required<std::string>(r, "key");
            auto it = st.data.find(key);
            r.respond.resolve(it == st.data.end() ? "[null,false]" : "[" + it->dump() + ",true]");
        } else if (command == "set") {
            const auto& a = args_of(r);
            st.data[required<std::string>(r, "key")] = ojson(a.contains("value") ? a["value"] : nlohmann::json());
            answer(r, nullptr);
        } else if (command == "has") {
            answer(r, st.data.contains(required<std::string>(r, "key")));
        } else if (command == "delete") {
            answer(r, st.data.erase(required<std::string>(r, "key")) > 0);
        } else if (command == "keys" || command == "values" || command == "entries") {
            ojson out = ojson::array();
            for (const auto& [k, v] : st.data.items()) {
                if (command == "keys") out.push_back(k);
                else if (command == "values") out.push_back(v);
                else out.push_back(ojson::array({k, v}));
            }
            r.respond.resolve(out.dump());
        } else if (command == "length") {
            answer(r, st.data.size());
        } else if (command == "clear" || command == "reset") {
            st.data = ojson::object();
            answer(r, nullptr);
        } else if (command == "reload") {
            auto data = read_store(inside_data_dir(r.app, st.file));
            if (!data) r.respond.reject(data.err());
            else {
                st.data = std::move(data).value();
                answer(r, nullptr);
            }
        } else if (command == "save") {
            if (auto w = write_atomically(inside_data_dir(r.app, st.file), st.data.dump(2)); !w) r.respond.reject(w.err());
            else answer(r, nullptr);
        } else {
            not_supported(r);
        }
        return true;
    }

private:
    bool load(invoke_request& r) {
        auto name = required<std::string>(r, "path");
        fs::path file = store_path(r, name);
        if (auto it = m_by_path.find(file); it != m_by_path.end()) {
            answer(r, it->second);
            return true;
        }
        store_file st{file};
        std::error_code ec;
        // A dangling link counts as missing: it is replaced, never followed.
        if (!fs::exists(file, ec) && !ec) {
            if (auto w = write_atomically(file, "{}"); !w) {
                r.respond.reject(w.err());
                return true;
            }
        } else if (auto data = read_store(file)) {
            st.data = std::move(data).value();
        } else if (!recover(r, name, file, data.err())) {
            return true;
        }
        auto rid = ++m_next;
        m_stores.emplace(rid, std::move(st));
        m_by_path.emplace(file, rid);
        answer(r, rid);
        return true;
    }

    // A file that cannot be read as an object would fail every later save, and every change of
    // the user's would be lost at each restart: it is kept beside under a new name, the store
    // starts empty (the page's defaults), and the page is told where the old file lies.
    static bool recover(invoke_request& r, const std::string& name, const fs::path& file, const std::string& reason) {
        const auto kept = keep_aside(file);
        if (!kept) {
            r.respond.reject(reason + "; cannot move " + kept.failed.string() + " aside: " + std::strerror(kept.err) +
                             ". Move the file away by hand, then start Quendal again");
            return false;
        }
        if (auto w = write_atomically(file, "{}"); !w) {
            r.respond.reject(w.err());
            return false;
        }
        nlohmann::json note{{"path", name},
                            {"file", file.string()},
                            {"keptAs", kept.kept.string()},
                            {"reason", reason}};
        r.app.emit(recovered_event, note.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return true;
    }

    std::map<std::uint64_t, store_file> m_stores;
    std::map<fs::path, std::uint64_t> m_by_path;
    std::uint64_t m_next = 0;
};

}  // namespace

std::unique_ptr<plugin> store() { return std::make_unique<store_plugin>(); }

}  // namespace shell::plugins
