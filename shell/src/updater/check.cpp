// The release manifest: fetching, placeholders, platform entry and version comparison.
#include <algorithm>
#include <cctype>

#include "shell/updater.hpp"
#include "updater/http.hpp"

namespace shell::updater {

namespace {

using json = nlohmann::json;

// Searching resumes past the inserted text, so a replacement that contains `what` is not replaced
// again: "{{x}}" replaced with "a{{x}}" gives "a{{x}}" after one pass.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size())) {
        s.replace(pos, what.size(), with);
    }
}

// Accepts only plain decimal digits, with no sign and no leading zero: "0" and "12" pass, while
// "", "007" and "1a" fail. The bound is tested before each digit so that v * 10 + 9 cannot wrap;
// values near the top of the range are refused.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || v > (UINT64_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

// Chosen at compile time from the target; on other architectures check looks for a linux-unknown
// entry.
std::string_view platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

std::optional<semver> parse_semver(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    semver v;
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (v.pre.empty()) return std::nullopt;
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        // Parts one and two must end at a dot and the third must hold none; this one comparison
        // refuses both mistakes.
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto n = number(text.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[i] = *n;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return v;
}

int compare(const semver& a, const semver& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal numbers, a version without a prerelease ranks above one with it, so 1.0.0 >
    // 1.0.0-rc.1; two without are equal, and the build is never compared.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? 1 : -1;
    // Dot-separated identifiers: numbers by value and below words, words by their bytes.
    auto split = [](std::string_view s) {
        std::vector<std::string_view> out;
        for (std::size_t pos = 0;;) {
            auto dot = s.find('.', pos);
            out.push_back(s.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
            if (dot == std::string_view::npos) return out;
            pos = dot + 1;
        }
    };
    auto xs = split(a.pre), ys = split(b.pre);
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        auto xn = number(xs[i]), yn = number(ys[i]);
        // number refuses leading zeros, so "01" compares as a word. "alpha.2" against "alpha.10"
        // gives -1 by value, and "1" against "alpha" gives -1 because numbers rank below words.
        int c = xn && yn ? (*xn < *yn ? -1 : *xn > *yn ? 1 : 0) : xn ? -1 : yn ? 1 : xs[i].compare(ys[i]);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // When all shared parts are equal, the shorter list ranks lower, so "alpha" < "alpha.1".
    if (xs.size() != ys.size()) return xs.size() < ys.size() ? -1 : 1;
    return 0;
}

// Takes the package version and, from the updater plugin's config, the string endpoints (other
// entries are skipped) and a string pubkey; every other field keeps its default.
settings from_context(const context& ctx) {
    settings s;
    s.current_version = ctx.package.version_text;
    if (ctx.config.plugins.is_object() && ctx.config.plugins.contains("updater")) {
        const auto& u = ctx.config.plugins["updater"];
        if (u.contains("endpoints") && u["endpoints"].is_array()) {
            for (const auto& e : u["endpoints"]) {
                if (e.is_string()) s.endpoints.push_back(e.get<std::string>());
            }
        }
        if (u.contains("pubkey") && u["pubkey"].is_string()) s.pubkey = u["pubkey"].get<std::string>();
    }
    return s;
}

bool placeholder_address(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.starts_with(scheme)) url.remove_prefix(scheme.size());
    auto host = url.substr(0, url.find_first_of("/:?#"));
    if (host.ends_with('.')) host.remove_suffix(1);
    std::string lower(host);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "invalid" || lower.ends_with(".invalid");
}

result<std::optional<release>> check(const settings& s) {
    namespace f = failure;
    if (s.endpoints.empty()) return error{"Updater does not have any endpoints set.", f::config};
    // Not even the name service is asked for a placeholder.
    if (std::all_of(s.endpoints.begin(), s.endpoints.end(), [](const std::string& e) { return placeholder_address(e); })) {
        // Only a list made entirely of placeholders is refused here; in a mixed list the loop
        // skips the placeholders.
        return error{"this build has no update address, only the placeholder " + s.endpoints.front(), f::no_service};
    }
    auto current = parse_semver(s.current_version);
    if (!current) return error{"invalid current version " + s.current_version, f::config};
    // The part of the key after its first '-', e.g. x86_64 from linux-x86_64.
    auto arch = platform_key().substr(platform_key().find('-') + 1);
    // The next endpoint is asked after a failure; the last one's cause is the answer.
    std::optional<error> failed;
    for (auto url : s.endpoints) {
        if (placeholder_address(url)) continue;
        replace_all(url, "{{current_version}}", s.current_version);
        replace_all(url, "{{target}}", "linux");
        replace_all(url, "{{arch}}", arch);
        // The https test sees the URL after the placeholders have been filled in.
        if (url.rfind("https://", 0) != 0) {  // never over plain http
            failed = error{"the update address is not https: " + url, f::insecure};
            continue;
        }
        http::request req;
        req.url = url;
        req.timeout_ms = s.timeout_ms;
        req.ca_file = s.ca_file;
        req.closing = s.closing;
        req.max_bytes = 1u << 20;
        req.headers = {"Accept: application/json"};
        auto res = http::perform(req);
        if (!res) {
            failed = res.failure();
            continue;
        }
        const auto status = res.value().status;
        // 204 means no update and ends the search; later endpoints are not asked.
        if (status == 204) return std::optional<release>{};
        if (status < 200 || status >= 300) {
            failed = error{"the update host answered with HTTP status " + std::to_string(status) + " (" +
                               res.value().url + ")",
                           f::http_status};
            continue;
        }
        auto invalid = [&](const std::string& why) {
            return error{"the answer is not a valid release JSON: " + why + " (" + res.value().url + ")",
                         f::invalid_manifest};
        };
        auto doc = json::parse(res.value().body.begin(), res.value().body.end(), nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            failed = invalid(doc.is_discarded() ? "not JSON" : "not a JSON object");
            continue;
        }
        if (!doc.contains("version") || !doc["version"].is_string()) {
            failed = invalid("no `version` text");
            continue;
        }
        if (!doc.contains("platforms") || !doc["platforms"].is_object()) {
            failed = invalid("no `platforms` object");
            continue;
        }
        auto version = parse_semver(doc["version"].get<std::string>());
        if (!version) {
            failed = invalid("`" + doc["version"].get<std::string>() + "` is not a version");
            continue;
        }
        const auto& platforms = doc["platforms"];
        auto entry = platforms.find(std::string(platform_key()));
        // A valid manifest that lacks this platform ends the search with no_platform instead of
        // trying the next endpoint.
        if (entry == platforms.end()) {
            return error{"the platform `" + std::string(platform_key()) +
                             "` was not found on the response `platforms` object",
                         f::no_platform};
        }
        if (!entry->is_object() || !entry->contains("url") || !(*entry)["url"].is_string() ||
            !entry->contains("signature") || !(*entry)["signature"].is_string()) {
            failed = invalid("the `" + std::string(platform_key()) + "` entry has no `url` and `signature` texts");
            continue;
        }
        // A release that is not newer than the running one counts as no update, again without
        // asking further endpoints; 1.0.0 counts as newer than a running 1.0.0-rc.1.
        if (compare(*version, *current) <= 0) return std::optional<release>{};
        release rel;
        rel.version = doc["version"].get<std::string>();
        // The prefix that parse_semver skipped is removed here too, so "v1.2.0" reaches the page
        // as "1.2.0"; the text cannot be empty, since it parsed.
        if (rel.version[0] == 'v' || rel.version[0] == 'V') rel.version.erase(0, 1);
        rel.notes = doc.value("notes", std::string());
        rel.pub_date = doc.contains("pub_date") && doc["pub_date"].is_string() ? doc["pub_date"].get<std::string>() : "";
        rel.url = (*entry)["url"].get<std::string>();
        rel.signature = (*entry)["signature"].get<std::string>();
        return std::optional<release>{std::move(rel)};
    }
    // Every endpoint failed or was skipped; the last recorded failure is the answer.
    return failed.value_or(error{"no update endpoint was asked", failure::config});
}

// Unlike check, this sets timeout_ms to 0 and caps the body at s.max_package_bytes. on_start notes
// that the transfer began, so Started is still sent with length 0 when it never fired. Finished
// follows only a 2xx answer.
result<std::vector<std::uint8_t>> download(const settings& s, const std::string& url, const progress& p) {
    if (url.rfind("https://", 0) != 0) {
        return error{"the update package must be fetched over https: " + url, failure::insecure};
    }
    http::request req;
    req.url = url;
    req.timeout_ms = 0;
    req.ca_file = s.ca_file;
    req.closing = s.closing;
    req.max_bytes = s.max_package_bytes;
    bool started = false;
    req.on_start = [&](std::optional<std::uint64_t> length) {
        started = true;
        if (p.started) p.started(length);
    };
    req.on_chunk = p.chunk;
    auto res = http::perform(req);
    // The transport's own failure kind is passed on; only the message gains a prefix.
    if (!res) return error{"Download request failed: " + res.err(), res.kind()};
    if (res.value().status < 200 || res.value().status >= 300) {
        return error{"Download request failed with status: " + std::to_string(res.value().status) + " (" +
                         res.value().url + ")",
                     failure::http_status};
    }
    if (!started && p.started) p.started(0);
    if (p.finished) p.finished();
    return std::move(res.value().body);
}

}  // namespace shell::updater
