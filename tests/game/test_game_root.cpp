/*
 * Runs the whole game against a save folder of its own and checks the clock, the saves, the back
 * key, the guidance line and the controls. A test starts a GameRun on a TempFolder, drives it by
 * frames, actions or input, then reads the game's state, its last toast or the files left behind.
 * An open panel blocks the world, so tests that need time to pass dismiss the intro first or start
 * with "--qa", which skips it. Tests of a restart close the first run in an inner block before a
 * second one opens the same folder.
 */
#include <fstream>

#include "engine/files.h"
#include "game_harness.h"

namespace {

// A file that can't be read comes back as "<missing>", which is neither JSON nor equal to any
// content the tests expect, so a comparison fails with a readable value.
std::string slurp(const std::string& path) {
    auto s = engine::files::read_all(path, 1 << 24);
    return s ? *s : std::string("<missing>");
}

}  // namespace

TEST(GameRoot, StartsAtEightWithTheReadyLineAndTheIntro) {
    TempFolder t;
    GameRun run(t.dir.string());
    EXPECT_EQ(run.ready_output, "CITY_READY " + t.dir.string() + "\n");
    EXPECT_TRUE(std::filesystem::path(t.dir).is_absolute());
    EXPECT_EQ(run.game.state.economy.clock_text(), "08:00");
    EXPECT_TRUE(run.game.hud().panel_open);  // the intro
    EXPECT_EQ(run.game.player().position(), (Vec2{470, 605}));
}

TEST(GameRoot, ClockRunsAtFourAndAHalfMinutesASecondOnlyWhenNothingBlocks) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.play(10);
    EXPECT_DOUBLE_EQ(run.game.state.economy.minute, 480.0);  // the intro blocks the world
    run.dismiss_intro();  // the click's own frame already runs unblocked
    ASSERT_FALSE(run.game.hud().panel_open);
    // One frame of 1/60 s at 4.5 minutes a second adds 4.5 / 60 = 0.075 to the 480 minutes of
    // 08:00.
    EXPECT_NEAR(run.game.state.economy.minute, 480.075, 1e-6);
    run.play(10);
    // Ten seconds add 45 minutes: 480.075 + 45 = 525.075. The sum is built up frame by frame,
    // hence the tolerance.
    EXPECT_NEAR(run.game.state.economy.minute, 525.075, 1e-6);
    double satiety = run.game.state.economy.supplies.satiety;
    run.game.on_action("help");
    // Unblocked, these 30 seconds would add 135 minutes. Satiety is compared exactly because
    // nothing may touch it while the help panel is open.
    run.play(30);
    EXPECT_NEAR(run.game.state.economy.minute, 525.075, 1e-6);
    EXPECT_EQ(run.game.state.economy.supplies.satiety, satiety);
}

TEST(GameRoot, SavesEveryFifteenSecondsAlsoWhileBlockedRestartingTheCountAtZero) {
    TempFolder t;
    GameRun run(t.dir.string());
    ASSERT_TRUE(run.game.hud().panel_open);
    run.play(14.9);
    EXPECT_FALSE(std::filesystem::exists(t.save_path()));
    // Takes the count from just under fifteen seconds to past it. The clock must then read 0 and
    // not the excess of about 0.4.
    run.app.step(0.5);
    run.game.store().flush();  // the periodic save is written off the frame
    ASSERT_TRUE(std::filesystem::exists(t.save_path()));
    EXPECT_DOUBLE_EQ(run.game.auto_save_clock(), 0.0);
    run.app.step(0.25);
    EXPECT_DOUBLE_EQ(run.game.auto_save_clock(), 0.25);
}

TEST(GameRoot, TheDebtNoticeIsTheToastLeftWhenSeveralArePending) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    // All three notices are waiting before a single frame runs. last_toast keeps just the latest
    // one, so the debt notice has to be shown after the others, and a notice that was shown is
    // emptied so that it doesn't come again.
    run.game.state.economy.day_notice = "day";
    run.game.state.economy.supplies.notice = "hungry";
    run.game.state.economy.debt_plan.notice = "debt";
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(run.game.last_toast(), "debt");
    EXPECT_TRUE(run.game.state.economy.day_notice.empty());
    EXPECT_TRUE(run.game.state.economy.debt_plan.notice.empty());
}

TEST(GameRoot, BackKeyWalksTheChain) {
    TempFolder t;
    GameRun run(t.dir.string());
    ASSERT_TRUE(run.game.hud().panel_open);
    run.tap(SDL_SCANCODE_ESCAPE);  // closes the open panel
    EXPECT_FALSE(run.game.hud().panel_open);
    EXPECT_FALSE(run.game.state.intro_seen);  // closed, not confirmed
    run.tap(SDL_SCANCODE_ESCAPE);             // nothing open: the save-and-quit dialog
    ASSERT_TRUE(run.game.hud().panel_open);
    ASSERT_TRUE(run.press("保存并退出"));
    EXPECT_TRUE(run.app.quit_requested());
    EXPECT_TRUE(std::filesystem::exists(t.save_path()));
}

TEST(GameRoot, CloseAndPauseSaveAndOnlyCloseQuits) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.backend.request_pause();
    run.app.step(1.0 / 60.0);
    EXPECT_TRUE(std::filesystem::exists(t.save_path()));
    EXPECT_FALSE(run.app.quit_requested());
    // The pause has already written this file. Without removing it, the last check would pass on
    // the old file even if closing saved nothing.
    std::filesystem::remove(t.save_path());
    run.backend.request_close();
    run.app.step(1.0 / 60.0);
    EXPECT_TRUE(run.app.quit_requested());
    EXPECT_TRUE(std::filesystem::exists(t.save_path()));
}

TEST(GameRoot, SaveActionReportsWhetherTheFileWasWritten) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.game.on_action("save");
    EXPECT_EQ(run.game.last_toast(), "进度已保存");
    // Blocks the store by hand, which a refused save file does at start, so the same action has to
    // report that nothing was written.
    run.game.store().blocked = true;
    run.game.on_action("save");
    EXPECT_EQ(run.game.last_toast(), "存档未写入，请保留当前应用数据。");
}

TEST(GameRoot, QaModeSavesToAFileOfItsOwnAndSkipsTheIntro) {
    TempFolder t;
    GameRun run(t.dir.string(), {"--qa"});
    EXPECT_TRUE(run.game.test_mode());
    EXPECT_FALSE(run.game.hud().panel_open);
    EXPECT_NE(run.game.store().path.find("qa/save-session-"), std::string::npos);
    EXPECT_NE(run.game.store().path, t.save_path());
}

TEST(GameRoot, AFewDaysPlayedSaveAndRestoreExactly) {
    TempFolder t;
    json before;
    {
        GameRun run(t.dir.string());
        run.dismiss_intro();
        run.game.state.economy.earn(12345, "洗碗");
        // 4397.5 minutes, three days and a bit: the economy goes through several midnights and
        // ends on a time of day with a fraction, which the save has to keep.
        run.game.state.economy.advance_minutes(3 * 1440 + 77.5);
        run.game.state.careful_mode = true;
        run.game.state.tracked_destination = "park";
        // Both fractions are exact in binary, so the position can be compared for equality after
        // it has gone through the file.
        run.game.player().jump_to({1234.5, 987.25});
        ASSERT_TRUE(run.game.saving().save_now());
        before = run.game.state.economy.dump();
    }
    GameRun again(t.dir.string());
    EXPECT_FALSE(again.game.store().blocked);
    EXPECT_FALSE(again.game.hud().panel_open);  // intro already seen
    // The expected value goes through JSON text once, as the saved one did, so both sides have had
    // the same conversion.
    EXPECT_EQ(again.game.state.economy.dump(), json::parse(before.dump()));
    EXPECT_TRUE(again.game.state.careful_mode);
    EXPECT_EQ(again.game.state.tracked_destination, "park");
    EXPECT_EQ(again.game.player().position(), (Vec2{1234.5, 987.25}));
}

TEST(GameRoot, ARefusedFileIsNeverTouchedDuringAPlayedSession) {
    TempFolder t;
    // This is well-formed JSON, so the refusal comes from what it holds and not from a parse
    // error.
    const std::string bad = R"({"version":2,"economy":{"cash":-5},"position":[0,0],"room":false})";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the game opens it.
    std::ofstream(t.save_path()) << bad;
    std::ofstream(t.save_path() + ".bak") << "backup";
    {
        GameRun run(t.dir.string());
        EXPECT_TRUE(run.game.store().blocked);
        EXPECT_EQ(run.game.last_toast(), "原存档异常，已保留文件。本次临时游玩不会覆盖它。");
        EXPECT_EQ(run.game.state.economy.cash, 150000);
        run.dismiss_intro();
        // Forty seconds cover two periodic saves at 15 s each. The save action and the close
        // request follow, so three different ways of saving all meet the blocked store.
        run.play(40);
        run.game.on_action("save");
        run.backend.request_close();
        run.app.step(1.0 / 60.0);
    }
    // Read after the run has been destroyed, so a write made during shutdown would show up too.
    EXPECT_EQ(slurp(t.save_path()), bad);
    EXPECT_EQ(slurp(t.save_path() + ".bak"), "backup");
    EXPECT_FALSE(std::filesystem::exists(t.save_path() + ".tmp"));
}

TEST(GameRoot, GuidanceLineNamesTheWayAndTheDistance) {
    TempFolder t;
    GameRun run(t.dir.string(), {"--qa"});
    // A taxi stop has no caption on foot, so the line gives the way even 11 units off.
    run.game.state.tracked_destination = "west_stop";
    Vec2 stop = run.game.world().target_point("west_stop");
    run.game.player().jump_to(stop + Vec2{-11, 0});
    run.app.step(1.0 / 60.0);
    // The 11 units left to the stop read as 0 metres, yet the line still gives the way and doesn't
    // claim arrival.
    EXPECT_EQ(run.game.state.objective, "自由探索 · 前往街区\n→  前往入口 · 距离0米");
    // At the destination with something to do there, the line says so instead.
    run.game.state.tracked_destination.clear();
    // Standing 30 units below the door already counts as having arrived.
    run.game.player().jump_to(run.game.world().target_point("restaurant") + Vec2{0, 30});
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(run.game.state.objective, "第一份工作 · 去老陈面馆洗碗\n已到达 · 走进面馆");
    // With nothing to go to the line goes and the planned route is dropped.
    run.game.state.economy.progress.market_read = true;
    // With the market read and one dish washed, the main line has no place left to send the player
    // to, so the destination is empty.
    run.game.state.economy.dishes = 1;
    run.app.step(1.0 / 60.0);
    ASSERT_EQ(run.game.state.destination, "");
    EXPECT_EQ(run.game.state.objective.find('\n'), std::string::npos);
    EXPECT_TRUE(run.game.world().navigation.path.empty());
}

TEST(GameRoot, WalkingTiresStandingDoesNot) {
    TempFolder t;
    GameRun run(t.dir.string(), {"--qa"});
    run.play(2);
    EXPECT_DOUBLE_EQ(run.game.state.economy.energy, 100.0);
    run.backend.key_down(SDL_SCANCODE_S);
    run.play(2);
    run.backend.key_up(SDL_SCANCODE_S);
    double energy = run.game.state.economy.energy;
    EXPECT_LT(energy, 100.0);
    // Two seconds at 0.16 a second cost 0.32. The bound allows twice that, so energy has to stay
    // between 99.36 and 100.
    EXPECT_GT(energy, 100.0 - 2 * 0.16 * 2.0);
    // y grows downwards, so walking with S raises it.
    EXPECT_GT(run.game.player().position().y, CityGame::START_POSITION.y + 100);
}

TEST(GameRoot, JobsUnderWayComeBackAfterARestart) {
    TempFolder t;
    json jobs_before;
    {
        GameRun run(t.dir.string());
        ASSERT_TRUE(run.game.state.jobs.accept_errand(1));
        ASSERT_TRUE(run.game.state.jobs.accept_taxi(2));
        run.game.state.taxi_stage = TaxiStage::pickup;
        run.game.player().set_driving(true);
        run.game.player().jump_to({2000, 740});
        run.play(3);
        ASSERT_TRUE(run.game.saving().save_now());
        // Both job dumps are passed through text before they are compared, so numbers take the
        // same form on either side.
        jobs_before = json::parse(run.game.state.jobs.dump().dump());
    }
    GameRun again(t.dir.string());
    // A blocked store would mean a fresh game was started in place of the saved one, and the
    // comparisons below would say nothing about restoring.
    ASSERT_FALSE(again.game.store().blocked);
    EXPECT_EQ(json::parse(again.game.state.jobs.dump().dump()), jobs_before);
    EXPECT_EQ(again.game.state.taxi_stage, TaxiStage::pickup);
    EXPECT_TRUE(again.game.player().driving());
    EXPECT_FALSE(again.game.state.room);
}

TEST(GameRoot, TheStickSteersUnlessItBarelyMoves) {
    TempFolder t;
    GameRun run(t.dir.string(), {"--qa"});
    Vec2 start = run.game.player().position();
    run.backend.mouse_down({150 + 70, 560});
    run.play(1);
    EXPECT_GT(run.game.player().position().x, start.x + 100);
    run.backend.mouse_up({150 + 70, 560});
    // One frame with the stick released, so that the next press starts from rest.
    run.app.step(1.0 / 60.0);
    // At exactly 0.05 the stick is ignored in favour of the keys.
    run.backend.mouse_down({150 + 3.5, 560});
    run.backend.key_down(SDL_SCANCODE_A);
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(run.game.player().direction, (Vec2{-1, 0}));
    run.backend.key_up(SDL_SCANCODE_A);
    run.backend.mouse_up({150 + 3.5, 560});
    // With a panel open the stick is off and the player stands.
    run.game.on_action("help");
    run.backend.mouse_down({150 + 70, 560});
    run.play(0.5);
    EXPECT_FALSE(run.game.hud().stick.active);
    EXPECT_EQ(run.game.player().velocity, Vec2{});
}

TEST(GameRoot, WhatTheClockBooksItselfIsSavedAtOnce) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    run.game.state.economy.minute = 1439.0;  // the night's costs come within the next frames
    // Half a second is 2.25 minutes, which takes 1439 past 1440 and into day 2.
    run.play(0.5);
    ASSERT_EQ(run.game.state.economy.day, 2);
    ASSERT_LT(run.game.auto_save_clock(), CityGame::AUTO_SAVE_SECONDS);  // no periodic save yet
    run.game.store().flush();
    json saved = json::parse(slurp(t.save_path()));
    EXPECT_EQ(saved["economy"]["day"], 2);
    EXPECT_EQ(saved["economy"]["ledger"][0]["label"], run.game.state.economy.ledger.front().label);
}

// Starting over from the back dialog: cancelled it changes nothing; confirmed it is a first
// start again, and the game it replaced is kept beside the save (a second restart replaces it).
TEST(GameRoot, StartingOverKeepsTheGameItReplaces) {
    TempFolder t;
    const std::string previous = (t.dir / "city-save.previous.json").string();
    // Parses without exceptions: a missing or broken file gives -1, which no expected cash equals,
    // so the check fails and the test goes on.
    auto saved_cash = [](const std::string& path) {
        json data = json::parse(slurp(path), nullptr, false);
        return data.is_discarded() ? -1.0 : data["economy"]["cash"].get<double>();
    };
    GameRun run(t.dir.string());
    CityGame& g = run.game;
    run.dismiss_intro();
    // Goes through the real dialog: back key, the restart button, then the answer. A failed
    // ASSERT_TRUE leaves this lambda only, not the test around it.
    auto start_over = [&](const char* answer) {
        run.tap(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(run.press("重新开始"));
        ASSERT_TRUE(run.press(answer));
    };
    // Two rounds with different cash, so the second shows that the kept game is replaced and not
    // left over from the first.
    for (int64_t played : {222222, 333333}) {
        g.state.economy.cash = played;
        for (int night = 0; night < 2; ++night) g.state.economy.sleep_night();
        g.state.tracked_destination = "pier";
        // Read after the nights, since sleeping may change the cash set above.
        const int64_t cash = g.state.economy.cash;
        start_over("取消");
        EXPECT_EQ(g.state.economy.cash, cash);
        EXPECT_FALSE(g.hud().panel_open);

        start_over("确定重新开始");
        EXPECT_EQ(g.state.economy.day, 1);
        EXPECT_EQ(g.state.economy.cash, 150000);
        EXPECT_EQ(g.state.economy.debt, 300000);
        EXPECT_EQ(g.state.economy.clock_text(), "08:00");
        EXPECT_EQ(g.state.tracked_destination, "");
        EXPECT_EQ(g.player().position(), CityGame::START_POSITION);
        EXPECT_TRUE(g.hud().panel_open);  // the intro
        EXPECT_EQ(saved_cash(previous), cash);
        EXPECT_EQ(saved_cash(t.save_path()), 150000);
        // The next round's back key would otherwise close the intro and not open the dialog.
        run.dismiss_intro();
    }
    EXPECT_FALSE(std::filesystem::exists(previous + ".bak"));
}

// A save refused at start is moved aside as it is when the player starts over, and the new
// game saves again.
TEST(GameRoot, StartingOverFromARefusedSaveKeepsItAndSavesAgain) {
    TempFolder t;
    const std::string refused = R"({"version":2,"economy":{"cash":-1}})";
    std::ofstream(t.save_path()) << refused;
    GameRun run(t.dir.string());
    ASSERT_TRUE(run.game.store().blocked);
    run.dismiss_intro();
    // Sends the confirmed action directly, without going through the dialog.
    run.game.on_action("restart_confirm");
    EXPECT_FALSE(run.game.store().blocked);
    EXPECT_EQ(slurp((t.dir / "city-save.previous.json").string()), refused);
    // A plain text search, which relies on the save being written without a space after the colon.
    EXPECT_NE(slurp(t.save_path()).find("\"cash\":150000"), std::string::npos);
}
