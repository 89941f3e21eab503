// Every gate screen and every sponsor page fits its text: each label, paragraph and button
// caption measured with the game font at its size stays inside its rect and its parent.
#include "sim_fixture.h"
#include "ui/layout_check.h"

using namespace simfx;

namespace {

// Both delays are a full day in seconds, so the simulated services send nothing of their own
// during a test and the screens change only through the events posted here.
constexpr const char* SILENT = R"({"compliance": {"consent_stored": true, "step_seconds": 86400},
                                   "ads": {"load_seconds": 86400}})";

// The event carries the request id that is current at the time of the call, so several posts in a
// row each answer the request then open. The frame after it lets the game take the event in.
void post(GameRun& run, const char* kind, int64_t code) {
    gate_service(run).compliance_event.post(kind, run.game.compliance().state.request_id, code);
    run.app.step(1.0 / 60.0);
}

void expect_fits(const engine::Control* top, const engine::Canvas& canvas,
                 const std::string& what) {
    // A fatal check in a helper leaves only the helper. It guards the dereference below, while the
    // test itself goes on to its next screen. The problems are added as non-fatal failures, so a
    // single run lists them all.
    ASSERT_NE(top, nullptr) << what;
    // The check sizes the texts first, as a frame would, so it needs the control itself.
    for (const std::string& p : layout_check::problems(const_cast<engine::Control&>(*top), canvas))
        ADD_FAILURE() << what << ": " << p;
}

}  // namespace

TEST(PlatformLayout, EveryGateScreenFits) {
    struct Case {
        const char* name;
        // Takes a newly started game to the screen under test. An empty function means that the
        // first screen is already the one wanted.
        std::function<void(GameRun&)> reach;
        // True unless a row says otherwise. Only the unconfigured row sets it to false, to start
        // without the services.
        bool android = true;
    };
    const Case cases[] = {
        {"unconfigured", [](GameRun&) {}, false},
        {"initializing", [](GameRun&) {}},
        {"login", [](GameRun& r) { post(r, "login", 0); }},
        {"authenticating", [](GameRun& r) { post(r, "authenticating", 0); }},
        {"ready", [](GameRun& r) { post(r, "cancelled", 0); }},
        {"consent", [](GameRun& r) { post(r, "result", -2); }},
        {"restricted 1030", [](GameRun& r) { post(r, "result", 1030); }},
        {"restricted 1050", [](GameRun& r) { post(r, "result", 1050); }},
        {"restricted 1100 unsaved",
         [](GameRun& r) {
             // The 500 result is handled while saving still works. Saving is blocked after that,
             // so only the 1100 result meets a save that fails.
             post(r, "result", 500);
             r.game.store().blocked = true;
             post(r, "result", 1100);
         }},
        {"error", [](GameRun& r) { post(r, "result", 4242); }},
        {"account",
         [](GameRun& r) {
             post(r, "result", 500);
             r.game.compliance().open_account();
         }},
        {"withdraw failed",
         [](GameRun& r) {
             post(r, "result", 500);
             r.game.compliance().open_account();
             // Blocked after the account page is open and before the logout, so the withdrawal is
             // the step whose save is refused.
             r.game.store().blocked = true;
             r.game.compliance().logout(true);
         }},
    };
    for (const Case& c : cases) {
        // A folder for each case, so nothing saved by one screen's run is loaded by the next.
        TempFolder t;
        GameRun run(c.android ? android(t.dir.string(), scenario(SILENT))
                              : android_without_services(t.dir.string()));
        c.reach(run);
        ASSERT_NE(gate(run), nullptr) << c.name;
        expect_fits(gate(run), run.app.canvas(), c.name);
    }
}

TEST(PlatformLayout, EverySponsorPageFits) {
    TempFolder t;
    // The gate answers quickly and lets the game in, while an advert takes a day to load. The
    // loading page therefore stays up until the test moves it on by hand.
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
        "step_seconds": 0.02}, "ads": {"load_seconds": 86400}})")));
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    run.dismiss_intro();
    CityRewardAds& ads = run.game.ads();
    const engine::Canvas& canvas = run.app.canvas();
    // The frame lets the page opened or the event posted just before take effect. The overlay is
    // read anew on each call, because the pages replace one another.
    auto check = [&](const std::string& what) {
        run.app.step(1.0 / 60.0);
        expect_fits(run.game.hud().overlay, canvas, what);
    };

    ads.open_board();
    check("board");
    // Three claims are the board's daily limit, so this page has no advert left to offer.
    ads.state.rewards.claimed = 3;
    ads.open_board();
    check("board, all claimed");
    // A non-empty id here means a confirmed reward that is not yet saved, which changes the board.
    // It is cleared again before the privacy pages.
    ads.unsettled = std::string(32, 'a');
    ads.open_board();
    check("board, a reward to save");
    ads.unsettled.clear();
    ads.open_privacy(true);
    check("privacy with the consent choice");
    ads.open_privacy(false);
    check("privacy without it");
    ads.state.rewards.consent = true;
    ads.open_privacy(false);
    check("privacy, consent given");

    // The longest receipt a settlement can hold scrolls inside its box.
    std::string long_detail;
    // Seventy lines of 28 characters come to 1960 characters.
    for (int i = 0; i < 70; ++i)
        long_detail += "准时送达 +¥52.00 · 小费 ¥16.00\n";  // 28 characters
    ASSERT_TRUE(ads.prepare_settlement(1000000, "外卖结算", long_detail));
    ads.open_settlement();
    check("settlement, the largest amount, a long receipt");
    // The last argument is the action that the page offers to go on with. Together with the
    // driving flag set below, it gives the taxi form of the page.
    ASSERT_TRUE(ads.prepare_settlement(3000, "载客结算", "车费 ¥30.00", "taxi_menu"));
    run.game.player().set_driving(true);
    ads.result_note = "奖励已确认，但保存失败。请在当前页面重试保存。";
    ads.open_settlement();
    check("settlement, taxi, a note");
    // Six doublings are the daily limit for settlements.
    ads.state.rewards.settlement_claimed = 6;
    ads.open_settlement();
    check("settlement, no doubling left");
    ads.unsettled = std::string(32, 'a');
    ads.open_settlement();
    check("settlement, a reward to save");
    // The leftovers of the settlement pages are undone from here on, because an unsaved reward, a
    // car in use or used-up claims would stand in the way of the sponsor request below.
    ads.unsettled.clear();
    ads.state.rewards.settlement_claimed = 0;
    run.game.player().set_driving(false);

    ads.state.rewards.claimed = 0;
    ad_service(run).setConsent(true);
    ads.open_board();
    ads.request("sponsor");
    ASSERT_TRUE(ads.busy());
    check("loading");
    // The load never finishes by itself here, so the cancelling page stays up until the next
    // event.
    ads.cancel_loading();
    check("cancelling");
    // The event has to carry the id of the session under way. The frame inside check then delivers
    // it, and the advert shows although it was being cancelled.
    ad_service(run).ad_event.post("shown", ads.session, "");
    check("showing");
    ad_service(run).ad_event.post("closed", ads.session, "");
    check("verifying");
}

// The privacy link's toast over each gate screen with a policy button, with an address long
// enough to wrap: it fits, shows the whole address, and keeps clear of the gate's buttons.
TEST(PlatformLayout, ThePrivacyToastFitsAndShowsTheWholeAddress) {
    const std::string url =
        "https://example.com/halfway/legal/privacy-policy/zh-hans/2024/index.html?from=game";
    // The empty entry leaves the first gate screen up. The other entry serves only as a flag for
    // posting the 1030 result.
    for (const char* results : {"", "1030"}) {
        TempFolder t;
        engine::sim::Scenario s = scenario(SILENT);
        s.compliance.privacy_url = url;
        GameOptions o = android(t.dir.string(), s);
        // The hook already set by android() is kept and called first in the new one. Replacing it
        // outright would lose the set-up it does. The added opener always fails, which is what
        // makes the game show the address in a toast.
        auto install = o.before_start;
        o.before_start = [install](engine::App& app) {
            install(app);
            app.platform().set_url_opener([](const std::string&) { return false; });
        };
        GameRun run(std::move(o));
        if (*results) post(run, "result", 1030);
        ASSERT_TRUE(run.press("阅读游戏隐私政策")) << results;
        run.app.step(1.0 / 60.0);
        const engine::Control* top = gate(run);
        ASSERT_NE(top, nullptr);
        expect_fits(top, run.app.canvas(), "privacy toast");
        const engine::Control* note = nullptr;
        const engine::Control* panel = nullptr;
        // The child named gate_note is the toast, and a child with another name is taken as the
        // panel.
        for (const auto& child : top->children())
            (child->name() == "gate_note" ? note : panel) = child.get();
        ASSERT_NE(note, nullptr);
        auto texts = all_of<engine::Paragraph>(*note);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts.front()->text, "无法打开浏览器，隐私政策地址：" + url);
        // Laid out at its own size and width, the text must need more than one line. Otherwise the
        // address would be too short to test the wrapping.
        EXPECT_GT(
            run.app.canvas()
                .layout_text(texts.front()->text, texts.front()->size, texts.front()->rect().w)
                .lines.size(),
            1u);
        // y grows downwards, so a button keeps clear of the toast when its bottom edge is at or
        // above the toast's top edge.
        for (const engine::Button* b : all_of<engine::Button>(*panel))
            EXPECT_LE(b->global_rect().bottom(), note->global_rect().top()) << b->caption;
    }
}
