// The sponsor board and the settlement doubling, played through the real inputs over the
// simulated advert service.
#include <filesystem>

#include "bot.h"
#include "engine/files.h"
#include "model/city_places.h"
#include "sim_fixture.h"
#include "ui/sponsor_pages.h"

using namespace simfx;

namespace {

// Short enough for a whole advert, 0.3 seconds to load and 0.6 to show, to pass well within the
// limit that watch sets.
constexpr const char* QUICK = R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                                  "ads": {"load_seconds": 0.3, "show_seconds": 0.6}})";

// Reads the save from disk rather than from the running game, up to 16 MiB. A file that cannot be
// read gives an empty object.
json saved(const TempFolder& t) {
    auto text = engine::files::read_all(t.save_path(), 1 << 24);
    return text ? json::parse(*text) : json::object();
}

// A game on "Android" that the gate has let in, the intro put away.
struct Android {
    // The order of the members matters: the run needs the folder's path, and the two references
    // are bound to parts of the run.
    TempFolder t;
    GameRun run;
    CityGame& g;
    CityRewardAds& ads;
    explicit Android(const char* text = QUICK)
        : run(android(t.dir.string(), scenario(text))), g(run.game), ads(run.game.ads()) {
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so
        // this failure is recorded and the set-up goes on.
        EXPECT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        run.dismiss_intro();
    }
    // At the sponsor board, with the interact key.
    void open_board() {
        g.player().jump_to(city_places::find_place("sponsor")->pos + Vec2{0, 20});
        // A frame must pass after the jump, before the key is pressed, so that the game knows
        // which place is nearest.
        run.app.step(1.0 / 60.0);
        run.tap(SDL_SCANCODE_E);
    }
    // The advert offered on the sponsor board, or on a wash's settlement page, pressed.
    bool offer_advert(bool settlement) {
        // Both branches return whether the button was found and pressed, so callers can assert on
        // it. The settlement is 9000 fen, which is the ¥90.00 in the caption. If the offer cannot
        // be made, nothing is pressed.
        if (settlement) {
            if (!ads.prepare_settlement(9000, "洗碗结算", "三只碗洗干净了。")) return false;
            ads.open_settlement();
            return run.press("看测试广告，再领 ¥90.00");
        }
        open_board();
        return run.press("观看测试广告 · 领取500元");
    }
    // Until the advert under way has ended.
    bool watch(double seconds = 10) {
        // True as soon as no advert is under way, also when none was started, so callers that care
        // check busy or the page title first. False means the time ran out.
        return play_until(
            run, [&] { return !ads.busy(); }, seconds);
    }
    // Folds three facts into one string: no such button, a disabled one, or one that can be
    // pressed. A single comparison then checks both the caption and the state.
    std::string caption(const std::string& wanted) {
        engine::Button* b = run.visible_button(wanted);
        return b == nullptr ? "<none>" : (b->disabled() ? "disabled " : "") + b->caption;
    }
};

}  // namespace

// Consent is asked for only once, and each round then passes through loading, showing and closed
// before it pays 50000 fen. After three rounds both the button and the action behind it refuse.
TEST(RewardAds, TheSponsorBoardPaysThreeTimesADayAndRefusesTheFourth) {
    Android a;
    a.open_board();
    ASSERT_EQ(panel_title(a.run), "街坊赞助 · 测试广告");
    EXPECT_TRUE(panel_shows(a.run, "看完广告  +500 元"));
    EXPECT_TRUE(panel_shows(a.run, CitySponsorPages::board_explanation(3)));
    EXPECT_TRUE(
        panel_shows(a.run, "当前为测试广告，仅用于功能验证。\n奖励为游戏现金，平台验证后发放。"));

    // The first time asks for consent.
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    ASSERT_EQ(panel_title(a.run), "广告与隐私");
    ASSERT_TRUE(a.run.press("同意并观看"));
    EXPECT_TRUE(a.ads.state.rewards.consent);
    EXPECT_TRUE(ad_service(a.run).online());

    int64_t cash = a.g.state.economy.cash;
    int64_t wages = a.g.state.economy.wages;
    for (int n = 1; n <= 3; ++n) {
        // The first advert was already started by agreeing on the consent page, so only the second
        // and third rounds press the button.
        if (n > 1) {
            ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元")) << n;
        }
        ASSERT_EQ(panel_title(a.run), "正在加载广告…");
        EXPECT_TRUE(a.run.visible_button("关闭")->disabled());
        // The request is in the save file before the advert plays.
        EXPECT_EQ(saved(a.t)["reward_ads"]["pending"], a.ads.session);
        double minute = a.g.state.economy.minute;
        a.g.on_action("phone");  // every action waits while an advert is up
        std::vector<std::string> pages;
        // Runs once per frame and notes a title only when it differs from the last one. The list
        // thus holds each page once, in order, however many frames it stayed up.
        ASSERT_TRUE(play_until(a.run, [&] {
            if (!a.ads.busy()) return true;
            std::string title = panel_title(a.run);
            if (pages.empty() || pages.back() != title) pages.push_back(title);
            return false;
        }));
        EXPECT_EQ(pages, (std::vector<std::string>{"正在加载广告…", "广告播放中", "广告已关闭"}));
        // The game clock stands still for as long as the advert runs.
        EXPECT_EQ(a.g.state.economy.minute, minute);
        EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告");
        EXPECT_EQ(a.g.last_toast(), "广告奖励 +¥500.00，已保存并记入账本。");
        // After round n the total gain is n times 50000 fen, so a payment made twice or left out
        // shows in the round where it happens.
        EXPECT_EQ(a.g.state.economy.cash, cash + n * 50000);
        EXPECT_EQ(a.g.state.economy.ledger.front().label, "街坊赞助 · 广告奖励");
        EXPECT_TRUE(panel_shows(a.run, CitySponsorPages::board_explanation(3 - n)));
    }
    EXPECT_EQ(a.g.state.economy.wages, wages);  // game cash, not work income
    EXPECT_EQ(a.caption("今日奖励已领完"), "disabled 今日奖励已领完");
    EXPECT_EQ(ad_service(a.run).pendingVerified(), "");  // every reward acknowledged

    // The action is raised directly, past the disabled button, to show that the limit is kept by
    // the logic and not just by the page.
    a.g.on_action("ad_watch");
    EXPECT_FALSE(a.ads.busy());
    EXPECT_EQ(a.g.state.economy.cash, cash + 150000);

    a.g.state.economy.day += 1;  // the next day offers it again
    a.run.press("关闭");
    a.open_board();
    EXPECT_EQ(a.caption("观看测试广告 · 领取500元"), "观看测试广告 · 领取500元");
}

// With the service, the dishes washed at the sink end on their settlement page and its offer.
TEST(RewardAds, WashedDishesOpenTheSettlementPageWithItsAdvert) {
    // The dishes are washed through the bot at the sink, so this covers the way from the job to
    // the page without calling prepare_settlement from the test.
    Android a;
    Bot bot(a.run);
    ASSERT_TRUE(bot.go_to("restaurant"));
    bot.interact();
    ASSERT_TRUE(bot.go_to("wash"));
    bot.interact();
    ASSERT_TRUE(bot.wash_dishes());
    // One more frame after the last bowl, before the page is looked at.
    bot.step();
    EXPECT_EQ(panel_title(a.run), "洗碗结算");
    // The caption comes back without the "disabled " prefix, so the offer can really be taken.
    EXPECT_EQ(a.caption("看测试广告，再领 ¥90.00"), "看测试广告，再领 ¥90.00");
    EXPECT_TRUE(panel_shows(a.run, "自愿看广告 · 本单收益翻倍"));
}

TEST(RewardAds, TheBoardSaysWhyItCannotPlay) {
    struct Case {
        const char* scenario;  // nullptr: the desktop, no service
        bool driving;
        bool working;
        const char* title;
        const char* caption;
        const char* note;
    };
    const char* const test_note =
        "当前为测试广告，仅用于功能验证。\n奖励为游戏现金，平台验证后发放。";
    const char* const closed = "赞助服务尚未开放，继续逛街、接单不受影响。";
    // The desktop and an unconfigured service look the same to the player. Working and driving
    // disable the button under the same caption. The last row leaves test mode, which changes the
    // title, the button and the note.
    const Case cases[] = {
        {nullptr, false, false, "街坊赞助 · 自愿观看", "disabled 广告暂未开放", closed},
        {R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
             "ads": {"configured": false}})",
         false, false, "街坊赞助 · 自愿观看", "disabled 广告暂未开放", closed},
        {QUICK, false, true, "街坊赞助 · 测试广告", "disabled 先完成当前工作", test_note},
        {QUICK, true, false, "街坊赞助 · 测试广告", "disabled 先完成当前工作", test_note},
        {R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
             "ads": {"test_mode": false}})",
         false, false, "街坊赞助 · 自愿观看", "观看广告 · 领取500元",
         "广告奖励由平台验证后发放，失败不扣次数。"},
    };
    for (const Case& c : cases) {
        TempFolder t;
        GameRun run = c.scenario == nullptr
                          ? GameRun(t.dir.string())
                          : GameRun(android(t.dir.string(), scenario(c.scenario)));
        // On the desktop no gate stands in the way. On Android the game must be let in first, or
        // the board would be opened behind the gate.
        ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        run.dismiss_intro();
        if (c.working) run.game.state.jobs.accept_errand(0);
        if (c.driving) run.game.player().set_driving(true);
        run.game.ads().open_board();  // in the car the board's spot goes to the place itself
        // Holds the caption of whichever of the three buttons is on the page, with its state. It
        // stays empty if none is there, which matches no row.
        std::string got;
        for (const char* caption : {"广告暂未开放", "先完成当前工作", "观看广告 · 领取500元"})
            if (engine::Button* b = run.visible_button(caption))
                got = (b->disabled() ? "disabled " : "") + b->caption;
        EXPECT_EQ(got, c.caption);
        EXPECT_TRUE(panel_shows(run, c.note)) << c.caption;
        EXPECT_EQ(panel_title(run), c.title);
    }
}

namespace {

// Into the noodle shop's kitchen and once through the wash game.
void wash_once(Android& a, Bot& bot) {
    // After the first wash the player is still in the kitchen, so a second call goes straight to
    // the sink.
    if (!a.g.state.room) {
        ASSERT_TRUE(bot.go_to("restaurant"));
        bot.interact();
    }
    ASSERT_TRUE(bot.go_to("wash"));
    bot.interact();
    // This stops only the helper. It is needed because the next step uses the wash game's pointer.
    ASSERT_NE(a.g.wash(), nullptr);
    // The bowls are rubbed clean: the wash game reports it as it does at its last bowl.
    a.g.wash()->completed.emit();
    a.run.app.step(1.0 / 60.0);
}

}  // namespace

TEST(RewardAds, ASettlementIsDoubledOnceAndSixTimesADay) {
    Android a;
    Bot bot(a.run);
    wash_once(a, bot);
    ASSERT_EQ(panel_title(a.run), "洗碗结算");
    for (const char* text :
         {"本单收益已结算", "¥90.00", "自愿看广告 · 本单收益翻倍", "¥90.00  →  ¥180.00",
          "原收益已到账；看完并获得广告奖励确认后，加发同额收益。"})
        EXPECT_TRUE(panel_shows(a.run, text)) << text;
    EXPECT_TRUE(panel_shows(a.run, a.ads.state.rewards.offer.detail));
    EXPECT_NE(a.run.visible_button("继续游戏"), nullptr);
    // Taken after the wash has been paid, so the checks below see only what the advert adds.
    int64_t cash = a.g.state.economy.cash;
    int64_t wages = a.g.state.economy.wages;
    int64_t jobs_today = a.g.state.jobs.today_jobs;

    ASSERT_TRUE(a.run.press("看测试广告，再领 ¥90.00"));
    ASSERT_EQ(panel_title(a.run), "广告与隐私");  // consent first
    ASSERT_TRUE(a.run.press("同意并观看"));
    ASSERT_EQ(panel_title(a.run), "正在加载广告…");
    ASSERT_TRUE(a.watch());
    ASSERT_EQ(panel_title(a.run), "洗碗结算");
    EXPECT_TRUE(panel_shows(a.run, "已翻倍到账"));
    EXPECT_EQ(a.caption("本单翻倍奖励已领取"), "disabled 本单翻倍奖励已领取");
    EXPECT_TRUE(panel_shows(a.run, "广告奖励 +¥90.00，已保存并记入账本。"));
    // The wash money itself is already in cash, so doubling means one more payment of 9000 fen,
    // not 18000.
    EXPECT_EQ(a.g.state.economy.cash, cash + 9000);
    EXPECT_EQ(a.g.state.economy.ledger.front().label, "洗碗结算 · 广告翻倍");
    EXPECT_EQ(a.g.state.economy.wages, wages);         // not work income
    EXPECT_EQ(a.g.state.jobs.today_jobs, jobs_today);  // and not a job
    a.g.on_action("ad_double");                        // the same settlement twice: refused
    EXPECT_FALSE(a.ads.busy());
    EXPECT_EQ(a.g.state.economy.cash, cash + 9000);

    a.ads.state.rewards.settlement_claimed = 5;  // four more doublings elsewhere today
    ASSERT_TRUE(a.run.press("继续游戏"));
    wash_once(a, bot);
    // Taken again, because the second wash has paid its own wage in the meantime.
    cash = a.g.state.economy.cash;
    ASSERT_TRUE(a.run.press("看测试广告，再领 ¥90.00"));  // the sixth
    ASSERT_TRUE(a.watch());
    EXPECT_EQ(a.g.state.economy.cash, cash + 9000);
    EXPECT_EQ(a.ads.state.rewards.settlement_claimed, 6);

    ASSERT_TRUE(a.run.press("继续游戏"));
    // The wash still pays and its page still opens; only the doubling is refused, by the button
    // and by the action.
    wash_once(a, bot);  // the seventh
    EXPECT_EQ(a.caption("今日翻倍次数已用完"), "disabled 今日翻倍次数已用完");
    EXPECT_TRUE(panel_shows(a.run, "每游戏日最多6次结算翻倍；原收益不受影响。"));
    a.g.on_action("ad_double");
    EXPECT_FALSE(a.ads.busy());
}

// An advert that ends without a verified reward pays nothing and uses no claim; the note
// says which way it ended, as a toast on the board and on the settlement page itself.
TEST(RewardAds, AnAdvertWithoutAVerifiedRewardUsesNoClaim) {
    struct Case {
        const char* outcome;
        const char* note;
    };
    const Case cases[] = {
        {"rejected", "平台未通过奖励验证，本次没有扣除领取次数。"},
        {"skipped", "本次已提前退出，没有扣除领取次数。"},
        {"video_error", "广告播放失败，没有扣除领取次数。"},
        {"error", "暂时没有可播放的广告，请稍后再试。没有扣除领取次数。"},
    };
    for (const Case& c : cases) {
        for (bool settlement : {false, true}) {
            // The service works through the outcomes in order: the first advert ends as the row
            // says, the second is verified. This lets one game show both the refusal and that the
            // next try still works.
            Android a((std::string(R"({"compliance": {"consent_stored": true,
                "step_seconds": 0.05}, "ads": {"load_seconds": 0.2, "show_seconds": 0.3,
                "outcomes": [")") +
                       c.outcome + R"(", "verified"]}})")
                          .c_str());
            ASSERT_TRUE(a.offer_advert(settlement));
            ASSERT_TRUE(a.run.press("同意并观看"));
            // Taken after consent, while the advert is already loading, so any change in cash
            // comes from the advert.
            int64_t cash = a.g.state.economy.cash;
            ASSERT_TRUE(a.watch());
            EXPECT_EQ(a.g.state.economy.cash, cash) << c.outcome;
            // The board and the settlements are counted separately, three and six a day. Both must
            // still be at their full number here.
            EXPECT_EQ(a.ads.state.rewards.remaining(a.g.state.economy.day,
                                                    settlement ? "settlement" : "sponsor"),
                      settlement ? 6 : 3);
            // A pending id left behind would mean that the request was still open after its advert
            // had ended.
            EXPECT_TRUE(a.ads.state.rewards.pending.empty());
            if (settlement) {
                EXPECT_EQ(panel_title(a.run), "洗碗结算");
                EXPECT_TRUE(panel_shows(a.run, c.note)) << c.outcome;
            } else {
                EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告");
                EXPECT_EQ(a.g.last_toast(), c.note);
            }
            // The next one is verified and paid.
            ASSERT_TRUE(
                a.run.press(settlement ? "看测试广告，再领 ¥90.00" : "观看测试广告 · 领取500元"));
            ASSERT_TRUE(a.watch());
            // The gain is measured from before the first advert, so this also shows that the
            // failed one left nothing to be paid later.
            EXPECT_EQ(a.g.state.economy.cash, cash + (settlement ? 9000 : 50000)) << c.outcome;
        }
    }
}

// The two seconds of loading leave time to press cancel, and the second of showing leaves time to
// try the back key.
TEST(RewardAds, LoadingCanBeCancelledButAShowingAdvertCannotBeLeft) {
    Android a(R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                 "ads": {"load_seconds": 2, "show_seconds": 1}})");
    a.open_board();
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    ASSERT_TRUE(a.run.press("同意并观看"));
    ASSERT_TRUE(a.run.press("取消加载，继续游戏"));
    EXPECT_EQ(panel_title(a.run), "正在取消加载…");
    EXPECT_EQ(a.run.visible_button("取消加载，继续游戏"), nullptr);
    EXPECT_TRUE(a.run.visible_button("关闭")->disabled());
    EXPECT_EQ(a.ads.phase, "loading");  // until the service ends the request
    // Taken once for the whole test. After two cancelled adverts it must be unchanged, and after
    // the one that is watched to its end it must be higher by exactly 50000.
    int64_t cash = a.g.state.economy.cash;
    ASSERT_TRUE(a.watch());
    EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告");
    EXPECT_EQ(a.g.last_toast(), "本次未获得有效奖励确认，没有扣除领取次数。");
    EXPECT_EQ(a.ads.state.rewards.remaining(a.g.state.economy.day), 3);

    // The back key cancels a loading advert too.
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    a.run.tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(panel_title(a.run), "正在取消加载…");
    ASSERT_TRUE(a.watch());
    EXPECT_EQ(a.g.state.economy.cash, cash);

    // While it shows, the back key does nothing at all.
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    // Waits for the phase rather than for a fixed time, because during loading the same key would
    // cancel the advert.
    ASSERT_TRUE(play_until(a.run, [&] { return a.ads.phase == "showing"; }));
    a.run.tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(panel_title(a.run), "广告播放中");
    EXPECT_EQ(a.ads.phase, "showing");
    // The advert runs on to its normal end after the ignored key and is paid as usual.
    ASSERT_TRUE(a.watch());
    EXPECT_EQ(a.g.state.economy.cash, cash + 50000);
}

// A verified reward is paid only together with a successful save: a failing save leaves
// the cash as it was and keeps the request for a retry, and the retry pays it once.
TEST(RewardAds, AVerifiedRewardWhoseSaveFailsIsPaidByTheNextSuccessfulSave) {
    for (bool settlement : {false, true}) {
        Android a;
        ASSERT_TRUE(a.offer_advert(settlement));
        ASSERT_TRUE(a.run.press("同意并观看"));
        ASSERT_TRUE(a.ads.busy());
        // Copied now, because the session is emptied when the request ends and the id is needed
        // for the checks after that.
        std::string id = a.ads.session;
        // Whole dumps are kept, not just the cash, so any part of a payment left in place after
        // the failed save would show, whether in the ledger, the claims or the receipts.
        json economy = a.g.state.economy.dump();
        json rewards = a.ads.state.rewards.dump();
        // Blocked only once the advert is under way, because a request does not start at all
        // without a successful save.
        a.g.store().blocked = true;  // the disk refuses from here on
        ASSERT_TRUE(a.watch());

        EXPECT_EQ(a.g.state.economy.dump(), economy);  // nothing paid, nothing half-paid
        EXPECT_EQ(a.ads.state.rewards.dump(), rewards);
        EXPECT_EQ(a.ads.unsettled, id);
        EXPECT_EQ(a.ads.state.rewards.pending, id);
        // The service keeps the reward on its side until the game acknowledges it, which must not
        // happen before the save has worked.
        EXPECT_EQ(ad_service(a.run).pendingVerified(), id);  // not acknowledged
        const char* retry = settlement ? "重试保存已确认的奖励" : "重试保存已验证的奖励";
        EXPECT_EQ(a.caption(retry), retry);
        if (settlement) {
            EXPECT_TRUE(panel_shows(a.run, "广告奖励已确认，保存成功后到账，无需再次观看。"));
        } else {
            EXPECT_TRUE(panel_shows(a.run, "上次奖励未能写入存档，保存成功后才会到账。"));
            EXPECT_EQ(a.g.last_toast(), "奖励已确认，但保存失败。请在当前页面重试保存。");
        }
        // Meanwhile a finished job makes no new offer.
        EXPECT_FALSE(a.ads.prepare_settlement(4000, "街坊委托结算", "送到了。"));

        // A failed retry changes nothing and leaves the button up, so it can be pressed again
        // below.
        ASSERT_TRUE(a.run.press(retry));  // still failing
        EXPECT_EQ(a.g.last_toast(), "奖励已确认但保存失败，请在当前页面重试保存。");
        EXPECT_EQ(a.g.state.economy.dump(), economy);

        a.g.store().blocked = false;
        int64_t cash = a.g.state.economy.cash;
        ASSERT_TRUE(a.run.press(retry));
        int64_t amount = settlement ? 9000 : 50000;
        EXPECT_EQ(a.g.state.economy.cash, cash + amount);
        EXPECT_TRUE(a.ads.unsettled.empty());
        // The id is now on record as paid, and the service has nothing left to report for it.
        EXPECT_TRUE(a.ads.state.rewards.has_receipt(id));
        EXPECT_EQ(ad_service(a.run).pendingVerified(), "");
        // The file must hold the new cash too. It is read as a double, so the expected sum is
        // converted to compare like with like.
        EXPECT_EQ(saved(a.t)["economy"]["cash"].get<double>(), static_cast<double>(cash + amount));
        // Raised once more after the success: the cash must not grow a second time.
        a.g.on_action("ad_retry_save");  // nothing left to pay
        EXPECT_EQ(a.g.state.economy.cash, cash + amount);
        EXPECT_EQ(a.run.visible_button(retry), nullptr);
    }
}

// Two saves are tested, the one that stores the consent and the one that stores the request. If
// either fails, no advert starts.
TEST(RewardAds, NothingStartsWithoutASuccessfulSave) {
    Android a;
    a.open_board();
    a.g.store().blocked = true;
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    ASSERT_TRUE(a.run.press("同意并观看"));
    EXPECT_EQ(a.g.last_toast(), "设置未保存，请稍后再试。");
    // The consent is taken back when it cannot be stored, and the service stays offline.
    EXPECT_FALSE(a.ads.state.rewards.consent);
    EXPECT_FALSE(ad_service(a.run).online());
    EXPECT_FALSE(a.ads.busy());

    a.g.store().blocked = false;
    // The consent page is still open after the failure, so the same button works once saving does.
    ASSERT_TRUE(a.run.press("同意并观看"));
    ASSERT_TRUE(a.watch());
    a.g.store().blocked = true;
    int64_t cash = a.g.state.economy.cash;
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    EXPECT_EQ(a.g.last_toast(), "进度未能保存，暂时不能领取广告奖励。");
    EXPECT_FALSE(a.ads.busy());
    EXPECT_TRUE(a.ads.state.rewards.pending.empty());
    // One of the three claims went to the advert watched above; the refused request used none.
    EXPECT_EQ(a.ads.state.rewards.remaining(a.g.state.economy.day), 2);
    // An advert takes about 0.9 seconds here, 0.3 to load and 0.6 to show, so three seconds would
    // be enough for one started by mistake to be paid.
    a.run.play(3);
    EXPECT_EQ(a.g.state.economy.cash, cash);
}

TEST(RewardAds, ConsentCanBeWithdrawnFromThePrivacyPage) {
    Android a;
    a.open_board();
    ASSERT_TRUE(a.run.press("广告与隐私说明"));
    EXPECT_EQ(panel_title(a.run), "广告与隐私");
    EXPECT_TRUE(panel_shows(a.run, CitySponsorPages::PRIVACY_TEXT));
    EXPECT_NE(a.run.visible_button("返回赞助牌"), nullptr);  // no consent to withdraw yet
    // Consent is given through the action id instead of the button, and the following wait makes
    // sure that no advert is still running when the page is opened again.
    a.g.on_action("ad_consent");
    ASSERT_TRUE(a.watch());
    ASSERT_TRUE(a.run.press("广告与隐私说明"));
    ASSERT_TRUE(a.run.press("关闭广告授权"));
    EXPECT_FALSE(a.ads.state.rewards.consent);
    EXPECT_FALSE(ad_service(a.run).online());
    EXPECT_EQ(a.g.last_toast(), "已停止请求广告；下次启动也不会初始化广告服务。");
    EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告");
    // The withdrawal must reach the file, or the next start would load the old consent.
    EXPECT_EQ(saved(a.t)["reward_ads"]["consent"], false);
}

TEST(RewardAds, ATaxiFareOffersTheNextPassengerAndWaitsForTheCarToStand) {
    struct Case {
        double speed;
        const char* caption;
    };
    // A speed of 5 still counts as standing, 6 does not.
    const Case cases[] = {
        {0, "看测试广告，再领 ¥30.00"},
        {5, "看测试广告，再领 ¥30.00"},
        {6, "disabled 完成手头工作、停稳后再领取"},
    };
    Android a;
    // The car is out and has no passenger, the state between two fares.
    a.g.player().set_driving(true);
    a.g.state.taxi_stage = TaxiStage::returning;
    ASSERT_TRUE(a.ads.prepare_settlement(3000, "载客结算", "车费 ¥30.00", "taxi_menu"));
    for (const Case& c : cases) {
        // The page is opened directly after the speed is set, with no frame in between that could
        // change the speed.
        a.g.player().velocity = {c.speed, 0};
        a.ads.open_settlement();
        std::string got;
        for (const char* caption : {"看测试广告，再领 ¥30.00", "完成手头工作、停稳后再领取"})
            if (engine::Button* b = a.run.visible_button(caption))
                got = (b->disabled() ? "disabled " : "") + b->caption;
        EXPECT_EQ(got, c.caption) << c.speed;
    }
    a.g.player().velocity = {};
    a.ads.open_settlement();
    EXPECT_NE(a.run.visible_button("回到街区"), nullptr);
    // Pressing this runs the follow-up action given to prepare_settlement, here the taxi menu.
    ASSERT_TRUE(a.run.press("继续接客"));
    EXPECT_EQ(panel_title(a.run), "出租车调度");

    // The settlement is the same as before and still names the taxi menu, but the page offers that
    // only in the car.
    a.g.player().set_driving(false);  // on foot the page only goes on
    a.ads.open_settlement();
    EXPECT_NE(a.run.visible_button("继续游戏"), nullptr);
    EXPECT_EQ(a.run.visible_button("继续接客"), nullptr);
}

TEST(RewardAds, ARewardPaysOverdueInstallmentsFirstAndSaysHowMuch) {
    Android a;
    // The reward of 50000 fen first covers the 30000 overdue, which leaves 20000 in cash. Starting
    // from zero makes the split easy to read from the balance.
    a.g.state.economy.cash = 0;
    a.g.state.economy.debt_plan.arrears = 30000;
    a.open_board();
    ASSERT_TRUE(a.run.press("观看测试广告 · 领取500元"));
    ASSERT_TRUE(a.run.press("同意并观看"));
    ASSERT_TRUE(a.watch());
    EXPECT_EQ(a.ads.reward_repaid, 30000);
    EXPECT_EQ(a.g.state.economy.cash, 20000);  // the food reserve stays
    EXPECT_EQ(a.g.last_toast(), "广告奖励 +¥500.00，已保存并记入账本。其中¥300.00已自动还款。");
}

namespace {

// Marks a column of the table where the event must leave things as they were. It is defined above
// the table because the table copies it while it is being initialised, and within one file that
// runs from top to bottom.
const std::string UNCHANGED = "<unchanged>";
const char* const NO_REWARD = "本次未获得有效奖励确认，没有扣除领取次数。";

struct AdEvent {
    const char* kind;
    // The phase expected right after the event, whichever phase the advert was in before.
    std::string phase;  // after it
    std::string page;
    // What the event itself adds to the cash, in fen, checked before the request has ended.
    int64_t paid;
    const char* note;  // the board's toast once the request ends
};
// The expected result depends on the event alone: the same row holds in all three phases, so
// "shown" leads back to showing even from verifying. "verified" pays at once without moving the
// phase, while "finished", "cancelled" and "error" end the request. An unknown kind changes
// nothing.
const AdEvent AD_EVENTS[] = {
    {"opening", "showing", "广告播放中", 0, NO_REWARD},
    {"shown", "showing", "广告播放中", 0, NO_REWARD},
    {"verified", UNCHANGED, UNCHANGED, 50000, "广告奖励 +¥500.00，已保存并记入账本。"},
    {"rejected", UNCHANGED, UNCHANGED, 0, "平台未通过奖励验证，本次没有扣除领取次数。"},
    {"skipped", UNCHANGED, UNCHANGED, 0, "本次已提前退出，没有扣除领取次数。"},
    {"video_error", UNCHANGED, UNCHANGED, 0, "广告播放失败，没有扣除领取次数。"},
    {"closed", "verifying", "广告已关闭", 0, NO_REWARD},
    {"finished", "idle", "街坊赞助 · 测试广告", 0, NO_REWARD},
    {"cancelled", "idle", "街坊赞助 · 测试广告", 0, NO_REWARD},
    {"error", "idle", "街坊赞助 · 测试广告", 0,
     "暂时没有可播放的广告，请稍后再试。没有扣除领取次数。"},
    {"bogus", UNCHANGED, UNCHANGED, 0, NO_REWARD},
};

struct AdPhase {
    const char* name;
    // The events to post, in this order, to bring a newly started request into the phase. Loading
    // needs none, because a request begins there.
    std::vector<const char*> road;
};
const AdPhase AD_PHASES[] = {
    {"loading", {}}, {"showing", {"shown"}}, {"verifying", {"shown", "closed"}}};

class AdPhases : public ::testing::TestWithParam<AdPhase> {};

}  // namespace

// Every event kind in each phase of an advert, with its own id and another one, and the
// same event again after its request ended.
TEST_P(AdPhases, EveryEventInThePhase) {
    const AdPhase& p = GetParam();
    // The load takes a day, so the service adds no events of its own between the ones posted here.
    const char* silent = R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                             "ads": {"load_seconds": 86400}})";
    // The target id is a parameter, so the same helper can address the current request, an ended
    // one or a foreign one.
    auto post = [](Android& a, const char* kind, const std::string& to) {
        ad_service(a.run).ad_event.post(kind, to, "");
        a.run.app.step(1.0 / 60.0);
    };
    // Opens the board, agrees to the adverts and walks the road to the phase. The id is returned
    // by value because the session is empty after the request ends. The checks are non-fatal
    // because a lambda that returns a value cannot use ASSERT.
    auto start = [&](Android& a) {
        a.open_board();
        EXPECT_TRUE(a.run.press("观看测试广告 · 领取500元"));
        EXPECT_TRUE(a.run.press("同意并观看"));
        for (const char* kind : p.road) post(a, kind, a.ads.session);
        EXPECT_EQ(a.ads.phase, p.name);
        return a.ads.session;
    };
    for (const AdEvent& e : AD_EVENTS) {
        // Each event gets a new game, since most of them alter the phase or the claims for
        // whatever would follow.
        Android a(silent);
        std::string id = start(a);
        std::string page = panel_title(a.run);
        int64_t cash = a.g.state.economy.cash;
        std::string label = std::string(p.name) + " + " + e.kind;

        post(a, e.kind, id);
        EXPECT_EQ(a.ads.phase, e.phase == UNCHANGED ? p.name : e.phase) << label;
        EXPECT_EQ(panel_title(a.run), e.page == UNCHANGED ? page : e.page) << label;
        // Checked before the request is closed, which shows that a verified reward is paid when it
        // is confirmed and not when the advert ends.
        EXPECT_EQ(a.g.state.economy.cash, cash + e.paid) << label;

        // Events that do not end the request themselves are followed by "finished", so each row
        // arrives at the idle board. There the toast must still name the row's own outcome, not a
        // general one.
        if (a.ads.busy()) post(a, "finished", id);
        EXPECT_EQ(a.ads.phase, "idle") << label;
        EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告") << label;
        EXPECT_EQ(a.g.last_toast(), e.note) << label;
        EXPECT_TRUE(a.ads.session.empty());
        // After its end the request's events change nothing.
        int64_t after = a.g.state.economy.cash;
        // The event is repeated, then the two that would do most harm if taken late: "verified"
        // could pay a second time and "shown" could bring the advert page back.
        for (const char* kind : {e.kind, "verified", "shown"}) post(a, kind, id);
        EXPECT_EQ(a.ads.phase, "idle") << label;
        EXPECT_EQ(a.g.state.economy.cash, after) << label;
        EXPECT_EQ(panel_title(a.run), "街坊赞助 · 测试广告") << label;
    }
    // Every kind with another request's id, one after the other: none is taken.
    Android a(silent);
    // One game is enough here, because each event must be ignored and so leaves the phase as it
    // was for the next one.
    start(a);
    std::string page = panel_title(a.run);
    int64_t cash = a.g.state.economy.cash;
    for (const AdEvent& e : AD_EVENTS) {
        // The id differs from the running session's, so even "verified" must neither pay nor move
        // the page.
        post(a, e.kind, std::string(32, 'e'));
        EXPECT_EQ(a.ads.phase, p.name) << p.name << " + " << e.kind << " (other id)";
        EXPECT_EQ(panel_title(a.run), page) << p.name << " + " << e.kind << " (other id)";
    }
    EXPECT_EQ(a.g.state.economy.cash, cash);
}

// The phase's name becomes the last part of the test's name, so a failure reads as .../loading
// instead of .../0. GoogleTest wants such names unique and made of letters, digits or underscores,
// which limits what a new phase can be called.
INSTANTIATE_TEST_SUITE_P(RewardAds, AdPhases, ::testing::ValuesIn(AD_PHASES),
                         [](const auto& phase) { return std::string(phase.param.name); });
