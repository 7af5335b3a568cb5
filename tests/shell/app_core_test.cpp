#include <gtest/gtest.h>

#include "shell/acl.hpp"
#include "shell/builder.hpp"
#include "shell/headless.hpp"

namespace {

struct allow_main final : shell::permission_authority {
    bool allows(std::string_view command, std::string_view window, std::string_view) const override {
        return window == "main" && command == "plugin:echo|say";
    }
};

struct echo_plugin final : shell::plugin {
    std::string_view name() const override { return "echo"; }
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
        h.exit(7);
    });
    EXPECT_EQ(app.value()->run(), 7);
    EXPECT_EQ(order, std::vector<std::string>{"setup:1"});
}

}  // namespace
