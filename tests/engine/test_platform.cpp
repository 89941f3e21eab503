#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "engine/files.h"
#include "engine/platform.h"
#include "engine/plugins.h"

using engine::Platform;

namespace {

TEST(PlatformTest, UserArgumentsAreWhatFollowsTheProgramName) {
    char prog[] = "halfway", qa[] = "--qa", other[] = "x";
    char* argv[] = {prog, qa, other};
    Platform p = Platform::from_command_line(3, argv);
    EXPECT_EQ(p.user_arguments(), (std::vector<std::string>{"--qa", "x"}));
    EXPECT_TRUE(p.has_argument("--qa"));
    EXPECT_FALSE(p.has_argument("halfway"));
}

TEST(PlatformTest, DataDirIsAbsoluteCreatedAndWithoutTrailingSlash) {
    char tmpl[] = "/tmp/halfway-data-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;

    Platform p;
    p.set_user_data_dir(root + "/nested/dir/");
    EXPECT_EQ(p.user_data_dir(), root + "/nested/dir");
    EXPECT_TRUE(engine::files::exists(root + "/nested/dir"));

    // The system's per-user directory follows XDG_DATA_HOME on Linux.
    ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    Platform sys;
    std::string dir = sys.user_data_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_NE(dir.back(), '/');
    EXPECT_EQ(dir.rfind(root + "/xdg/", 0), 0u) << dir;
    EXPECT_TRUE(engine::files::exists(dir));

    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(PlatformTest, OsNameAndAddressOpenerCanBeStoodInFor) {
    Platform p;
    EXPECT_EQ(p.os_name(), "Linux");
    p.set_os_name("Android");
    EXPECT_EQ(p.os_name(), "Android");

    std::vector<std::string> opened;
    p.set_url_opener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(p.open_url("https://example.org/privacy"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy"}));
}

TEST(PlatformTest, ResourcesAreFoundInTheSourceTreeWhenNotBesideTheProgram) {
    Platform p;
    EXPECT_EQ(p.resource_path("assets"), std::string(HALFWAY_SOURCE_DIR) + "/assets");
}

TEST(PlatformTest, TerminationSignalOnlySetsAFlag) {
    engine::install_termination_handlers();
    EXPECT_FALSE(engine::take_termination_request());
    for (int sig : {SIGTERM, SIGINT}) {
        ASSERT_EQ(std::raise(sig), 0);  // the process lives on
        EXPECT_TRUE(engine::take_termination_request());
        EXPECT_FALSE(engine::take_termination_request());  // read once
    }
}

TEST(PluginRegistryTest, FindsOnlyWhatWasRegistered) {
    struct Stub : engine::Plugin {};
    engine::PluginRegistry reg;
    EXPECT_EQ(reg.find_plugin(engine::TapComplianceBridge::NAME), nullptr);
    auto stub = std::make_unique<Stub>();
    Stub* raw = stub.get();
    reg.add("Stub", std::move(stub));
    EXPECT_EQ(reg.find_plugin("Stub"), raw);
    EXPECT_EQ(reg.find<engine::TapRewardBridge>("Stub"), nullptr);  // not that kind
}

TEST(QueuedEventTest, EventsPostedWhileDeliveringWaitForTheNextDelivery) {
    engine::QueuedEvent<std::string, int> ev;
    std::vector<std::string> seen;
    ev.signal.connect([&](std::string kind, int code) {
        seen.push_back(kind + ":" + std::to_string(code));
        if (kind == "first") ev.post("echo", code + 1);
    });
    ev.post("first", 1);
    EXPECT_TRUE(seen.empty());  // never inside the call that raised it
    ev.deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"first:1"}));
    EXPECT_EQ(ev.pending(), 1u);
    ev.deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"first:1", "echo:2"}));
}

}  // namespace
