// Native crash reports: a signal handler writes the report into memory prepared beforehand,
// the transport thread sends it, the crashing thread waits a bounded time and dies as before.
#include "shell/crash.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "updater/http.hpp"

namespace shell::crash {

namespace {

constexpr int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "SIGNAL";
    }
}

}  // namespace

class guard::impl {
public:
    impl(endpoint ep, std::string release, std::string ca_file);
    ~impl();
    void on_signal(int sig);

private:
    void transport();

    endpoint m_endpoint;
    std::string m_ca_file;
    // The report's text before its timestamp and between the timestamp and the signal's name,
    // written before any crash: the handler only copies and counts.
    std::string m_head, m_middle;
    int m_pipe[2] = {-1, -1};
    char m_report[2048] = {};
    std::atomic<std::size_t> m_report_size{0};
    std::atomic<bool> m_sent{false};
    std::atomic<bool> m_in_crash{false};
    struct sigaction m_old[std::size(signals)] = {};
    std::vector<char> m_alt_stack;
    stack_t m_old_alt_stack{};
    bool m_alt_stack_set = false;
    std::thread m_thread;
};

namespace {

std::atomic<guard::impl*> g_bound{nullptr};

void handler(int sig, siginfo_t*, void*) {
    if (auto* p = g_bound.load()) p->on_signal(sig);
    // Not bound (any more): die the default way.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

guard::impl::impl(endpoint ep, std::string release, std::string ca_file)
    : m_endpoint(std::move(ep)), m_ca_file(std::move(ca_file)) {
    char event_id[33] = {};
    std::random_device rd;
    for (int i = 0; i < 32; i += 8) std::snprintf(event_id + i, 9, "%08x", rd());
    m_head = std::string("{\"event_id\":\"") + event_id + "\",\"timestamp\":";
    m_middle = ",\"platform\":\"native\",\"level\":\"fatal\",\"release\":" +
               nlohmann::json(release).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
               ",\"exception\":{\"values\":[{\"type\":\"";
    if (pipe(m_pipe) != 0) return;
    m_thread = std::thread([this] { transport(); });
    // Room to run on when the crash is a stack overflow.
    m_alt_stack.resize(64 * 1024);
    stack_t ss{};
    ss.ss_sp = m_alt_stack.data();
    ss.ss_size = m_alt_stack.size();
    m_alt_stack_set = sigaltstack(&ss, &m_old_alt_stack) == 0;
    struct sigaction sa {};
    sa.sa_sigaction = &handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    g_bound.store(this);
    for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &sa, &m_old[i]);
}

guard::impl::~impl() {
    // Unbind first: from here on a crash is not reported.
    g_bound.store(nullptr);
    for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &m_old[i], nullptr);
    if (m_thread.joinable()) {
        char quit = 'q';
        (void)!write(m_pipe[1], &quit, 1);
        auto done = std::async(std::launch::async, [t = std::move(m_thread)]() mutable { t.join(); });
        // A report still on its way gets a bounded time to leave.
        if (done.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            std::fprintf(stderr, "crash reporter: giving up on a pending report\n");
            std::thread([d = std::move(done)]() mutable { d.wait(); }).detach();
        }
    }
    if (m_pipe[0] >= 0) close(m_pipe[0]);
    if (m_pipe[1] >= 0) close(m_pipe[1]);
    // The stack is freed with this object: the thread gets back the one it had (or none).
    if (m_alt_stack_set) {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_alt_stack.data()) {
            if (m_old_alt_stack.ss_flags & SS_DISABLE) {
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                sigaltstack(&off, nullptr);
            } else {
                sigaltstack(&m_old_alt_stack, nullptr);
            }
        }
    }
}

namespace {

// Async-signal-safe pieces of the report: copies and decimal digits, bounded by the buffer.
struct report_writer {
    char* out;
    std::size_t size, used = 0;
    void put(const char* text, std::size_t n) {
        for (std::size_t i = 0; i < n && used + 1 < size; ++i) out[used++] = text[i];
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(long long v) {
        char digits[24];
        std::size_t n = 0;
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0) put("-", 1);
        while (n > 0) put(&digits[--n], 1);
    }
};

}  // namespace

// Runs inside the signal handler: only async-signal-safe calls (time, write, nanosleep) and
// memory set aside before.
void guard::impl::on_signal(int sig) {
    if (m_in_crash.exchange(true)) return;
    report_writer w{m_report, sizeof m_report};
    w.put(m_head.data(), m_head.size());
    w.put(static_cast<long long>(time(nullptr)));
    w.put(m_middle.data(), m_middle.size());
    w.put(signal_name(sig));
    w.put("\",\"value\":\"Fatal signal ");
    w.put(static_cast<long long>(sig));
    w.put("\",\"mechanism\":{\"type\":\"signalhandler\",\"handled\":false}}]}}");
    m_report_size.store(w.used);
    char crash = 'c';
    (void)!write(m_pipe[1], &crash, 1);
    for (int i = 0; i < 500 && !m_sent.load(); ++i) {
        timespec ts{0, 10'000'000};
        nanosleep(&ts, nullptr);
    }
}

void guard::impl::transport() {
    for (;;) {
        char c = 0;
        ssize_t n = read(m_pipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == 'q') return;
        http::request req;
        req.url = m_endpoint.url;
        req.method = "POST";
        req.body.assign(m_report, m_report_size.load());
        req.headers = {"Content-Type: application/json", m_endpoint.auth_header};
        req.timeout_ms = 4'000;
        req.ca_file = m_ca_file;
        (void)http::perform(req);
        m_sent.store(true);
    }
}

std::optional<endpoint> parse_dsn(const std::string& dsn) {
    constexpr std::string_view https = "https://";
    if (dsn.rfind(https, 0) != 0) return std::nullopt;
    auto at = dsn.find('@', https.size());
    if (at == std::string::npos) return std::nullopt;
    std::string key = dsn.substr(https.size(), at - https.size());
    if (auto colon = key.find(':'); colon != std::string::npos) key.resize(colon);
    auto slash = dsn.rfind('/');
    if (slash == std::string::npos || slash <= at) return std::nullopt;
    std::string host = dsn.substr(at + 1, slash - at - 1);
    std::string project = dsn.substr(slash + 1);
    if (key.empty() || host.empty() || project.empty()) return std::nullopt;
    for (char ch : project) {
        if (ch < '0' || ch > '9') return std::nullopt;
    }
    return endpoint{"https://" + host + "/api/" + project + "/store/",
                    "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=quendal-native/1.0, sentry_key=" + key};
}

guard::guard(std::unique_ptr<impl> p) : m_impl(std::move(p)) {}
guard::~guard() = default;

guard init(const options& opts) { return init(opts, {}); }

guard init(const options& opts, const std::string& ca_file) {
    auto ep = parse_dsn(opts.dsn);
    if (!ep || g_bound.load()) return guard{};
    return guard{std::make_unique<guard::impl>(std::move(*ep), opts.release, ca_file)};
}

}  // namespace shell::crash
