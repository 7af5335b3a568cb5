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
    std::string m_release, m_ca_file;
    char m_event_id[33] = {};
    int m_pipe[2] = {-1, -1};
    char m_report[2048] = {};
    std::atomic<std::size_t> m_report_size{0};
    std::atomic<bool> m_sent{false};
    std::atomic<bool> m_in_crash{false};
    struct sigaction m_old[std::size(signals)] = {};
    std::vector<char> m_alt_stack;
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
    // Escaped now: the signal handler copies it as it is.
    m_release = nlohmann::json(release).dump();
    m_release = m_release.substr(1, m_release.size() - 2);
    std::random_device rd;
    for (int i = 0; i < 32; i += 8) std::snprintf(m_event_id + i, 9, "%08x", rd());
    if (pipe(m_pipe) != 0) return;
    m_thread = std::thread([this] { transport(); });
    // Room to run on when the crash is a stack overflow.
    m_alt_stack.resize(64 * 1024);
    stack_t ss{};
    ss.ss_sp = m_alt_stack.data();
    ss.ss_size = m_alt_stack.size();
    sigaltstack(&ss, nullptr);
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
}

// Runs inside the signal handler: only async-signal-safe calls and memory set aside before.
void guard::impl::on_signal(int sig) {
    if (m_in_crash.exchange(true)) return;
    int n = std::snprintf(m_report, sizeof m_report,
                          "{\"event_id\":\"%s\",\"timestamp\":%lld,\"platform\":\"native\",\"level\":\"fatal\","
                          "\"release\":\"%s\",\"exception\":{\"values\":[{\"type\":\"%s\","
                          "\"value\":\"Fatal signal %d\",\"mechanism\":{\"type\":\"signalhandler\","
                          "\"handled\":false}}]}}",
                          m_event_id, static_cast<long long>(time(nullptr)), m_release.c_str(), signal_name(sig), sig);
    m_report_size.store(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof m_report - 1) : 0);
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
