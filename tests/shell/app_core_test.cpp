/*
 * Tests shell::app_core through the builder and the headless backend. It covers routing invoke
 * calls to an invoke handler or a plugin under a permission authority, and reading posted message
 * texts. It also covers a store that keeps large answers for their window to fetch. one_window
 * builds a context with one "main" window and an ACL that admits only the echo plugin's "say"
 * command from main. KeptAnswers builds an app whose "text" command returns a JSON string of a
 * chosen size. Its tests check that answers at or above large_answer are kept, fetched once,
 * dropped on a new document load, and bounded by size and age.
 */
#include <gtest/gtest.h>

#include <regex>

#include "shell/acl.hpp"
#include "shell/builder.hpp"
#include "shell/headless.hpp"

namespace {

// Admits only plugin:echo|say from main and ignores the third argument; "mine" still resolves
// though this would refuse it, so the check binds plugin commands only.
struct allow_main final : shell::permission_authority {
    bool allows(std::string_view command, std::string_view window, std::string_view) const override {
        return window == "main" && command == "plugin:echo|say";
    }
};

struct echo_plugin final : shell::plugin {
    std::string_view name() const override { return "echo"; }
    // The plugin receives the command without its "plugin:echo|" prefix; returning false leaves it
    // to others.
    bool handle(std::string_view command, shell::invoke_request& r) override {
        if (command != "say") return false;
        r.respond.resolve("\"hi\"");
        return true;
    }
};

shell::context one_window() {
    shell::context ctx;
    ctx.config.identifier = "test.app";
    shell::window_config w;
    w.label = "main";
    w.url = "/splashscreen";
    ctx.config.windows.push_back(w);
    ctx.acl = std::make_shared<allow_main>();
    return ctx;
}

TEST(AppCore, RoutesCallsAndRejectsWhatNobodyHandles) {
    auto be = std::make_unique<shell::headless_backend>(shell::headless_backend::options{"/tmp", "/tmp"});
    auto* hb = be.get();
    std::vector<std::string> order;
    shell::builder b;
    b.plugin(std::make_unique<echo_plugin>())
        .invoke_handler([](shell::invoke_request& r) {
            // Returning false passes the call on; a call nobody takes is rejected as not found.
            if (r.name != "mine") return false;
            r.respond.resolve("1");
            return true;
        })
        .setup([&](shell::app_handle&) -> shell::result<void> {
            order.push_back("setup:" + std::to_string(hb->windows().size()));
            return {};
        });
    auto app = b.build(one_window(), std::move(be));
    ASSERT_TRUE(app);
    // The script runs inside run; exit(7) ends the loop, so run returns 7.
    hb->set_script([&](shell::headless_backend& h) {
        struct row { std::string_view name, window; bool ok; std::string text; };
        const row rows[] = {
            {"mine", "main", true, "1"},
            {"other", "main", false, "\"Command other not found\""},
            {"plugin:echo|say", "main", true, "\"hi\""},
            {"plugin:echo|say", "second", false, "\"Command plugin:echo|say not allowed by ACL\""},
            {"plugin:echo|shout", "main", false, "\"Command plugin:echo|shout not allowed by ACL\""},
        };
        for (const auto& r : rows) {
            auto out = h.invoke_json(r.name, "{}", r.window);
            EXPECT_TRUE(out.answered) << r.name;
            EXPECT_EQ(out.ok, r.ok) << r.name;
            EXPECT_EQ(out.text, r.text) << r.name;
        }
        // A posted text is read first; the bridge's hello is answered and reported.
        struct posted { std::string_view text; bool hello; shell::reply::kind how; std::string answer; };
        const posted texts[] = {
            {R"({"cmd":"__quendal_ready"})", true, shell::reply::kind::answer, "null"},
            {R"({"cmd":"mine","args":{}})", false, shell::reply::kind::answer, "1"},
            {R"({"cmd":"other"})", false, shell::reply::kind::rejection, "\"Command other not found\""},
            {R"([1])", false, shell::reply::kind::rejection, "\"invalid message: expected an object\""},
        };
        for (const auto& p : texts) {
            std::optional<shell::reply> got;
            // on_message takes window, origin, text and a reply callback; it returns true only for
            // the bridge's hello, and every text, valid or not, gets a reply.
            EXPECT_EQ(h.core()->on_message("main", "quendal://localhost/", p.text, [&](shell::reply r) { got = r; }), p.hello);
            ASSERT_TRUE(got) << p.text;
            EXPECT_EQ(got->how, p.how) << p.text;
            EXPECT_EQ(got->text, p.answer) << p.text;
        }
        h.exit(7);
    });
    EXPECT_EQ(app.value()->run(), 7);
    EXPECT_EQ(order, std::vector<std::string>{"setup:1"});
}

// An application whose command "text" answers a JSON string of `bytes` bytes in all, its letters
// telling the calls apart.
class KeptAnswers : public testing::Test {
protected:
    void run(const std::function<void(shell::headless_backend&)>& script) {
        auto be = std::make_unique<shell::headless_backend>(shell::headless_backend::options{"/tmp", "/tmp"});
        auto* hb = be.get();
        shell::builder b;
        b.invoke_handler([](shell::invoke_request& r) {
            if (r.name != "text") return false;
            const auto& args = std::get<nlohmann::json>(r.payload);
            auto bytes = args.at("bytes").get<std::size_t>();
            // Two quote characters plus bytes - 2 letters make exactly `bytes` bytes: bytes 5 with
            // letter x gives "xxx" in quotes, 5 bytes.
            r.respond.resolve("\"" + std::string(bytes - 2, args.at("letter").get<std::string>().at(0)) + "\"");
            return true;
        });
        auto app = b.build(one_window(), std::move(be));
        ASSERT_TRUE(app);
        hb->set_script(script);
        app.value()->run();
    }
    static shell::headless_backend::outcome text(shell::headless_backend& h, std::size_t bytes, char letter = 'a',
                                                 std::string_view window = "main") {
        // Unlike invoke, this leaves a kept answer unfetched, so a large answer arrives as empty
        // text plus its kept path.
        return h.invoke_unfetched("text", nlohmann::json{{"bytes", bytes}, {"letter", std::string(1, letter)}}, window);
    }
    static std::string of(std::size_t bytes, char letter) { return "\"" + std::string(bytes - 2, letter) + "\""; }
};

TEST_F(KeptAnswers, ALargeAnswerIsKeptForItsWindowAndTakenOnce) {
    run([](shell::headless_backend& h) {
        // One byte under large_answer comes inline; at large_answer the text is empty and kept
        // holds /__answer/ followed by a version-4 UUID.
        auto small = text(h, shell::large_answer - 1);
        EXPECT_TRUE(small.ok);
        EXPECT_EQ(small.text, of(shell::large_answer - 1, 'a'));
        EXPECT_EQ(small.kept, "");
        auto large = text(h, shell::large_answer, 'b');
        EXPECT_TRUE(large.ok);
        EXPECT_EQ(large.text, "");
        EXPECT_TRUE(std::regex_match(large.kept, std::regex("/__answer/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << large.kept;
        // Each kept answer gets a fresh id even when its content is the same.
        EXPECT_NE(text(h, shell::large_answer).kept, large.kept);
        // Another window, an unknown id, and the path without its id get nothing.
        EXPECT_EQ(h.fetch(large.kept, "second"), std::nullopt);
        EXPECT_EQ(h.fetch(std::string(shell::answer_prefix) + "00000000-0000-4000-8000-000000000000"), std::nullopt);
        EXPECT_EQ(h.fetch(shell::answer_prefix), std::nullopt);
        // Only the owning window can fetch it, and only once.
        EXPECT_EQ(h.fetch(large.kept), of(shell::large_answer, 'b'));
        EXPECT_EQ(h.fetch(large.kept), std::nullopt);
        // The client's call fetches at once and leaves nothing behind but the one not fetched above.
        auto whole = h.invoke("text", nlohmann::json{{"bytes", 100000}, {"letter", "c"}});
        EXPECT_EQ(whole.text, of(100000, 'c'));
        EXPECT_EQ(h.core()->answers().count(), 1u);
        EXPECT_EQ(h.core()->answers().bytes(), shell::large_answer);
    });
}

TEST_F(KeptAnswers, WhatAWindowDidNotFetchGoesWhenItLoadsAnotherDocument) {
    run([](shell::headless_backend& h) {
        auto first = text(h, 70000, 'a');
        auto second = text(h, 70000, 'b');
        auto other = text(h, 70000, 'c', "second");
        // Loading a new document in main drops both of main's kept answers; the second window's
        // survives until fetched, leaving 0 bytes.
        h.load("main");
        EXPECT_EQ(h.fetch(first.kept), std::nullopt);
        EXPECT_EQ(h.fetch(second.kept), std::nullopt);
        EXPECT_EQ(h.fetch(other.kept, "second"), of(70000, 'c'));
        EXPECT_EQ(h.core()->answers().bytes(), 0u);
    });
}

TEST_F(KeptAnswers, TheStoreIsBoundedBySizeAndAgeDroppingTheOldestFirst) {
    run([](shell::headless_backend& h) {
        auto t = shell::kept_answers::clock::time_point{};
        // Replaces the store with a 200,000-byte, 60-second bound and a clock read from t.
        h.core()->answers() = shell::kept_answers({200000, std::chrono::seconds(60)}, [&t] { return t; });
        auto a = text(h, 70000, 'a');
        auto b = text(h, 70000, 'b');
        t += std::chrono::seconds(30);
        auto c = text(h, 70000, 'c');  // 210,000 bytes would be too many: the oldest goes
        EXPECT_EQ(h.fetch(a.kept), std::nullopt);
        EXPECT_EQ(h.core()->answers().count(), 2u);
        t += std::chrono::seconds(31);  // b is now older than a minute, c is not
        // At 61 s, b is 61 s old and goes; c, added at 30 s, is 31 s old and stays.
        auto d = text(h, 70000, 'd');
        EXPECT_EQ(h.fetch(b.kept), std::nullopt);
        EXPECT_EQ(h.fetch(c.kept), of(70000, 'c'));
        // The newest stays even when it alone is more than the bound.
        auto e = text(h, 300000, 'e');
        EXPECT_EQ(h.fetch(d.kept), std::nullopt);
        EXPECT_EQ(h.fetch(e.kept), of(300000, 'e'));
        EXPECT_EQ(h.core()->answers().bytes(), 0u);
    });
}

TEST_F(KeptAnswers, AThousandAnswersNobodyFetchesHoldNoMoreThanTheBound) {
    run([](shell::headless_backend& h) {
        std::string last;
        // 1000 unfetched 80,000-byte answers: eviction keeps the total within one answer below the
        // default bound, and the newest always stays.
        for (int i = 0; i < 1000; ++i) last = text(h, 80000).kept;
        EXPECT_LE(h.core()->answers().bytes(), shell::kept_answers::default_bounds.bytes);
        EXPECT_GT(h.core()->answers().bytes(), shell::kept_answers::default_bounds.bytes - 80000);
        EXPECT_EQ(h.fetch(last), of(80000, 'a'));
    });
}

}  // namespace
