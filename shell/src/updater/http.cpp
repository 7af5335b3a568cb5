#include "updater/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace shell::http {

namespace {

struct transfer {
    const request* req;
    response* res;
    CURL* curl;
    bool started = false;
    bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<transfer*>(user);
    std::size_t n = size * count;
    if (!t.started) {
        t.started = true;
        if (t.req->on_start) {
            curl_off_t length = -1;
            curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t.req->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                        : std::nullopt);
        }
    }
    if (t.res->body.size() + n > t.req->max_bytes) {
        t.too_large = true;
        return 0;  // ends the transfer
    }
    t.res->body.insert(t.res->body.end(), data, data + n);
    if (t.req->on_chunk) t.req->on_chunk(n);
    return n;
}

}  // namespace

result<response> perform(const request& r) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return error{"cannot start an HTTP request"};
    response res;
    transfer t{&r, &res, curl.get()};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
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
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    if (r.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeout_ms);
    if (!r.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "quendal-updater");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (r.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    CURLcode rc = curl_easy_perform(c);
    if (t.too_large) return error{"the answer from " + r.url + " is too large"};
    if (rc != CURLE_OK) return error{std::string(curl_easy_strerror(rc)) + " (" + r.url + ")"};
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &res.status);
    return res;
}

}  // namespace shell::http
