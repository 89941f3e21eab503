#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "game/save_store.h"
#include "test_data.h"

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

double cash_in(const std::string& path) {
    json data = json::parse(slurp(path), nullptr, false);
    if (data.is_discarded()) return -1;
    return data["economy"]["cash"].get<double>();
}

// What stands in a folder besides the save, its backup and the names in `keep`.
std::vector<std::string> leftovers(const fs::path& dir, std::vector<std::string> keep = {}) {
    keep.push_back("city-save.json");
    keep.push_back("city-save.json.bak");
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
    }
    return out;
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
    EXPECT_TRUE(leftovers(t.dir).empty());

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
        EXPECT_TRUE(leftovers(t.dir).empty()) << c.name;
    }
}

TEST(CitySave, EveryJsonSuiteFileIsRefusedCleanly) {
    fs::path suite = fs::path(HALFWAY_TESTDATA_DIR) / "json-test-suite";
    HALFWAY_NEEDS_DATA(fs::exists(suite), suite);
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
    // A folder that appears where the save goes: the write fails and leaves nothing behind.
    TempDir t;
    CitySave store(t.file("city-save.json"));
    store.load_data();
    fs::create_directory(store.path);
    EXPECT_FALSE(store.write(small_save(5)));
    EXPECT_TRUE(fs::is_directory(store.path));
    EXPECT_TRUE(leftovers(t.dir).empty());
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

// A save the next start would refuse is never written: the last one that fits stays.
TEST(CitySave, TheWriterKeepsToTheSizeAStartReads) {
    auto sized = [](size_t bytes) {
        json data = {{"version", 2}, {"economy", {{"cash", 2}}}, {"pad", ""}};
        data["pad"] = std::string(bytes - data.dump().size(), 'x');
        return data;
    };
    for (bool queued : {false, true}) {
        for (size_t bytes : {CitySave::MAX_BYTES, CitySave::MAX_BYTES + 1}) {
            const bool fits = bytes <= CitySave::MAX_BYTES;
            TempDir t;
            CitySave store(t.file("city-save.json"));
            store.load_data();
            ASSERT_TRUE(store.write(small_save(0)));
            ASSERT_TRUE(store.write(small_save(1)));
            testing::internal::CaptureStderr();
            if (queued) {
                ASSERT_TRUE(store.queue([&] { return sized(bytes); }));
                store.flush();
                EXPECT_EQ(store.take_failures(), fits ? 0 : 1) << bytes;
            } else {
                EXPECT_EQ(store.write(sized(bytes)), fits) << bytes;
            }
            std::string err = testing::internal::GetCapturedStderr();
            CitySave reader(store.path);
            reader.load_data();
            EXPECT_FALSE(reader.blocked) << bytes;
            EXPECT_EQ(cash_in(store.path), fits ? 2 : 1) << bytes;
            EXPECT_EQ(cash_in(store.bak_path()), fits ? 1 : 0) << bytes;
            EXPECT_TRUE(leftovers(t.dir).empty()) << bytes;
            if (fits) {
                EXPECT_EQ(fs::file_size(store.path), bytes);
                EXPECT_EQ(err, "");
            } else {
                EXPECT_EQ(err,
                          "halfway: save not written: the save is 1000001 bytes, more than the "
                          "1000000 a start reads\n");
            }
        }
    }
}

TEST(CitySave, ACheckBeforeWritingRefusesAStateAndSaysWhy) {
    TempDir t;
    CitySave store(t.file("city-save.json"));
    store.load_data();
    ASSERT_TRUE(store.write(small_save(1)));
    std::vector<double> seen;  // only the writer touches it while saves are in flight
    store.set_check([&](const json& data) -> std::string {
        double cash = data["economy"]["cash"].get<double>();
        seen.push_back(cash);
        return cash == 2 ? "economy.cash: 2 is not allowed here" : "";
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.write(small_save(2)));
    ASSERT_TRUE(store.queue([] { return small_save(2); }));
    store.flush();
    EXPECT_EQ(store.take_failures(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "halfway: save not written: economy.cash: 2 is not allowed here\n"
              "halfway: save not written: economy.cash: 2 is not allowed here\n");
    EXPECT_EQ(cash_in(store.path), 1);
    EXPECT_TRUE(leftovers(t.dir).empty());
    ASSERT_TRUE(store.write(small_save(3)));
    EXPECT_EQ(seen, (std::vector<double>{2, 2, 3}));
    EXPECT_EQ(cash_in(store.path), 3);
    EXPECT_EQ(cash_in(store.bak_path()), 1);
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
    // A kill mid-write leaves its temporary file behind; the next run's first save clears
    // what it made, and only that.
    put(t.file("Ab3dE9xQz01K.city-save.json.tmp"), "torn");
    put(t.file("Ab3dE9xQz01K.city-save.json.bak.tmp"), "torn");
    put(t.file("notes.city-save.json.tmp"), "the player's");
    CitySave next(path);
    next.load_data();
    ASSERT_TRUE(next.write(small_save(7)));
    EXPECT_EQ(leftovers(t.dir), std::vector<std::string>{"notes.city-save.json.tmp"});
}

// ---- a hostile disk ----

namespace {

namespace files = engine::files;
using files::Op;

// A folder with a save of state 1 whose backup holds state 0, both written by the store
// under test: its later writes are not its first.
struct Saved {
    TempDir t;
    CitySave store{t.file("city-save.json")};
    Saved() {
        store.load_data();
        EXPECT_TRUE(store.write(small_save(0)));
        EXPECT_TRUE(store.write(small_save(1)));
        EXPECT_FALSE(store.blocked);
    }
    ~Saved() { files::clear_faults(); }
};

}  // namespace

TEST(CitySaveFaults, EveryFailedStepIsReportedAndLosesNothing) {
    struct Case {
        const char* what;
        std::vector<files::Fault> faults;
        double file_after;  // the save's state after the failed write of state 2
        double bak_after;   // and its backup's
    };
    // No hard link can be made (a file system without them): the backup is copied.
    const files::Fault no_links{Op::link, ".bak.tmp", EPERM};
    const Case cases[] = {
        {"look at the save", {{Op::stat, "city-save.json", EIO}}, 1, 0},
        {"open the temporary file", {{Op::open, ".json.tmp", EACCES}}, 1, 0},
        {"write the temporary file", {{Op::write, ".json.tmp", ENOSPC}}, 1, 0},
        {"flush the temporary file", {{Op::fsync, ".json.tmp", EIO}}, 1, 0},
        {"read the save for the backup copy", {no_links, {Op::read, "city-save.json", EIO}}, 1, 0},
        {"open the backup copy", {no_links, {Op::open, ".bak.tmp", ENOSPC}}, 1, 0},
        {"write the backup copy", {no_links, {Op::write, ".bak.tmp", ENOSPC}}, 1, 0},
        {"flush the backup copy", {no_links, {Op::fsync, ".bak.tmp", EIO}}, 1, 0},
        {"rename the backup", {{Op::rename, ".bak", EIO}}, 1, 0},
        {"rename the copied backup", {no_links, {Op::rename, ".bak", EIO}}, 1, 0},
        // The backup was refreshed first: it is the save as it still is.
        {"rename the save", {{Op::rename, "city-save.json", EIO}}, 1, 1},
        // The rename has happened, but nobody can say it will survive a power cut.
        {"open the folder", {{Op::sync_dir, "", EACCES}}, 2, 1},
        {"flush the folder", {{Op::sync_dir, "", EIO, 1}}, 2, 1},
    };
    for (const Case& c : cases) {
        for (bool queued : {false, true}) {
            Saved s;
            for (const files::Fault& f : c.faults) files::inject_fault(f);
            if (queued) {
                ASSERT_TRUE(s.store.queue([] { return small_save(2); }));
                s.store.flush();
                EXPECT_EQ(s.store.take_failures(), 1) << c.what;
                EXPECT_EQ(s.store.take_failures(), 0) << c.what;  // told once
            } else {
                EXPECT_FALSE(s.store.write(small_save(2))) << c.what;
            }
            EXPECT_EQ(files::faults_fired(), static_cast<int>(c.faults.size())) << c.what;
            files::clear_faults();
            EXPECT_TRUE(leftovers(s.t.dir).empty()) << c.what;
            // The old save, or the new one in full, and a whole backup.
            EXPECT_EQ(cash_in(s.store.path), c.file_after) << c.what;
            EXPECT_EQ(cash_in(s.store.bak_path()), c.bak_after) << c.what;
            CitySave reader(s.store.path);
            reader.load_data();
            EXPECT_FALSE(reader.blocked) << c.what;
            // The disk is well again: the next save goes through.
            ASSERT_TRUE(s.store.write(small_save(3))) << c.what;
            EXPECT_EQ(cash_in(s.store.path), 3) << c.what;
            EXPECT_EQ(cash_in(s.store.bak_path()), c.file_after) << c.what;
            EXPECT_TRUE(leftovers(s.t.dir).empty()) << c.what;
        }
    }
}

// A nearly full disk: an 18 KB save with 28 KB free. The backup is a second name for the old
// save, so each save needs room for itself only; where the backup must be copied there is
// no room for both, and the failed write leaves nothing behind.
TEST(CitySaveFaults, ADiskWithRoomForOneMoreSaveKeepsSaving) {
    auto big = [](int n) {
        json data = small_save(n);
        data["pad"] = std::string(18000, 'x');
        return data;
    };
    const int64_t save_bytes = static_cast<int64_t>(big(0).dump().size());
    struct Case {
        const char* what;
        bool links;
        int64_t room;
        bool saves;
    };
    const Case cases[] = {
        {"hard links, 28 KB free", true, 28000, true},
        {"hard links, room for the save exactly", true, save_bytes, true},
        {"hard links, a byte short", true, save_bytes - 1, false},
        {"copies, 28 KB free", false, 28000, false},
        {"copies, room for both", false, 2 * save_bytes, true},
    };
    for (const Case& c : cases) {
        TempDir t;
        CitySave store(t.file("city-save.json"));
        store.load_data();
        ASSERT_TRUE(store.write(big(0)));
        ASSERT_TRUE(store.write(big(1)));
        for (int n = 2; n <= 4; ++n) {
            // The old backup's room comes back with each save, the old save's stays taken.
            files::limit_space(c.room);
            if (!c.links) files::inject_fault({Op::link, ".bak.tmp", EPERM});
            EXPECT_EQ(store.write(big(n)), c.saves) << c.what;
            files::clear_faults();
            EXPECT_TRUE(leftovers(t.dir).empty()) << c.what;
            EXPECT_EQ(cash_in(store.path), c.saves ? n : 1) << c.what;
            EXPECT_EQ(cash_in(store.bak_path()), c.saves ? n - 1 : 0) << c.what;
        }
    }
}

TEST(CitySaveFaults, AFileThatCannotBeReadAtStartIsRefusedNotReplaced) {
    struct Case {
        const char* what;
        files::Fault fault;
    };
    const Case cases[] = {
        {"look: I/O error", {Op::stat, "city-save.json", EIO}},
        {"look: link loop", {Op::stat, "city-save.json", ELOOP}},
        {"look: no permission", {Op::stat, "city-save.json", EACCES}},
        {"open: no permission", {Op::open, "city-save.json", EACCES}},
        {"read: I/O error", {Op::read, "city-save.json", EIO}},
    };
    for (const Case& c : cases) {
        Saved s;
        CitySave store(s.store.path);
        files::inject_fault(c.fault);
        EXPECT_TRUE(store.load_data().empty()) << c.what;
        EXPECT_TRUE(store.blocked) << c.what;
        files::clear_faults();
        EXPECT_FALSE(store.write(small_save(7))) << c.what;
        EXPECT_FALSE(store.queue([] { return small_save(8); })) << c.what;
        store.flush();
        EXPECT_EQ(cash_in(store.path), 1) << c.what;
        EXPECT_EQ(cash_in(store.bak_path()), 0) << c.what;
        EXPECT_TRUE(leftovers(s.t.dir).empty()) << c.what;
    }
}

TEST(CitySaveOddFiles, AFifoIsRefusedAtOnce) {
    TempDir t;
    const std::string path = t.file("city-save.json");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // In a child, so that a load that waits for a writer fails the test instead of hanging it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CitySave store(path);
        bool refused = store.load_data().empty() && store.blocked && !store.write(small_save(1));
        _exit(refused ? 0 : 1);
    }
    int status = -1;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "reading a FIFO hangs";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST(CitySaveOddFiles, JunkAfterTheSaveRefusesIt) {
    const std::string good = small_save(1).dump();
    const std::string cases[] = {
        good + std::string(1, '\0') + "junk",
        good + std::string(1, '\0'),
        good.substr(0, 10) + std::string(1, '\0') + good.substr(10),
        good + " {}",
        good + "x",
    };
    for (const std::string& bytes : cases) {
        TempDir t;
        CitySave store(t.file("city-save.json"));
        put(store.path, bytes);
        EXPECT_TRUE(store.load_data().empty());
        EXPECT_TRUE(store.blocked);
        EXPECT_FALSE(store.write(small_save(2)));
        EXPECT_EQ(slurp(store.path), bytes);
    }
    // Whitespace after the object is still one JSON text.
    TempDir t;
    CitySave store(t.file("city-save.json"));
    put(store.path, good + " \n");
    EXPECT_FALSE(store.load_data().empty());
}

TEST(CitySaveOddFiles, LinksAreFollowedToAFileOrRefused) {
    // A loop, a link to nowhere and a folder: refused, and left as they are.
    {
        TempDir t;
        const std::string path = t.file("city-save.json");
        fs::create_symlink(t.file("other"), path);
        fs::create_symlink(path, t.file("other"));
        CitySave store(path);
        store.load_data();
        EXPECT_TRUE(store.blocked);
        EXPECT_FALSE(store.write(small_save(1)));
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_TRUE(leftovers(t.dir, {"other"}).empty());
    }
    {
        TempDir t;
        const std::string path = t.file("city-save.json");
        fs::create_symlink(t.file("gone.json"), path);
        CitySave store(path);
        store.load_data();
        EXPECT_TRUE(store.blocked);
        EXPECT_FALSE(store.write(small_save(1)));
        EXPECT_FALSE(fs::exists(t.file("gone.json")));
    }
    {
        TempDir t;
        CitySave store(t.file("city-save.json"));
        fs::create_directory(store.path);
        store.load_data();
        EXPECT_TRUE(store.blocked);
    }
    // A linked save is the player's file: it is written through, and stays a link.
    TempDir t, elsewhere;
    const std::string real = elsewhere.file("my-save.json");
    {
        CitySave first(real);
        first.load_data();
        ASSERT_TRUE(first.write(small_save(1)));
    }
    const std::string link = t.file("city-save.json");
    fs::create_symlink(real, link);
    CitySave store(link);
    EXPECT_EQ(store.load_data()["economy"]["cash"], 1.0);
    ASSERT_FALSE(store.blocked);
    ASSERT_TRUE(store.write(small_save(2)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(cash_in(real), 2);
    EXPECT_EQ(cash_in(real + ".bak"), 1);
    EXPECT_TRUE(leftovers(t.dir).empty());  // the link alone
    EXPECT_TRUE(leftovers(elsewhere.dir, {"my-save.json", "my-save.json.bak"}).empty());
}

// Whatever stands at the fixed names older versions wrote through is never opened: a hard
// link there does not get the save, and a FIFO, folder or link there does not stop saving.
TEST(CitySaveOddFiles, ThingsPlantedAtTheOldTemporaryNamesAreLeftAlone) {
    enum class Plant { hard_link, fifo, folder, symlink };
    for (const char* name : {"city-save.json.tmp", "city-save.json.bak.tmp"}) {
        for (Plant plant : {Plant::hard_link, Plant::fifo, Plant::folder, Plant::symlink}) {
            Saved s;
            const std::string victim = s.t.file("victim"), at = s.t.file(name);
            put(victim, "someone else's file");
            switch (plant) {
                case Plant::hard_link:
                    fs::create_hard_link(victim, at);
                    break;
                case Plant::fifo:
                    ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
                    break;
                case Plant::folder:
                    fs::create_directory(at);
                    break;
                case Plant::symlink:
                    fs::create_symlink(victim, at);
                    break;
            }
            const auto kind = fs::symlink_status(at).type();
            ASSERT_TRUE(s.store.write(small_save(2))) << name;
            ASSERT_TRUE(s.store.write(small_save(3))) << name;
            EXPECT_EQ(cash_in(s.store.path), 3) << name;
            EXPECT_EQ(cash_in(s.store.bak_path()), 2) << name;
            EXPECT_EQ(slurp(victim), "someone else's file") << name;
            EXPECT_EQ(fs::symlink_status(at).type(), kind) << name;
            EXPECT_EQ(leftovers(s.t.dir, {"victim", name}), std::vector<std::string>{}) << name;
        }
    }
}

// A player who deletes the save starts over: the backup is never read, whatever it holds,
// and the first save of the new game takes its place.
TEST(CitySaveOddFiles, AMissingSaveIsAFirstStartWhateverItsBackupHolds) {
    struct Case {
        const char* what;
        std::string backup;  // "" keeps the backup of the old game
    };
    const Case cases[] = {
        {"the old game's backup", ""},
        {"a damaged backup", "{\"version\":2,"},
        {"junk", std::string("\0\xff junk", 7)},
    };
    for (const Case& c : cases) {
        Saved s;
        fs::remove(s.store.path);
        if (!c.backup.empty()) put(s.store.bak_path(), c.backup);
        CitySave store(s.store.path);
        EXPECT_TRUE(store.load_data().empty()) << c.what;
        EXPECT_FALSE(store.blocked) << c.what;
        ASSERT_TRUE(store.write(small_save(5))) << c.what;
        EXPECT_EQ(cash_in(store.path), 5) << c.what;
        EXPECT_FALSE(fs::exists(store.bak_path())) << c.what;
        ASSERT_TRUE(store.write(small_save(6))) << c.what;
        EXPECT_EQ(cash_in(store.bak_path()), 5) << c.what;
        EXPECT_TRUE(leftovers(s.t.dir).empty()) << c.what;
    }
}

// ---- the writer ----

namespace {

// Holds the writer inside a build until released, to line saves up behind it.
struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool entered = false, open = false;
    void wait_inside() {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        cv.notify_all();
        cv.wait(hold, [this] { return open; });
    }
    void wait_entered() {
        std::unique_lock<std::mutex> hold(lock);
        cv.wait(hold, [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(CitySaveWriter, ANewerSaveReplacesTheWaitingOneAndWritesKeepTheirOrder) {
    TempDir t;
    CitySave store(t.file("city-save.json"));
    store.load_data();
    Gate gate;
    std::vector<int> built;  // only the writer touches it while saves are in flight
    auto save = [&](int n, bool hold) {
        return [&, n, hold] {
            if (hold) gate.wait_inside();
            built.push_back(n);
            return small_save(n);
        };
    };
    ASSERT_TRUE(store.queue(save(1, true)));
    gate.wait_entered();  // 1 is on its way to the disk
    ASSERT_TRUE(store.queue(save(2, false)));
    ASSERT_TRUE(store.queue(save(3, false)));  // replaces 2, still waiting
    gate.release();
    store.flush();
    EXPECT_EQ(built, (std::vector<int>{1, 3}));
    EXPECT_EQ(cash_in(store.path), 3);
    EXPECT_EQ(cash_in(store.bak_path()), 1);
    EXPECT_EQ(store.take_failures(), 0);

    // A save the caller waits for comes after the one on its way, and its answer is its own.
    Gate second;
    ASSERT_TRUE(store.queue([&] {
        second.wait_inside();
        return small_save(4);
    }));
    second.wait_entered();
    std::thread opener([&] { second.release(); });
    EXPECT_TRUE(store.write(small_save(6)));
    opener.join();
    EXPECT_EQ(cash_in(store.path), 6);
    EXPECT_EQ(cash_in(store.bak_path()), 4);
}

TEST(CitySaveWriter, QuittingWaitsForTheLastWrite) {
    TempDir t;
    const std::string path = t.file("city-save.json");
    {
        CitySave store(path);
        store.load_data();
        ASSERT_TRUE(store.queue([] {
            usleep(50000);  // a slow disk
            return small_save(1);
        }));
        ASSERT_TRUE(store.queue([] { return small_save(2); }));
    }
    EXPECT_EQ(cash_in(path), 2);
}

TEST(CitySaveWriter, FailuresAreCountedAndABlockedOrUnreadStoreNeverWrites) {
    TempDir t;
    CitySave store(t.file("city-save.json"));
    // Not read yet: a save now could overwrite the player's file unread.
    put(store.path, small_save(1).dump());
    EXPECT_FALSE(store.queue([] { return small_save(9); }));
    EXPECT_FALSE(store.write(small_save(9)));
    store.load_data();
    // Values JSON cannot hold fail the write, reported like a disk error.
    ASSERT_TRUE(store.queue([] { return json{{"version", 2}, {"x", NAN}}; }));
    store.flush();
    ASSERT_TRUE(store.queue([] { return json{{"version", 2}, {"x", "\xff"}}; }));
    store.flush();
    EXPECT_EQ(store.take_failures(), 2);
    EXPECT_EQ(cash_in(store.path), 1);

    TempDir b;
    CitySave blocked(b.file("city-save.json"));
    put(blocked.path, "not json");
    blocked.load_data();
    ASSERT_TRUE(blocked.blocked);
    EXPECT_FALSE(blocked.queue([] { return small_save(1); }));
    EXPECT_FALSE(blocked.write(small_save(1)));
    blocked.flush();
    EXPECT_EQ(slurp(blocked.path), "not json");
    EXPECT_TRUE(leftovers(b.dir).empty());
    EXPECT_FALSE(fs::exists(blocked.bak_path()));
}
