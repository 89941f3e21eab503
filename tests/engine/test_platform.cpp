/*
 * Checks the parts of the engine that meet the operating system: arguments, the per-user data
 * folder, the search for resource files, termination signals, the plugin registry and an event
 * queue fed from several threads. The tests act on the real system: they make folders under /tmp,
 * set an environment variable, change the working folder and raise signals in their own process.
 * The search tests build a scratch Tree, point Platform's executable and source folders into it
 * and ask where a file is found. The expected system name is that of Linux.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "engine/platform.h"
#include "engine/plugins.h"

using engine::Platform;

namespace {

TEST(PlatformTest, UserArgumentsAreWhatFollowsTheProgramName) {
    // Writable arrays and not literals, because argv holds pointers to char that is not const.
    char prog[] = "halfway", qa[] = "--qa", other[] = "x";
    char* argv[] = {prog, qa, other};
    // This argv has no closing null as main's has, so the count alone bounds the reading.
    Platform p = Platform::from_command_line(3, argv);
    EXPECT_EQ(p.user_arguments(), (std::vector<std::string>{"--qa", "x"}));
    EXPECT_TRUE(p.has_argument("--qa"));
    EXPECT_FALSE(p.has_argument("halfway"));
}

TEST(PlatformTest, DataDirIsAbsoluteCreatedAndWithoutTrailingSlash) {
    // mkdtemp writes the folder's final name over the X's, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/halfway-data-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;

    Platform p;
    // Neither nested nor dir exists yet, so missing parents have to be created as well.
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
    // rfind starting at position 0 can only match at the very beginning, which makes this a prefix
    // test.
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
    // The opener takes the place of the system's browser: it records the address, and the true it
    // returns is what open_url answers.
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

// A scratch folder tree: `place` creates files (and their folders) under it.
struct Tree {
    std::string root;
    Tree() {
        char tmpl[] = "/tmp/halfway-tree-XXXXXX";
        // Symbolic links are resolved once here, so the paths built by at() can be compared as
        // plain strings.
        if (::mkdtemp(tmpl)) root = real(tmpl);
    }
    ~Tree() {
        std::string cmd = "rm -rf '" + root + "'";
        // ADD_FAILURE and not an ASSERT_ macro, because those return from the enclosing function
        // in a way a destructor does not allow.
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    std::string at(const std::string& rel) const { return root + "/" + rel; }
    // Returns void because the ASSERT_ macros need it. A failure ends this function only, not the
    // test that called it.
    void place(const std::string& rel) const {
        ASSERT_TRUE(engine::files::make_dirs(engine::files::parent_dir(at(rel))));
        ASSERT_TRUE(engine::files::write_all(at(rel), "x"));
    }
    // Runs `f` with the tree as the working folder, where SDL's reader resolves relative paths.
    template <typename F>
    void inside(F f) const {
        char before[4096];
        ASSERT_NE(::getcwd(before, sizeof before), nullptr);
        ASSERT_EQ(::chdir(root.c_str()), 0);
        // An ASSERT_ that fails inside `f` returns from `f` alone, so the change back below still
        // happens. That matters because the working folder belongs to the whole process and the
        // tree is deleted when it goes out of scope.
        f();
        ASSERT_EQ(::chdir(before), 0);
    }
    static std::string real(const std::string& p) {
        // Given a null buffer, realpath allocates the result, which has to be freed here. On
        // failure it returns null, the path is kept as it was, and freeing null does nothing.
        char* r = ::realpath(p.c_str(), nullptr);
        std::string out = r ? r : p;
        std::free(r);
        return out;
    }
};

TEST(PlatformTest, AssetsAreLookedForBesideTheProgramThenInstalledThenInTheSourceTree) {
    const std::string font = "assets/fonts/game-font.ttc";
    struct Case {
        const char* name;
        std::vector<std::string> files;  // under the scratch tree
        std::string want_dir;            // relative to the tree; "-" for none
    };
    // HALFWAY_DATA_FROM_BIN leads from the program's folder to the installed data. The second case
    // expects the plain prefix/share/halfway, so any upward steps in it must be folded away in the
    // answer.
    const std::string installed = std::string("prefix/bin/") + HALFWAY_DATA_FROM_BIN;
    // Each case takes away the place that won in the one before, so the next in the order has to
    // answer: beside the program, installed, source tree, nowhere.
    const Case cases[] = {
        {"beside the program",
         {"prefix/bin/" + font, installed + "/" + font, "src/" + font},
         "prefix/bin"},
        {"installed into the prefix",
         {installed + "/" + font, "src/" + font},
         "prefix/share/halfway"},
        {"a development build", {"src/" + font}, "src"},
        {"nowhere", {}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        for (const std::string& f : c.files) t.place(f);
        // The program's folder has to exist even in the cases that put no file in it.
        ASSERT_TRUE(engine::files::make_dirs(t.at("prefix/bin")));
        Platform p;
        p.set_executable_dir(t.at("prefix/bin"));
        p.set_source_dir(t.at("src"));
        t.inside([&] {
            if (c.want_dir == "-") {
                // Relative paths, for SDL's reader to resolve (the APK's assets on Android).
                EXPECT_EQ(p.resource_dir(), "");
                // resource_path names a path even when nothing is there, while find_resource
                // answers with an empty string.
                EXPECT_EQ(p.resource_path(font), font);
                EXPECT_EQ(p.find_resource(font), "");
            } else {
                EXPECT_EQ(p.resource_dir(), t.at(c.want_dir));
                EXPECT_EQ(p.resource_path(font), t.at(c.want_dir + "/" + font));
                EXPECT_EQ(p.find_resource(font), t.at(c.want_dir + "/" + font));
            }
        });
    }
}

TEST(PlatformTest, AFileMissingFromTheChosenFolderIsStillFoundInTheNextOne) {
    Tree t;
    t.place("prefix/share/halfway/assets/art/buildings.png");
    t.place("src/assets/fonts/game-font.ttc");
    ASSERT_TRUE(engine::files::make_dirs(t.at("prefix/bin")));
    Platform p;
    p.set_executable_dir(t.at("prefix/bin"));
    p.set_source_dir(t.at("src"));
    // The installed folder is chosen although it lacks the font. resource_dir settles on one
    // folder, but find_resource goes through the folders again for each file, so the font turns up
    // in the source tree.
    EXPECT_EQ(p.resource_dir(), t.at("prefix/share/halfway"));
    EXPECT_EQ(p.find_resource("assets/fonts/game-font.ttc"),
              t.at("src/assets/fonts/game-font.ttc"));
}

TEST(PlatformTest, WithNoFoldersToSearchAResourceIsWhateverSdlCanOpenByItsRelativePath) {
    // Android: no executable folder and no source tree; SDL reads the APK's assets by
    // relative path. On the desktop the same reader opens it in the working folder.
    Tree t;
    t.place("assets/fonts/game-font.ttc");
    Platform p;
    // An empty folder name means there is none, so it adds nothing to resource_roots.
    p.set_executable_dir("");
    p.set_source_dir("");
    EXPECT_TRUE(p.resource_roots().empty());
    t.inside([&] {
        EXPECT_EQ(p.resource_dir(), "");
        EXPECT_EQ(p.find_resource("assets/fonts/game-font.ttc"), "assets/fonts/game-font.ttc");
        EXPECT_EQ(p.find_resource("assets/fonts/none.ttc"), "");
    });
}

TEST(PlatformTest, TerminationSignalOnlySetsAFlag) {
    // Has to come before the raises below, since the default action of both signals is to end the
    // process.
    engine::install_termination_handlers();
    EXPECT_FALSE(engine::take_termination_request());
    for (int sig : {SIGTERM, SIGINT}) {
        // raise returns only after the handler has run, so the flag can be read on the next line
        // without waiting.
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
    // Taken before the move, because the registry owns the plugin afterwards and the unique_ptr
    // here is empty.
    Stub* raw = stub.get();
    reg.add("Stub", std::move(stub));
    EXPECT_EQ(reg.find_plugin("Stub"), raw);
    // The name is registered, but the typed lookup also checks the kind of plugin and gives null
    // when it does not fit.
    EXPECT_EQ(reg.find<engine::TapRewardBridge>("Stub"), nullptr);  // not that kind
}

TEST(QueuedEventTest, EventsPostedWhileDeliveringWaitForTheNextDelivery) {
    engine::QueuedEvent<std::string, int> ev;
    std::vector<std::string> seen;
    ev.signal.connect([&](std::string kind, int code) {
        seen.push_back(kind + ":" + std::to_string(code));
        // Posts from inside a delivery. The first deliver hands out only what was waiting when it
        // began, so "echo" stays pending until the second; otherwise a handler that posts each
        // time would keep deliver from ever returning.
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

TEST(QueuedEventTest, EventsPostedFromOtherThreadsArriveOnceEachInTheirOrder) {
    // As a platform service's callbacks do: its own threads post while the loop delivers.
    constexpr int THREADS = 4, EACH = 2000;
    engine::QueuedEvent<int, int> ev;
    // The next number due from each thread. Order is checked per thread only, as events of
    // different threads may mix freely. Plain ints are enough, because the handler runs inside
    // deliver on this thread and the posters touch only `ev`.
    std::vector<int> next(THREADS, 0);
    int received = 0, out_of_order = 0;
    ev.signal.connect([&](int thread, int seq) {
        if (seq != next[thread]) ++out_of_order;
        next[thread] = seq + 1;
        ++received;
    });
    std::vector<std::thread> posters;
    // The thread number is captured by value, since the loop changes it while earlier threads are
    // already running.
    for (int t = 0; t < THREADS; ++t)
        posters.emplace_back([&ev, t] {
            for (int i = 0; i < EACH; ++i) ev.post(t, i);
        });
    while (received < THREADS * EACH) {
        ev.deliver();
        std::this_thread::yield();
    }
    for (auto& p : posters) p.join();
    // Everything has been posted by now, so an event delivered twice would show up here and push
    // the count past 8000.
    ev.deliver();
    EXPECT_EQ(received, THREADS * EACH);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(ev.pending(), 0u);
}

}  // namespace
