#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/files.h"
#include "game/save_store.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path dir;
    TempDir() {
        char tmpl[] = "/tmp/halfway-save-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

std::string slurp(const std::string& path) {
    auto s = engine::files::read_all(path, 1 << 24);
    return s ? *s : std::string("<missing>");
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

json small_save(int n) {
    return {{"version", 2}, {"economy", {{"cash", n}}}, {"pad", std::string(n % 5000, 'x')}};
}

}  // namespace

TEST(CitySave, MissingFileIsAFreshStartAndWritingWorks) {
    TempDir t;
    CitySave store(t.file("city-save.json"));
    EXPECT_TRUE(store.load_data().empty());
    EXPECT_FALSE(store.blocked);
    ASSERT_TRUE(store.write(small_save(1)));
    EXPECT_FALSE(fs::exists(store.bak_path()));  // nothing to back up the first time
    ASSERT_TRUE(store.write(small_save(2)));
    EXPECT_EQ(json::parse(slurp(store.bak_path()))["economy"]["cash"], 1);
    EXPECT_FALSE(fs::exists(store.tmp_path()));

    CitySave again(store.path);
    json back = again.load_data();
    ASSERT_FALSE(again.blocked);
    EXPECT_TRUE(back["economy"]["cash"].is_number_float());  // every number reads back as a real
    EXPECT_EQ(back["economy"]["cash"].get<double>(), 2.0);
}

TEST(CitySave, DamagedFilesAreRefusedAndNeverTouched) {
    const std::string big_ok = [] {
        std::string s = R"({"version":2,"p":")";
        s += std::string(1000000 - s.size() - 2, 'a');
        return s + "\"}";
    }();
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"not json", "hello", true},
        {"truncated", R"({"version":2,"economy":{)", true},
        {"array", "[2]", true},
        {"version missing", R"({"economy":{}})", true},
        {"version as text", R"({"version":"2"})", true},
        {"version 3", R"({"version":3})", true},
        {"version true", R"({"version":true})", true},
        {"version 2.0", R"({"version":2.0})", false},
        {"exactly the limit", big_ok, false},
        {"one byte over", big_ok + " ", true},
        {"empty file", "", true},
    };
    ASSERT_EQ(big_ok.size(), 1000000u);
    for (const auto& c : cases) {
        TempDir t;
        CitySave store(t.file("city-save.json"));
        put(store.path, c.bytes);
        put(store.bak_path(), "old backup");
        store.load_data();
        EXPECT_EQ(store.blocked, c.refused) << c.name;
        if (!c.refused) continue;
        EXPECT_FALSE(store.write(small_save(3))) << c.name;
        EXPECT_EQ(slurp(store.path), c.bytes) << c.name;
        EXPECT_EQ(slurp(store.bak_path()), "old backup") << c.name;
        EXPECT_FALSE(fs::exists(store.tmp_path())) << c.name;
    }
}

TEST(CitySave, EveryJsonSuiteFileIsRefusedCleanly) {
    fs::path suite = fs::path(HALFWAY_TESTDATA_DIR) / "json-test-suite";
    if (!fs::exists(suite)) GTEST_SKIP() << "no test data at " << suite;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(suite)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        TempDir t;
        CitySave store(t.file("city-save.json"));
        std::string bytes = slurp(entry.path().string());
        put(store.path, bytes);
        EXPECT_TRUE(store.load_data().empty()) << entry.path();
        EXPECT_TRUE(store.blocked) << entry.path();
        EXPECT_FALSE(store.write(small_save(4)));
        EXPECT_EQ(slurp(store.path), bytes) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 300);
}

TEST(CitySave, FailedWritesKeepThePreviousSave) {
    if (geteuid() == 0) {
        // Root ignores directory permissions; a path under a regular file fails for anyone.
        TempDir t;
        put(t.file("plain"), "x");
        CitySave store(t.file("plain") + "/city-save.json");
        store.load_data();
        EXPECT_FALSE(store.write(small_save(1)));
    } else {
        TempDir t;
        CitySave store(t.file("city-save.json"));
        store.load_data();
        ASSERT_TRUE(store.write(small_save(1)));
        fs::permissions(t.dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(store.write(small_save(2)));
        fs::permissions(t.dir, fs::perms::owner_all);
        EXPECT_EQ(json::parse(slurp(store.path))["economy"]["cash"], 1);
    }
    // A rename onto a directory fails: the old save stays, the temporary file holds the new.
    TempDir t;
    CitySave store(t.file("city-save.json"));
    store.load_data();
    fs::create_directory(store.path);
    EXPECT_FALSE(store.write(small_save(5)));
    EXPECT_EQ(json::parse(slurp(store.tmp_path()))["economy"]["cash"], 5);
}

TEST(CitySave, NonFiniteNumbersNeverReachTheFile) {
    TempDir t;
    CitySave store(t.file("city-save.json"));
    store.load_data();
    ASSERT_TRUE(store.write(small_save(1)));
    json bad = small_save(2);
    bad["position"] = {NAN, 3.0};
    EXPECT_FALSE(store.write(bad));
    bad["position"] = {1.0, json::array({INFINITY})};
    EXPECT_FALSE(store.write(bad));
    EXPECT_EQ(json::parse(slurp(store.path))["economy"]["cash"], 1);
}

// The file on disk is always the old save or the new one, whenever the writer dies.
TEST(CitySave, KilledWriterNeverLeavesATornFile) {
    TempDir t;
    const std::string path = t.file("city-save.json");
    {
        CitySave first(path);
        first.load_data();
        ASSERT_TRUE(first.write(small_save(0)));
        ASSERT_TRUE(first.write(small_save(1)));
    }
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> wait_us(0, 4000);
    for (int round = 0; round < 40; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CitySave store(path);
            store.load_data();
            for (int n = 2;; ++n) store.write(small_save(n * 997 + round));
        }
        usleep(static_cast<useconds_t>(wait_us(gen)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        CitySave reader(path);
        json data = reader.load_data();
        ASSERT_FALSE(reader.blocked) << "round " << round;
        ASSERT_EQ(data["version"].get<double>(), 2.0);
        ASSERT_TRUE(fs::exists(path + ".bak"));
        ASSERT_FALSE(json::parse(slurp(path + ".bak"), nullptr, false).is_discarded());
    }
}
