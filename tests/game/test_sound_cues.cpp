// What the game sounds like, read off the headless recording: each thing a player does and
// the sound it makes, the car's engine, the street's beds and the pauses.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "bot.h"
#include "game/settings_link.h"
#include "game/sound_cues.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

using engine::Bus;

// Street places are searched before the spots inside, and the id must be in one of the two tables,
// since the second result is used without a check.
Vec2 spot(std::string_view id) {
    if (const auto* p = city_places::find_place(id)) return p->pos;
    return city_places::find_inside(id)->pos;
}

// A fresh game with its player bot and the recording of its sounds. Order matters among the
// members: the folder comes before the run that uses it, and the run before the references and the
// bot bound to it.
struct Sounding {
    TempFolder t;
    GameRun run{t.dir.string()};
    CityGame& g = run.game;
    Bot bot{run};
    engine::RecordingAudio& audio = run.backend.sound();
    Sounding() { run.dismiss_intro(); }

    void stand_at(std::string_view id) {
        bool inside = city_places::find_inside(id) != nullptr;
        // The room is switched only when the spot lies on the other side of the door, and before
        // the jump, so the player lands in the right room; the two frames then let the game catch
        // up.
        if (inside != g.state.room) g.job_flow().change_room(inside);
        g.player().jump_to(spot(id));
        bot.step(2);
    }
    bool played(const std::string& id) const {
        auto ids = audio.played_ids();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Gives the live state of a loop, which changes as frames pass. If there is no such loop the
    // test fails, but the caller still gets a default state to read; it is static so that the
    // reference stays valid after the return.
    const engine::RecordingAudio::LoopState& loop(const std::string& id) const {
        const auto* s = audio.loop_of(id);
        EXPECT_NE(s, nullptr) << id;
        static const engine::RecordingAudio::LoopState none;
        return s ? *s : none;
    }
    // Drives the taxi from the stand up to speed, to the right along the street.
    void drive_at_speed() {
        stand_at("taxi");
        g.player().set_driving(true);
        g.player().heading = 0.0;
        // The key stays down on return, so the car is still being driven; a caller that wants it
        // to slow must release the key itself.
        run.backend.key_down(SDL_SCANCODE_RIGHT);
        bot.wait(0.8);
    }
};

TEST(SoundCues, EveryThingThePlayerDoesMakesItsSound) {
    // What before plays is wiped from the recording, so only act has to produce the listed sounds.
    // An empty before means the case starts from the street as the game opens.
    struct Case {
        const char* what;
        std::function<void(Sounding&)> before;
        std::function<void(Sounding&)> act;
        std::vector<const char*> sounds;
    };
    const Case cases[] = {
        {"a button", {}, [](Sounding& s) { s.run.press("帮助"); }, {"button"}},
        {"the phone opening", {}, [](Sounding& s) { s.run.tap(SDL_SCANCODE_TAB); }, {"phone_open"}},
        {"a page of the phone",
         [](Sounding& s) { s.run.tap(SDL_SCANCODE_TAB); },
         [](Sounding& s) { s.run.press("收支账本"); },
         {"button", "phone_page"}},
        {"the noodle shop's door",
         [](Sounding& s) { s.stand_at("restaurant"); },
         [](Sounding& s) { s.run.tap(SDL_SCANCODE_E); },
         {"door"}},
        {"paying at the shop",
         [](Sounding& s) {
             s.stand_at("shop");
             s.run.tap(SDL_SCANCODE_E);
         },
         [](Sounding& s) {
             // The action is called directly instead of through its button, and the step then runs
             // a frame before the recording is read.
             s.g.on_action("buy_bun");
             s.bot.step();
         },
         {"pay"}},
        {"washing the bowls and its pay",
         [](Sounding& s) { s.stand_at("wash"); },
         [](Sounding& s) {
             s.run.tap(SDL_SCANCODE_E);
             ASSERT_TRUE(s.bot.wash_dishes());
             s.bot.step(2);
         },
         {"scrub", "rinse", "coin"}},
        {"a trade filled",
         [](Sounding& s) {
             // Minute 600 of the day is 10:00.
             s.g.state.economy.minute = 600;  // the market is open
             s.run.tap(SDL_SCANCODE_TAB);
             // This press only brings up the confirmation; the order goes through with the press
             // in act.
             s.run.press("市价买入");
         },
         [](Sounding& s) { s.run.press("确认买入"); },
         {"trade"}},
        {"a notice",
         {},
         [](Sounding& s) {
             s.g.state.economy.day_notice = "新的一天。";
             s.bot.step(2);
         },
         {"toast"}},
        {"the brake at speed",
         [](Sounding& s) { s.drive_at_speed(); },
         [](Sounding& s) {
             s.run.backend.key_down(SDL_SCANCODE_SPACE);
             s.bot.step(3);
         },
         {"brake"}},
        {"a bump into a wall",
         [](Sounding& s) {
             s.stand_at("taxi");
             s.g.player().set_driving(true);
             // Heading 0 points right, so minus a quarter turn points up the screen, the way the
             // Up key then drives.
             s.g.player().heading = -std::numbers::pi / 2;
         },
         [](Sounding& s) {
             s.run.backend.key_down(SDL_SCANCODE_UP);
             // The distance to the wall is not fixed here, so the wait ends at the first bump; if
             // none comes in time, the check on the sounds below fails.
             s.bot.wait_for([&] { return s.played("bump"); }, 6.0);
         },
         {"bump"}},
        {"the bus",
         [](Sounding& s) { s.stand_at("old_bus"); },
         [](Sounding& s) {
             s.g.on_action("bus_market_bus");
             s.bot.step();
         },
         {"bus"}},
        {"a bite and the strike",
         [](Sounding& s) {
             s.stand_at("pier");
             s.g.on_action("fun_fish");
         },
         [](Sounding& s) {
             // E counts as the strike only once the fish bites, so the key waits for that phase.
             ASSERT_TRUE(s.bot.wait_for([&] { return s.g.state.leisure.phase == "bite"; }, 6));
             s.bot.step();
             s.run.tap(SDL_SCANCODE_E);
         },
         {"bite", "reel"}},
        {"the night's scene",
         [](Sounding& s) { s.stand_at("home"); },
         [](Sounding& s) {
             s.g.on_action("sleep");
             s.bot.step();
         },
         {"night"}},
        {"footsteps",
         {},
         [](Sounding& s) {
             s.run.backend.key_down(SDL_SCANCODE_S);
             s.bot.wait(0.6);
         },
         {"step"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own game, so held keys, rooms and the car do not carry over into the
        // next.
        Sounding s;
        if (c.before) c.before(s);
        s.audio.clear();
        c.act(s);
        // The listed sounds must be among those played, but others may sound as well.
        for (const char* id : c.sounds)
            EXPECT_TRUE(s.played(id)) << c.what << ": no " << id << " among "
                                      << testing::PrintToString(s.audio.played_ids());
        // Extra sounds are still held to their bus: the theme belongs to the music volume and all
        // the others to the effects volume.
        for (const auto& p : s.audio.played())
            EXPECT_EQ(p.bus, p.id == "theme" ? Bus::music : Bus::effects) << c.what << " " << p.id;
    }
}

TEST(SoundCues, EverySoundOfTheGameHasItsFile) {
    Sounding s;
    for (std::string_view id : CitySoundCues::SOUNDS)
        EXPECT_EQ(s.audio.loaded().count(std::string(id)), 1u) << id;
}

TEST(SoundCues, TheEngineRisesWithTheCarsSpeedAndStopsWithTheClock) {
    Sounding s;
    s.stand_at("taxi");
    s.g.player().set_driving(true);
    s.bot.step(2);
    // A copy, not a reference: the loop's state moves on with the frames, and idle must keep its
    // values for the comparison.
    const auto idle = s.loop("engine");
    s.drive_at_speed();
    const auto fast = s.loop("engine");
    EXPECT_GT(fast.pitch, idle.pitch + 0.5);
    EXPECT_GT(fast.heard, idle.heard);
    s.run.backend.key_up(SDL_SCANCODE_RIGHT);
    s.bot.wait(1.0);
    s.run.tap(SDL_SCANCODE_ESCAPE);  // the back dialog stops the clock
    // With the clock stopped the loop still exists and is merely unheard; only leaving the car,
    // further down, removes it.
    EXPECT_EQ(s.loop("engine").heard, 0.0);
    // Closes the dialog so that the clock runs again and the game can act on leaving the car.
    s.run.tap(SDL_SCANCODE_ESCAPE);
    s.g.player().set_driving(false);
    s.bot.step(2);
    EXPECT_EQ(s.audio.loop_of("engine"), nullptr);
}

TEST(SoundCues, EachDistrictHasItsBedCrossFadedQuieterAtNightAndHalvedBehindAPanel) {
    Sounding s;
    s.bot.wait(2.0);
    EXPECT_GT(s.loop("amb_oldtown").heard, 0.2);
    EXPECT_GT(s.loop("amb_birds").heard, 0.1);  // the morning
    // The market's loop already runs at zero before the player gets there; a missing loop would
    // fail inside loop().
    EXPECT_EQ(s.loop("amb_market").heard, 0.0);
    EXPECT_GT(s.loop("theme").heard, 0.0);

    s.g.player().jump_to(spot("market"));
    // Half way through the fade both beds must be heard at once, which a hard cut would fail.
    s.bot.wait(CitySoundCues::CROSSFADE / 2);
    const double half_old = s.loop("amb_oldtown").heard, half_new = s.loop("amb_market").heard;
    EXPECT_GT(half_old, 0.0);
    EXPECT_GT(half_new, 0.0);
    // One and a half fade lengths have passed since the jump by the end of this wait, so the old
    // beds must be fully gone.
    s.bot.wait(CitySoundCues::CROSSFADE);
    EXPECT_EQ(s.loop("amb_oldtown").heard, 0.0);
    EXPECT_EQ(s.loop("amb_birds").heard, 0.0);
    const double day = s.loop("amb_market").heard;
    EXPECT_GT(day, half_new);

    // 23 * 60 = 1380, which is 23:00. The bed has to fall below 60% of its day level yet remain
    // audible.
    s.g.state.economy.minute = 23 * 60;
    s.bot.step(2);
    const double night = s.loop("amb_market").heard;
    EXPECT_LT(night, day * 0.6);
    EXPECT_GT(night, 0.0);

    s.run.tap(SDL_SCANCODE_TAB);
    // Gives the bed time to settle at its lower level before the exact comparison with the night
    // level measured just above.
    s.bot.wait(1.0);
    EXPECT_NEAR(s.loop("amb_market").heard, night * CitySoundCues::BLOCKED_BED, 1e-6);
}

TEST(SoundCues, TheBackgroundSilencesEverythingAndVolumesAtZeroAreSilence) {
    Sounding s;
    s.bot.wait(2.0);
    s.run.backend.request_pause();
    // The request takes effect when a frame handles it, so a step follows both the pause and the
    // resume.
    s.bot.step();
    for (const auto& [loop, state] : s.audio.loops()) EXPECT_EQ(state.heard, 0.0) << state.id;
    // Empties the list so that whatever appears after the press was played while in the
    // background.
    s.audio.clear();
    s.run.press("帮助");
    EXPECT_TRUE(s.audio.played().empty());
    s.run.backend.request_resume();
    s.bot.step();
    EXPECT_GT(s.loop("amb_oldtown").heard, 0.0);

    s.g.settings().settings.music = s.g.settings().settings.effects =
        s.g.settings().settings.ambient = 0;
    // Changing the fields alone does not reach the audio; apply() hands them over.
    s.g.settings().apply();
    s.audio.clear();
    s.run.press("帮助");
    s.bot.step();
    for (const auto& [loop, state] : s.audio.loops()) EXPECT_EQ(state.heard, 0.0) << state.id;
    // Unlike in the background, cues may still be recorded here, but each must have a volume of
    // exactly 0.
    for (const auto& p : s.audio.played()) EXPECT_EQ(p.volume, 0.0) << p.id;
}

}  // namespace
