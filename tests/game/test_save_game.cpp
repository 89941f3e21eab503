// The save as the player meets it: failures told, a close that cannot save asks first, a
// termination that cannot save says so and exits with status 1, a refused file untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "game/save_envelope.h"
#include "game_harness.h"

namespace fs = std::filesystem;
namespace files = engine::files;
using files::Op;

namespace {

constexpr const char* SAVE_FAILED = "存档未写入，请检查存储空间，稍后会自动重试。";

// A null result from read_all becomes "<missing>", so a missing file fails a comparison instead of
// being dereferenced. The read is limited to 1 << 24 bytes, 16 MiB.
std::string slurp(const std::string& path) {
    auto s = files::read_all(path, 1 << 24);
    return s ? *s : std::string("<missing>");
}

// Parsing runs with exceptions off, so a file that is not JSON, "<missing>" included, gives -1,
// which matches no amount used here. JSON without a numeric economy.cash still throws in
// get<double>().
double saved_cash(const std::string& path) {
    json data = json::parse(slurp(path), nullptr, false);
    return data.is_discarded() ? -1.0 : data["economy"]["cash"].get<double>();
}

// A disk that fails every save until it is cleared.
void break_the_disk() {
    // The step that fails is the rename, with ENOSPC, so the save already in place keeps its
    // contents and tests can still read 123456 from it.
    files::inject_fault({Op::rename, "city-save.json", ENOSPC, 0, 1000000});
}

struct Faults {
    // Injected faults are global, not tied to a game. Clearing them in a destructor keeps them out
    // of the next test even when an ASSERT returns early.
    ~Faults() { files::clear_faults(); }
};

// A game with one save on the disk, cash 123456, the intro dismissed.
struct SavedGame {
    // Member order matters: destruction runs in reverse, so the game goes first, then its folder,
    // and the faults are cleared last.
    Faults faults;
    TempFolder t;
    GameRun run{t.dir.string()};
    SavedGame() {
        run.dismiss_intro();
        run.game.state.economy.cash = 123456;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(run.game.saving().save_now());
    }
};

}  // namespace

TEST(SaveGame, AFailedAutoSaveIsToldAndTheNextOneGoesThrough) {
    SavedGame g;
    break_the_disk();
    g.run.game.state.economy.cash = 222222;
    // No save is requested here: the test relies on 15.1 being long enough for an auto-save to
    // come due.
    g.run.play(15.1);
    // flush() waits for the queued write to end, and the step after it lets the game notice the
    // failure and show the toast.
    g.run.game.store().flush();
    g.run.app.step(1.0 / 60.0);
    EXPECT_EQ(g.run.game.last_toast(), SAVE_FAILED);
    EXPECT_EQ(saved_cash(g.t.save_path()), 123456);

    files::clear_faults();
    g.run.play(15.1);
    g.run.game.store().flush();
    EXPECT_EQ(saved_cash(g.t.save_path()), 222222);
}

// A state that the next start would refuse is not written: the last good save stays, and a
// queued save that met it is told like any failed one.
TEST(SaveGame, AStateANewStartWouldRefuseIsNeverWritten) {
    SavedGame g;
    const std::string before = slurp(g.t.save_path());
    g.run.game.state.leisure.mode =
        Activity::race;  // a course beside a taxi stage: no start takes that
    g.run.game.state.taxi_stage = TaxiStage::returning;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.run.game.saving().save_now());
    g.run.game.saving().queue_save();
    g.run.game.store().flush();
    g.run.app.step(1.0 / 60.0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("save not written"), std::string::npos) << said;
    EXPECT_EQ(g.run.game.last_toast(), SAVE_FAILED);
    EXPECT_EQ(slurp(g.t.save_path()), before);

    // Only the mode goes back while the taxi stage stays at returning, so this shows that the
    // combination was refused, not the stage alone.
    g.run.game.state.leisure.mode = Activity::none;
    EXPECT_TRUE(g.run.game.saving().save_now());
}

TEST(SaveGame, APauseWaitsForItsSaveAndTellsAFailureOnReturn) {
    SavedGame g;
    g.run.game.state.economy.cash = 333333;
    g.run.backend.request_pause();
    g.run.app.step(1.0 / 60.0);
    EXPECT_EQ(saved_cash(g.t.save_path()), 333333);  // written before the pause returns

    g.run.backend.request_resume();
    g.run.app.step(1.0 / 60.0);
    // The disk breaks only after the first pause has saved and resumed, so the toast below can
    // only come from the second pause.
    break_the_disk();
    g.run.backend.request_pause();
    g.run.app.step(1.0 / 60.0);
    g.run.backend.request_resume();
    g.run.app.step(1.0 / 60.0);
    EXPECT_EQ(g.run.game.last_toast(), SAVE_FAILED);
}

TEST(SaveGame, AWindowCloseThatCannotSaveKeepsTheGameOpenAndAsks) {
    // Both rounds run the same way until the disk recovers. One then saves 444444 and quits, the
    // other quits without saving and leaves the fixture's 123456.
    for (bool retry : {true, false}) {
        SavedGame g;
        g.run.game.state.economy.cash = 444444;
        break_the_disk();
        g.run.backend.request_close();
        g.run.app.step(1.0 / 60.0);
        EXPECT_FALSE(g.run.app.quit_requested());
        ASSERT_TRUE(g.run.game.hud().panel_open);
        // Trying again on a disk still full asks again.
        ASSERT_TRUE(g.run.press("再试一次"));
        EXPECT_FALSE(g.run.app.quit_requested());
        files::clear_faults();
        if (retry) {
            ASSERT_TRUE(g.run.press("再试一次"));
            EXPECT_EQ(saved_cash(g.t.save_path()), 444444);
        } else {
            ASSERT_TRUE(g.run.press("不保存，直接退出"));
            EXPECT_EQ(saved_cash(g.t.save_path()), 123456);
        }
        EXPECT_TRUE(g.run.app.quit_requested());
        // Leaving without saving was the player's choice, so it exits with 0 just as a successful
        // retry does.
        EXPECT_EQ(g.run.app.exit_code(), 0);
    }
}

TEST(SaveGame, ATerminationThatCannotSaveSaysSoAndExitsWithOne) {
    struct Case {
        const char* what;
        int signal;
        bool broken;
        int exit_code;
    };
    const Case cases[] = {
        {"SIGTERM, saved", SIGTERM, false, 0},
        {"SIGTERM, disk full", SIGTERM, true, 1},
        {"SIGINT, disk full", SIGINT, true, 1},
    };
    for (const Case& c : cases) {
        SavedGame g;
        g.run.game.state.economy.cash = 555555;
        if (c.broken) break_the_disk();
        testing::internal::CaptureStderr();
        // The default action of either signal would end the test process, so this needs the
        // handlers to be in place once the game is constructed. The step that follows acts on the
        // signal.
        std::raise(c.signal);
        g.run.app.step(1.0 / 60.0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(g.run.app.quit_requested()) << c.what;
        EXPECT_EQ(g.run.app.exit_code(), c.exit_code) << c.what;
        EXPECT_EQ(saved_cash(g.t.save_path()), c.broken ? 123456 : 555555) << c.what;
        if (c.broken) {
            // One newline means the failure is told in a single line, and rfind with position 0
            // checks that the text starts with the prefix.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(err.rfind("halfway: ", 0), 0u) << err;
        } else {
            EXPECT_TRUE(err.empty()) << err;
        }
    }
    // A signal while the close dialog waits does not wait for it.
    SavedGame g;
    break_the_disk();
    g.run.backend.request_close();
    g.run.app.step(1.0 / 60.0);
    // The dialog must be holding the game open here, or the quit checked below would prove nothing
    // about the signal.
    ASSERT_FALSE(g.run.app.quit_requested());
    testing::internal::CaptureStderr();
    std::raise(SIGTERM);
    g.run.app.step(1.0 / 60.0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g.run.app.quit_requested());
    EXPECT_EQ(g.run.app.exit_code(), 1);
}

TEST(SaveGame, AFileThatCouldNotBeLookedAtIsNeverOverwritten) {
    Faults faults;
    TempFolder t;
    {
        GameRun first(t.dir.string());
        first.dismiss_intro();
        ASSERT_TRUE(first.game.saving().save_now());
        // The first save has nothing to back up. The second one creates the .bak file that is
        // compared later.
        ASSERT_TRUE(first.game.saving().save_now());
    }
    const std::string save = slurp(t.save_path());
    const std::string bak = slurp(t.save_path() + ".bak");
    files::inject_fault({Op::stat, "city-save.json", EIO});
    GameRun run(t.dir.string());
    // The fault covers only the load during construction. From here the disk works, so refused
    // saves come from the blocked store and not from a failing disk.
    files::clear_faults();
    EXPECT_TRUE(run.game.store().blocked);
    EXPECT_EQ(run.game.last_toast(), "原存档异常，已保留文件。本次临时游玩不会覆盖它。");
    run.dismiss_intro();
    run.play(16);
    run.game.saving().queue_save();
    EXPECT_FALSE(run.game.saving().save_now());
    // Closing asks before the session is dropped, and never writes.
    run.backend.request_close();
    run.app.step(1.0 / 60.0);
    EXPECT_FALSE(run.app.quit_requested());
    ASSERT_TRUE(run.press("退出游戏"));
    EXPECT_TRUE(run.app.quit_requested());
    // Waits for any write still queued, so that one would show up in the comparisons below.
    run.game.store().flush();
    EXPECT_EQ(slurp(t.save_path()), save);
    EXPECT_EQ(slurp(t.save_path() + ".bak"), bak);
    // Exactly two entries, the save and its backup, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.dir), fs::directory_iterator()), 2);
}

// A player who deletes the save starts over: day 1, saving works, and the backup of the old
// game is never read, whatever it holds.
TEST(SaveGame, ADeletedSaveStartsANewGameWhateverItsBackupHolds) {
    struct Case {
        const char* what;
        std::string backup;  // "" keeps the old game's own backup
    };
    // The explicit length keeps the leading zero byte, where a plain literal would end at once: 1
    // + 1 + 8 = 10 bytes.
    const Case cases[] = {
        {"the old game's backup", ""},
        {"a backup the game cannot restore", R"({"version":2,"economy":{"cash":-1}})"},
        {"garbage", std::string("\0\xff{garbage", 10)},
    };
    for (const Case& c : cases) {
        TempFolder t;
        {
            GameRun first(t.dir.string());
            first.dismiss_intro();
            first.game.state.economy.cash = 777777;
            // Three nights take day 1 to day 4, so a game restored from the old backup could not
            // pass for a new one.
            for (int i = 0; i < 3; ++i) first.game.state.economy.sleep_night();
            ASSERT_EQ(first.game.state.economy.day, 4);
            ASSERT_TRUE(first.game.saving().save_now());
            ASSERT_TRUE(first.game.saving().save_now());
        }
        fs::remove(t.save_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next game starts.
        if (!c.backup.empty()) std::ofstream(t.save_path() + ".bak") << c.backup;
        {
            GameRun run(t.dir.string());
            run.app.step(1.0 / 60.0);
            EXPECT_FALSE(run.game.store().blocked) << c.what;
            EXPECT_EQ(run.game.state.economy.day, 1) << c.what;
            EXPECT_EQ(run.game.state.economy.cash, 150000) << c.what;
            EXPECT_NE(run.game.last_toast(), "原存档异常，已保留文件。本次临时游玩不会覆盖它。")
                << c.what;
            run.dismiss_intro();
            run.game.state.economy.cash = 123456;
            ASSERT_TRUE(run.game.saving().save_now()) << c.what;
            // The second save turns the first into the backup, which is why both files hold 123456
            // and the old backup's contents are gone.
            ASSERT_TRUE(run.game.saving().save_now()) << c.what;
        }
        EXPECT_EQ(saved_cash(t.save_path()), 123456) << c.what;
        EXPECT_EQ(saved_cash(t.save_path() + ".bak"), 123456) << c.what;
        GameRun again(t.dir.string());
        EXPECT_FALSE(again.game.store().blocked) << c.what;
        EXPECT_EQ(again.game.state.economy.cash, 123456) << c.what;
    }
}
