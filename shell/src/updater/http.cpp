/*
 * Performs one HTTPS request with libcurl and returns either the answer or a worded error with a
 * failure kind. perform configures an easy handle, points both libcurl callbacks at one transfer
 * record, and hands the handle to run. run drives it through a multi handle, so the closing flag
 * is checked at least every 100 ms. on_header and on_data share that record: the first notes the
 * announced length and refuses one above max_bytes, and the second appends the body, reports
 * progress only for 2xx answers and stops before max_bytes would be passed. After the transfer,
 * perform checks too_large before the curl code, so a size refusal is reported as such rather than
 * as the write error it causes.
 */
#include "updater/http.hpp"

#include "shell/updater.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace shell::http {

namespace {

// Runs the transfer in steps of at most 100 ms, so that it ends soon after `closing` is set
// (libcurl's own progress callback comes only about once a second while a host stalls).
CURLcode run(CURL* curl, const std::atomic<bool>* closing) {
    // The multi handle is cleaned up on every return, while the easy handle stays owned by perform
    // and is only attached for the length of this call.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    int running = 1;
    while (running > 0) {
        // Checked before every step, so a flag that is already set ends the transfer before any
        // further network work and is reported as an aborted transfer.
        if (closing != nullptr && closing->load()) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        // Waits up to 100 ms for socket activity, and is skipped once nothing runs, so the loop
        // ends without a last idle wait.
        if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int left = 0;
    // A DONE message carries the easy handle's own result, which then replaces rc.
    while (CURLMsg* m = curl_multi_info_read(multi.get(), &left)) {
        if (m->msg == CURLMSG_DONE) rc = m->data.result;
    }
    // Detaching the easy handle lets perform still query it for the effective URL and status, and
    // lets perform clean it up itself.
    curl_multi_remove_handle(multi.get(), curl);
    return rc;
}

// State shared by on_header and on_data through the HEADERDATA and WRITEDATA pointers; it lives on
// perform's stack for the whole transfer.
struct transfer {
    const request* req;
    response* res;
    CURL* curl;
    bool started = false;
    bool report = true;  // progress only for a successful answer, not for an error page
    // Set by either callback when it stops the transfer for size, so perform can tell that refusal
    // apart from other write errors.
    bool too_large = false;
    std::optional<std::uint64_t> announced;  // Content-Length of the latest answer
};

std::string too_large_text(const request& r, const std::string& url, std::optional<std::uint64_t> announced) {
    const auto limit = std::to_string(r.max_bytes);
    // Names the announced length only when it was the reason; otherwise the body itself grew past
    // the limit, e.g. a chunked answer with no Content-Length.
    if (announced && *announced > r.max_bytes) {
        return "the answer from " + url + " is too large (" + std::to_string(*announced) +
               " bytes announced, at most " + limit + " allowed)";
    }
    return "the answer from " + url + " is too large (more than " + limit + " bytes)";
}

// The address curl asked last: after a redirect, the one that failed, not the one first given.
std::string last_url(CURL* c, const request& r) {
    char* url = nullptr;
    // An empty or unavailable effective URL falls back to the address the request gave.
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url && *url) return url;
    return r.url;
}

// Refuses an announced length above the limit once the headers are in, before any byte is kept.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // Each status line starts a new header block, so a length announced by a redirect answer does
    // not count against the final answer.
    if (line.starts_with("HTTP/")) t.announced.reset();  // a new answer, e.g. after a redirect
    constexpr std::string_view key = "content-length:";
    // Case-insensitive match: each header byte is lowered and compared with the lower-case key,
    // and the line must be longer than the key so that a value can follow.
    if (line.size() > key.size() && std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        std::uint64_t v = 0;
        bool digits = false;
        for (char c : line.substr(key.size())) {
            if (c == ' ' || c == '\t') continue;
            if (c < '0' || c > '9') break;
            digits = true;
            // Saturates instead of wrapping: once v exceeds (UINT64_MAX - 9) / 10 another digit
            // could overflow, so v becomes UINT64_MAX, which is above any limit; "Content-Length:
            // 120" gives 1, then 12, then 120.
            v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits) t.announced = v;
        // Returning fewer bytes than given makes libcurl fail the transfer with a write error.
        if (digits && v > t.req->max_bytes) {
            t.too_large = true;
            return 0;  // ends the transfer
        }
    }
    return n;
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<transfer*>(user);
    std::size_t n = size * count;
    // The first body chunk decides, from the final status and length, whether progress is reported
    // for this answer at all.
    if (!t.started) {
        t.started = true;
        // Stays -1 when the length is unknown, which on_start receives as nullopt.
        curl_off_t length = -1;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        t.report = status >= 200 && status < 300;
        if (t.report && t.req->on_start) {
            t.req->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                        : std::nullopt);
        }
    }
    // Checked before appending, so the body never exceeds max_bytes: with a limit of 100 and 90
    // bytes kept, a 20-byte chunk is refused whole.
    if (t.res->body.size() + n > t.req->max_bytes) {
        t.too_large = true;
        return 0;  // ends the transfer
    }
    t.res->body.insert(t.res->body.end(), data, data + n);
    if (t.report && t.req->on_chunk) t.req->on_chunk(n);
    return n;
}

// What kind of failure a transfer that got no answer was, for the page to word.
const char* failure_kind(CURLcode rc) {
    namespace f = updater::failure;
    // Only codes with a wording of their own are mapped; any other code counts as a plain network
    // failure.
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT: return f::timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return f::unreachable;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return f::tls;
        // A redirect to a scheme other than https also ends with this code, since https is the
        // only protocol allowed.
        case CURLE_UNSUPPORTED_PROTOCOL: return f::insecure;
        default: return f::network;
    }
}

}  // namespace

result<response> perform(const request& r) {
    // A flag that is already set refuses the request before libcurl is even initialised.
    if (r.closing && r.closing->load()) return error{"the program is closing (" + r.url + ")", updater::failure::network};
    static std::once_flag once;
    // libcurl's global setup runs once per process, guarded by call_once, before the first handle
    // is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return error{"cannot start an HTTP request", updater::failure::network};
    response res;
    transfer t{&r, &res, curl.get(), false, true, false, std::nullopt};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    // curl_slist_append returns the list's head, which the smart pointer takes back after each
    // header.
    for (const auto& h : r.headers) headers.reset(curl_slist_append(headers.release(), h.c_str()));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    // Only TLS, also after a redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 15'000L);
    // Ends a transfer that moves less than 1 byte per second for 60 s, which also bounds downloads
    // whose timeout_ms is 0.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // A timeout_ms of 0 or less leaves no overall limit.
    if (r.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeout_ms);
    if (!r.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "quendal-updater");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (r.method == "POST") {
        // POSTFIELDS does not copy the data, so r.body must stay unchanged until the transfer
        // ends, which it does because r outlives this call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    CURLcode rc = run(c, r.closing.get());
    res.url = last_url(c, r);
    // Checked before rc, since a size refusal shows up in rc only as a write error.
    if (t.too_large) return error{too_large_text(r, res.url, t.announced), updater::failure::too_large};
    if (rc != CURLE_OK) return error{std::string(curl_easy_strerror(rc)) + " (" + res.url + ")", failure_kind(rc)};
    // Any HTTP status counts as an answer here, and the caller judges codes outside 2xx.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &res.status);
    return res;
}

}  // namespace shell::http
