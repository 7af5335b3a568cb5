// Median cost of a command through the whole road (dispatch, decoding, body, JSON) next to the
// same statements through the sqlite3 library alone, taken in turns; one full bring-up; and the
// start-up check of a user database with a long history.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "baseline.hpp"
#include "database/bring_up.hpp"
#include "database/carry_over.hpp"
#include "database/migrations.hpp"
#include "lib/app.hpp"
#include "shell/headless.hpp"
#include "state/app_state.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using shell::headless_backend;

constexpr std::size_t shipped_bytes = 100u * 1000u * 1000u;

std::int64_t now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// One command through the whole road and the same statements through sqlite3 alone, taken in
// turns within one run (the order swapped every time), so that a machine whose load changes
// meanwhile weighs on both alike. The counters are microseconds per call.
template <class F>
void pair(benchmark::State& state, headless_backend& h, const char* name, const char* args, F run) {
    using clock = std::chrono::steady_clock;
    const shell::invoke_payload payload{nlohmann::json::parse(args)};
    auto& app_state = h.core()->state<app_lib::state::AppState>();
    clock::duration core{}, plain{};
    bool core_first = true;
    for (auto _ : state) {
        auto time_core = [&] {
            auto t0 = clock::now();
            {
                auto out = h.invoke(name, payload);  // the answer is freed inside the time too
                if (!out.ok) state.SkipWithError(out.text.c_str());
                benchmark::DoNotOptimize(out.text.data());
            }
            core += clock::now() - t0;
        };
        auto time_plain = [&] {
            auto t0 = clock::now();
            auto n = app_state.with_connection([&](app_lib::database::connection& c) { return run(c.handle()); });
            benchmark::DoNotOptimize(n);
            plain += clock::now() - t0;
        };
        if (core_first) {
            time_core();
            time_plain();
        } else {
            time_plain();
            time_core();
        }
        core_first = !core_first;
    }
    auto us = [](clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    state.counters["core_us"] = benchmark::Counter(us(core), benchmark::Counter::kAvgIterations);
    state.counters["sqlite_us"] = benchmark::Counter(us(plain), benchmark::Counter::kAvgIterations);
}

void bring_up(benchmark::State& state, const fs::path& root) {
    const fs::path data = root / "bring-up-data";
    fs::remove_all(data);
    const shell::path_resolver paths(data, data, data, data, root / "program");
    for (auto _ : state) {
        auto r = app_lib::database::bring_up_databases(paths);
        if (!r) state.SkipWithError(r.err().c_str());
    }
}

// A user database from the migrations with `visits` visits of a usual size, made once.
fs::path user_database(const fs::path& root, int visits) {
    const fs::path file = root / ("user-" + std::to_string(visits) + "-visits.sqlite");
    if (fs::exists(file)) return file;
    fs::create_directories(root);
    const fs::path part = file.string() + ".part";
    fs::remove(part);
    {
        fixture::database db(part);
        db.exec("BEGIN");
        for (const auto& m : app_lib::database::user_migrations()) db.exec(m.up);
        for (int law = 1; law <= 300; ++law) db.insert("Bookmark", {std::int64_t{now()}, std::int64_t{law}, std::int64_t{1}});
        for (int i = 0; i < visits; ++i) {
            const std::int64_t law = i % 6000 + 1;
            db.insert("History", {std::int64_t{now() - visits + i}, std::string("law-id"), "G" + std::to_string(law),
                                  "/law/" + std::to_string(law), std::string("")});
        }
        db.exec("COMMIT");
    }
    fs::rename(part, file);
    return file;
}

// A part of the start-up check of the user database, on a connection opened as at start.
template <class Check>
void user_check(benchmark::State& state, const fs::path& file, Check sound) {
    for (auto _ : state) {
        auto c = app_lib::database::connection::open(file);
        if (!sound(c)) state.SkipWithError("the check failed");
    }
}

auto pragma_check(const char* pragma) {
    return [pragma](app_lib::database::connection& c) {
        auto st = c.prepare(pragma);
        return st.step() && st.raw_text(0) == "ok";
    };
}

void register_all(headless_backend& h, const fs::path& root) {
    auto both = [&](const char* label, const char* name, const char* args, auto run) {
        benchmark::RegisterBenchmark((std::string("pair/") + label).c_str(),
                                     [&h, name, args, run](benchmark::State& s) { pair(s, h, name, args, run); })
            ->Unit(benchmark::kMicrosecond);
    };
    both("law_from_id", "law_from_id", R"({"id":4711})", [](sqlite3* db) { return baseline::law_from_id(db, 4711); });
    both("law_all", "law_all", R"({"page":0,"limit":200})",
         [](sqlite3* db) { return baseline::law_all(db, 0, 200); });
    both("law_from_search_query", "law_from_search_query", R"({"page":0,"limit":100,"searchQuery":"Gesetz"})",
         [](sqlite3* db) { return baseline::law_from_search_query(db, 0, 100, "Gesetz"); });
    both("subdivisions_from_law_id", "subdivisions_from_law_id", R"({"lawId":1})",
         [](sqlite3* db) { return baseline::subdivisions_from_law_id(db, 1); });
    both("history_push", "history_push", R"({"name":"law-id","label":"BGB","path":"/law/1","query":""})",
         [](sqlite3* db) { return baseline::history_push(db, now()); });
    // One indexed row outside the combined view: the layers' own cost per call.
    both("law_index", "law_index", R"({"lawId":1})", [](sqlite3* db) { return baseline::law_index(db, 1); });
    benchmark::RegisterBenchmark("bring_up/100MB", [root](benchmark::State& s) { bring_up(s, root); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    for (int visits : {100'000, 1'000'000}) {
        const fs::path file = user_database(root, visits);
        const std::string size = std::to_string(visits / 1000) + "k visits";
        benchmark::RegisterBenchmark(("user_check/quick_check, " + size).c_str(), [file](benchmark::State& s) {
            user_check(s, file, pragma_check("PRAGMA quick_check(1)"));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("user_check/rows readable, " + size).c_str(), [file](benchmark::State& s) {
            user_check(s, file, [](app_lib::database::connection& c) {
                return !app_lib::database::first_unreadable_row(c);
            });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("user_check/tables as their version, " + size).c_str(), [file](benchmark::State& s) {
            user_check(s, file, [](app_lib::database::connection& c) { return !app_lib::database::schema_mismatch(c); });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("user_check/integrity_check, " + size).c_str(), [file](benchmark::State& s) {
            user_check(s, file, pragma_check("PRAGMA integrity_check(1)"));
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The figures belong to this engine build: the one linked into the program.
    benchmark::AddCustomContext("sqlite_version", sqlite3_libversion());
    const char* dir = std::getenv("QUENDAL_BENCH_DIR");
    const fs::path root = dir && *dir ? dir : "/tmp/quendal-bench";
    const fs::path shipped = root / "program" / "resources" / "default.sqlite";
    if (!fs::exists(shipped) || fs::file_size(shipped) < shipped_bytes) {
        fs::create_directories(shipped.parent_path());
        fixture::build_library(shipped, 6000, 2500, shipped_bytes);
    }
    fs::remove_all(root / "data");

    auto be = std::make_unique<headless_backend>(headless_backend::options{root / "data", root / "program"});
    be->set_script([&](headless_backend& h) {
        register_all(h, root);
        benchmark::RunSpecifiedBenchmarks();
    });
    int code = app_lib::run_with(std::move(be));
    benchmark::Shutdown();
    return code;
}
