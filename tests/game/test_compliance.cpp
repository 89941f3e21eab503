// The compliance gate played through the real inputs, over the simulated TapTap service.
#include <filesystem>

#include "bot.h"
#include "engine/files.h"
#include "sim_fixture.h"

using namespace simfx;

namespace {

// Any failed read comes back as the text "<missing>", so a comparison with a real save fails and
// prints something readable. That text is not JSON, so a test that parses the result stops there
// with an exception.
std::string slurp(const std::string& path) {
    auto s = engine::files::read_all(path, 1 << 24);
    return s ? *s : std::string("<missing>");
}

// The game is closed behind the gate: saved, HUD hidden, root suspended.
void expect_closed(GameRun& run) {
    // These four checks cover the lock flag, the suspended root, the hidden HUD and the gate
    // control itself. They are EXPECTs, so one run reports each side that disagrees instead of
    // stopping at the first.
    EXPECT_TRUE(run.game.compliance().locked);
    EXPECT_TRUE(run.game.suspended());
    EXPECT_FALSE(run.game.hud().root->visible());
    EXPECT_NE(gate(run), nullptr);
}

// Checks the same four things as expect_closed, turned round. A gate that is half open, for
// instance with the HUD back but the game still suspended, fails here.
void expect_open(GameRun& run) {
    EXPECT_FALSE(run.game.compliance().locked);
    EXPECT_FALSE(run.game.suspended());
    EXPECT_TRUE(run.game.hud().root->visible());
    EXPECT_EQ(gate(run), nullptr);
}

}  // namespace

// Follows a player who has not agreed yet through the whole gate: agreement, connection, sign-in,
// check, intro, play. The economy's minute is sampled behind the gate and compared twice later,
// once for standing still and once for moving.
TEST(Compliance, FirstStartAgreesSignsInIsVerifiedAndPlays) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": false}})")));
    EXPECT_EQ(gate_heading(run), "进入街区前");
    EXPECT_EQ(gate_buttons(run),
              (std::vector<std::string>{"阅读游戏隐私政策", "同意并继续", "不同意，退出游戏"}));
    expect_closed(run);
    EXPECT_TRUE(std::filesystem::exists(t.save_path()));  // saved on closing
    EXPECT_FALSE(run.game.hud().panel_open);              // no intro before play is allowed
    double minute = run.game.state.economy.minute;

    ASSERT_TRUE(run.press("同意并继续"));
    EXPECT_EQ(gate_heading(run), "正在连接认证服务…");
    EXPECT_EQ(gate_buttons(run),
              (std::vector<std::string>{"阅读游戏隐私政策", "取消并返回", "保存并退出"}));
    EXPECT_TRUE(gate_service(run).hasConsent());  // the service stored the agreement
    std::vector<std::string> seen;
    // The predicate also records what it sees. It appends a heading just when it differs from the
    // last one kept, so a screen that stays for many frames counts once, while one that came back
    // later would be listed again. The comparison below therefore checks the order of the screens
    // as well as their texts. Empty headings are skipped because that is what remains when the
    // gate goes.
    ASSERT_TRUE(play_until(run, [&] {
        std::string h = gate_heading(run);
        if (!h.empty() && (seen.empty() || seen.back() != h)) seen.push_back(h);
        return gate(run) == nullptr;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"正在连接认证服务…", "请完成 TapTap 登录",
                                              "正在核验可玩状态…"}));
    expect_open(run);
    // Exact equality on a double holds because nothing may be added to the minute while the gate
    // is closed; the advance of a single frame would already break it.
    EXPECT_EQ(run.game.state.economy.minute, minute);  // nothing moved behind the gate
    EXPECT_TRUE(run.game.hud().panel_open);            // the intro, now that play is allowed
    ASSERT_TRUE(run.press("出门，先挣一笔钱"));
    run.play(2);
    EXPECT_GT(run.game.state.economy.minute, minute);
}

TEST(Compliance, ALaterStartVerifiesByItselfBeforeTheIntro) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true}})")));
    EXPECT_EQ(gate_heading(run), "正在连接认证服务…");  // without any tap
    // Exactly one request: zero would mean that the start waited for a tap, two that the check was
    // begun twice.
    EXPECT_EQ(gate_service(run).requests(), 1);
    EXPECT_FALSE(run.game.hud().panel_open);
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    expect_open(run);
    EXPECT_TRUE(run.game.hud().panel_open);  // the intro comes only now
}

// Each row feeds one service result into a new game and compares the heading, the body where one
// is given, and the buttons. Whatever the verdict, the game has to stay closed behind the screen.
TEST(Compliance, EachVerdictShowsItsScreen) {
    struct Case {
        // Raw JSON that is pasted into the scenario below. Numbers go in bare, while the named
        // results carry their own escaped quotes so that they arrive as JSON strings.
        const char* results;
        const char* heading;
        const char* body;  // nullptr: not checked
        std::vector<std::string> buttons;
    };
    // Shared end of the restricted bodies. It says that the progress was saved, so these rows also
    // depend on the save made on closing having worked; a failed one gives another sentence, as
    // the last test of the file shows.
    const std::string restricted_tail = "\n\n进度已保存。\n请按认证服务的提示安排游戏时间。";
    // The two button sets differ in their second entry: after an error or a missing login the
    // player is sent to sign in, after a refusal to check again.
    const std::vector<std::string> retry = {"阅读游戏隐私政策", "TapTap 登录与认证", "切换账号",
                                            "保存并退出"};
    const std::vector<std::string> recheck = {"阅读游戏隐私政策", "重新核验", "切换账号",
                                              "保存并退出"};
    const Case cases[] = {
        {"1030", "暂时不能进入游戏", "当前不在允许游玩的时段。", recheck},
        {"1050", "暂时不能进入游戏", "本次可玩时长已用完。", recheck},
        {"1100", "暂时不能进入游戏", "当前账号不符合本游戏的年龄要求。", recheck},
        {"\"error\"", "认证未完成",
         "暂时无法确认可玩状态，请检查网络后重试。\n若持续失败，请联系开发者核对配置。\n\n"
         "在认证通过前，游戏保持暂停。",
         retry},
        {"\"timeout\"", "认证未完成", nullptr, retry},
        {"4242", "认证未完成", nullptr, retry},
        {"1000", "先登录，再出发", nullptr, retry},
        {"9002", "先登录，再出发", nullptr, retry},
    };
    // The folder and the game are made anew for each row, so neither a save nor an ended request
    // can reach the next verdict.
    for (const Case& c : cases) {
        TempFolder t;
        GameRun run(
            android(t.dir.string(), scenario(std::string(R"({"compliance": {"consent_stored": true,
                                      "timeout_seconds": 3, "results": )") +
                                             c.results + "}}")));
        // Waits on the state and not on the heading, since the heading is what gets tested. The
        // timeout row needs three seconds by its scenario, well inside the limit of 30.
        ASSERT_TRUE(play_until(
            run, [&] { return !run.game.compliance().state.pending(); }, 30))
            << c.results;
        // The wait above ends on the state alone; one more frame lets the screen catch up before
        // it is compared.
        run.app.step(1.0 / 60.0);
        EXPECT_EQ(gate_heading(run), c.heading) << c.results;
        std::string body = gate_body(run);
        // Restricted rows are told apart by their heading. Here c.body is turned into a
        // std::string and must not be nullptr; the rows that leave the body unchecked all have
        // other headings and take the other branch.
        if (std::string(c.heading) == "暂时不能进入游戏") {
            EXPECT_EQ(body, std::string(c.body) + restricted_tail) << c.results;
        } else if (c.body != nullptr) {
            EXPECT_EQ(body, c.body) << c.results;
        }
        EXPECT_EQ(gate_buttons(run), c.buttons) << c.results;
        expect_closed(run);
    }
}

// The results list is used up one entry per check: 1030 refuses the first, and 500 lets the second
// one in after the button is pressed.
TEST(Compliance, ARefusedPlayerCanCheckAgainAndGetsIn) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
                                     "results": [1030, 500]}})")));
    ASSERT_TRUE(play_until(run, [&] { return gate_heading(run) == "暂时不能进入游戏"; }));
    ASSERT_TRUE(run.press("重新核验"));
    EXPECT_EQ(gate_heading(run), "正在连接认证服务…");
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    expect_open(run);
}

// The play-time limit ends the session while a delivery is under way: the game is saved
// once at that moment, nothing moves or is lost while it is held, and after a new check
// the same delivery goes on to its settlement.
TEST(Compliance, ThePlayTimeLimitHoldsARunningDeliveryAndGivesItBack) {
    TempFolder t;
    // The 25 seconds of play have to last until the order is accepted and the target noted, and
    // then run out during the walk to the exit or the wait of up to 40 seconds after it. A change
    // that makes the bot's way to the counter longer may need a larger number.
    GameRun run(android(t.dir.string(),
                        scenario(R"({"compliance": {"consent_stored": true, "step_seconds": 0.2,
                                     "play_seconds": 25}, "ads": {"configured": false}})")));
    Bot bot(run);
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    run.dismiss_intro();
    ASSERT_TRUE(bot.go_to("restaurant"));
    bot.interact();  // into the shop
    ASSERT_TRUE(run.game.state.room);
    ASSERT_TRUE(bot.go_to("counter"));
    bot.interact();
    ASSERT_TRUE(bot.press("接这单"));
    ASSERT_TRUE(bot.watch_scene());
    ASSERT_FALSE(run.game.state.delivery.empty());
    // Kept as a copy, because the live field is compared with it after the hold.
    std::string target = run.game.state.delivery;

    // Walk until the service ends the session.
    bool exited = bot.go_to("exit");
    // The session may end while the bot is still walking, in which case go_to fails and the key
    // must not be pressed. Both outcomes are accepted here, which is why the room is looked at
    // again once the gate opens.
    if (exited) bot.interact();
    ASSERT_TRUE(play_until(
        run, [&] { return run.game.compliance().locked; }, 40));
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(gate_heading(run), "暂时不能进入游戏");
    EXPECT_EQ(gate_body(run),
              "本次可玩时长已用完。\n\n进度已保存。\n请按认证服务的提示安排游戏时间。");
    expect_closed(run);
    EXPECT_TRUE(run.game.compliance().save_ok);
    // The file is kept as raw text, so the later comparison notices any rewrite that changes so
    // much as one character. The quoted name shows that the running food job is in it.
    std::string saved = slurp(t.save_path());
    EXPECT_NE(saved.find("\"food\""), std::string::npos);
    // Elapsed job time, cash and clock are sampled while the game is held. Reading through
    // jobs.food needs a food job in progress, which the accepted order provides.
    double elapsed = run.game.state.jobs.food->elapsed;
    int64_t cash = run.game.state.economy.cash;
    double minute = run.game.state.economy.minute;
    run.play(40);  // the periodic save waits too: the file is the one written on closing
    EXPECT_EQ(slurp(t.save_path()), saved);
    EXPECT_EQ(run.game.state.jobs.food->elapsed, elapsed);
    EXPECT_EQ(run.game.state.economy.minute, minute);
    EXPECT_EQ(run.game.state.economy.cash, cash);
    EXPECT_EQ(run.game.state.delivery, target);

    ASSERT_TRUE(run.press("重新核验"));
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    expect_open(run);
    // The limit may have struck on either side of the shop door. If the player is still inside,
    // the delivery can't go on until the exit has been used.
    if (run.game.state.room) {
        ASSERT_TRUE(bot.go_to("exit"));
        bot.interact();
    }
    // Stop after stop (a gated door needs the customer called and a short wait).
    for (int tries = 0; tries < 8 && !run.game.state.delivery.empty(); ++tries) {
        // The stop is read from the state in each round, since finishing one may set the next. The
        // loop ends after eight rounds at the latest, so a delivery that is stuck fails the check
        // below instead of hanging the test.
        ASSERT_TRUE(bot.go_to(run.game.state.delivery));
        bot.interact();
        ASSERT_TRUE(bot.watch_scene());
        bot.wait(3.5);
    }
    EXPECT_TRUE(run.game.state.delivery.empty());
    EXPECT_GT(run.game.state.economy.cash, cash);
    EXPECT_EQ(panel_title(run), "外卖结算");
}

// Tries the ways out of the account screen in one session. Withdrawing comes last because it asks
// the app to quit.
TEST(Compliance, TheAccountScreenGoesBackSwitchesAndWithdraws) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
                                                     "step_seconds": 0.1}})")));
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    run.dismiss_intro();
    // Set to true by hand, so that the false found in the save at the end can only come from the
    // withdrawal.
    run.game.state.rewards.consent = true;

    run.game.hud().action.emit("account");  // the phone's account button
    EXPECT_EQ(gate_heading(run), "账号与隐私");
    EXPECT_EQ(gate_buttons(run), (std::vector<std::string>{"阅读游戏隐私政策", "返回街区",
                                                           "切换游戏账号", "撤回同意并退出"}));
    expect_closed(run);
    run.tap(SDL_SCANCODE_ESCAPE);  // the back key returns to the game, and nothing else
    expect_open(run);
    // The same key opens the pause panel when the root handles it. A closed panel shows that one
    // press was not used twice, by the gate and by the game.
    EXPECT_FALSE(run.game.hud().panel_open);

    run.game.hud().action.emit("account");
    ASSERT_TRUE(run.press("返回街区"));
    expect_open(run);

    run.game.hud().action.emit("account");
    ASSERT_TRUE(run.press("切换游戏账号"));
    // Switching drops the login but not the agreement, so the player lands on the sign-in screen
    // and not on the one with the agreement.
    EXPECT_EQ(gate_heading(run), "先登录，再出发");
    EXPECT_TRUE(gate_service(run).hasConsent());  // switching keeps the agreement
    ASSERT_TRUE(run.press("TapTap 登录与认证"));
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));

    run.game.hud().action.emit("account");
    ASSERT_TRUE(run.press("撤回同意并退出"));
    EXPECT_TRUE(run.app.quit_requested());
    EXPECT_FALSE(gate_service(run).hasConsent());
    EXPECT_EQ(run.game.compliance().state.phase, "consent");
    json saved = json::parse(slurp(t.save_path()));
    EXPECT_EQ(saved["reward_ads"]["consent"], false);  // advert consent went with it
}

// A withdrawal can fail in two places, the game's own save or the service's revocation. Either way
// the app must not quit, the agreement still counts as given, and the gate stays closed.
TEST(Compliance, AWithdrawalThatIsNotStoredHoldsTheGameUntilARetrySucceeds) {
    struct Case {
        const char* scenario;
        // True makes the game's save fail, false leaves the failing to the service. It also
        // decides how the retry ends, as the save can be repaired and the service keeps refusing.
        bool blocked_save;
    };
    const Case cases[] = {
        {R"({"compliance": {"consent_stored": true, "step_seconds": 0.1}})", true},
        {R"({"compliance": {"consent_stored": true, "step_seconds": 0.1,
             "revoke_fails": true}})",
         false},
    };
    for (const Case& c : cases) {
        TempFolder t;
        GameRun run(android(t.dir.string(), scenario(c.scenario)));
        ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        run.game.hud().action.emit("account");
        // Blocked once the account screen is up, so the save that fails is the one of the
        // withdrawal and not the one made when the game was closed for that screen.
        run.game.store().blocked = c.blocked_save;
        ASSERT_TRUE(run.press("撤回同意并退出"));
        EXPECT_EQ(gate_heading(run), "认证未完成") << c.blocked_save;
        EXPECT_EQ(gate_body(run),
                  "未能保存撤回同意的选择。\n请重试，保存成功后会退出游戏。\n\n"
                  "本次游戏已暂停，暂不会恢复认证。");
        // There is no button back to play here: apart from the policy, retrying is all that is
        // offered.
        EXPECT_EQ(gate_buttons(run),
                  (std::vector<std::string>{"阅读游戏隐私政策", "重试撤回并退出"}));
        EXPECT_FALSE(run.app.quit_requested());
        // A save that failed never reached the service.
        EXPECT_EQ(gate_service(run).hasConsent(), true);
        run.play(2);
        expect_closed(run);
        // In the first row the retry gets through the save and the service and quits. In the
        // second the scenario still refuses, so the player returns to the same screen.
        if (c.blocked_save) {
            run.game.store().blocked = false;
            ASSERT_TRUE(run.press("重试撤回并退出"));
            EXPECT_TRUE(run.app.quit_requested());
            EXPECT_FALSE(gate_service(run).hasConsent());
        } else {
            ASSERT_TRUE(run.press("重试撤回并退出"));  // the service refuses again
            EXPECT_FALSE(run.app.quit_requested());
            EXPECT_EQ(gate_heading(run), "认证未完成");
        }
    }
}

TEST(Compliance, WithoutTheServiceOnAndroidOnlyQuittingIsLeft) {
    TempFolder t;
    GameRun run(android_without_services(t.dir.string()));
    EXPECT_EQ(gate_heading(run), "认证服务尚未配置");
    EXPECT_EQ(gate_buttons(run), (std::vector<std::string>{"阅读游戏隐私政策", "退出游戏"}));
    EXPECT_TRUE(run.visible_button("阅读游戏隐私政策")->disabled());
    run.tap(SDL_SCANCODE_ESCAPE);  // does nothing behind the gate
    EXPECT_EQ(gate_heading(run), "认证服务尚未配置");
    EXPECT_FALSE(run.app.quit_requested());
    ASSERT_TRUE(run.press("退出游戏"));
    EXPECT_TRUE(run.app.quit_requested());
}

// With no gate to apply, can_play() is true from the start, the account action shows nothing, and
// back() answers false. That answer leaves the escape key to the root, which opens its pause
// panel.
TEST(Compliance, OnTheDesktopTheGateNeverShows) {
    TempFolder t;
    GameRun run(t.dir.string());
    CityCompliance& gate_ctl = run.game.compliance();
    EXPECT_FALSE(gate_ctl.applies());
    EXPECT_TRUE(gate_ctl.state.can_play());
    EXPECT_FALSE(run.game.hud().android);
    run.dismiss_intro();
    run.game.on_action("account");
    EXPECT_EQ(gate(run), nullptr);
    EXPECT_FALSE(gate_ctl.back());
    run.tap(SDL_SCANCODE_ESCAPE);  // the root's own back chain
    EXPECT_EQ(panel_title(run), "歇一会儿");
}

// The gate's toast, "" when none shows.
std::string gate_note(GameRun& run) {
    // Looks through the direct children of the gate for a visible control named gate_note and
    // returns the text of the first paragraph in it. No gate, a hidden note or a note without a
    // paragraph all give "".
    const engine::Control* g = gate(run);
    if (g == nullptr) return "";
    for (const auto& child : g->children())
        if (child->name() == "gate_note" && child->visible())
            for (const engine::Paragraph* p : all_of<engine::Paragraph>(*child)) return p->text;
    return "";
}

TEST(Compliance, OnlyAnHttpsPrivacyAddressIsOpenedAndAToastTellsWhereItLeads) {
    struct Case {
        const char* url;
        // Whether the policy button can be pressed; an empty address disables it.
        bool enabled;
        bool browser;  // the system opens addresses
        // Whether the address reached the opener, not whether a browser came up. In the second row
        // the opener is called and answers false, so opened is true although browser is false.
        bool opened;
        const char* note;
    };
    const Case cases[] = {
        {"https://example.com/privacy", true, true, true,
         "已在浏览器打开：https://example.com/privacy"},
        {"https://example.com/privacy", true, false, true,
         "无法打开浏览器，隐私政策地址：https://example.com/privacy"},
        {"http://example.com/privacy", true, true, false, "隐私政策地址不是安全链接，没有打开。"},
        {"javascript:alert(1)", true, true, false, "隐私政策地址不是安全链接，没有打开。"},
        {"", false, true, false, ""},
    };
    for (const Case& c : cases) {
        TempFolder t;
        engine::sim::Scenario s;
        s.compliance.privacy_url = c.url;
        s.compliance.consent_stored = false;
        std::vector<std::string> opened;
        GameOptions o = android(t.dir.string(), s);
        // android() has already filled before_start. The new hook runs the old one first, since
        // simply replacing it would lose the setup done there.
        auto install = o.before_start;
        const bool browser = c.browser;
        // The hook refers to opened, which is declared before the game and so outlives it. The
        // answer for the browser is copied into the hook instead.
        o.before_start = [&opened, install, browser](engine::App& app) {
            install(app);
            app.platform().set_url_opener([&opened, browser](const std::string& url) {
                opened.push_back(url);
                return browser;
            });
        };
        GameRun run(std::move(o));
        engine::Button* policy = run.visible_button("阅读游戏隐私政策");
        ASSERT_NE(policy, nullptr);
        EXPECT_EQ(!policy->disabled(), c.enabled) << c.url;
        EXPECT_EQ(gate_note(run), "");
        // The result of press is not looked at, because in the last row the button is disabled and
        // a failed press is expected. The number of opened addresses and the note tell what
        // happened.
        run.press("阅读游戏隐私政策");
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(gate_heading(run), "进入街区前");
        EXPECT_EQ(gate_note(run), c.note) << c.url;
        // It goes as the HUD's toast does; the screen stays.
        run.play(CityHUD::TOAST_SECONDS + 0.1);
        EXPECT_EQ(gate_note(run), "") << c.url;
        EXPECT_EQ(gate_heading(run), "进入街区前");
    }
}

TEST(Compliance, CancellingSignInReturnsToReadyAndTheOldRequestIsForgotten) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
                                                     "step_seconds": 0.5}})")));
    ASSERT_TRUE(play_until(run, [&] { return gate_heading(run) == "请完成 TapTap 登录"; }));
    // Taken before cancelling, so that a verdict can be sent afterwards under the abandoned id.
    // The code 500 would open the game if it were still accepted.
    std::string old_id = run.game.compliance().state.request_id;
    ASSERT_TRUE(run.press("取消并返回"));
    EXPECT_EQ(gate_heading(run), "先登录，再出发");
    // A late verdict of the abandoned request changes nothing.
    gate_service(run).compliance_event.post("result", old_id, 500);
    run.play(1);
    EXPECT_EQ(gate_heading(run), "先登录，再出发");
    expect_closed(run);
}

namespace {

const char* const ALLOWED = "";  // the game is open

struct GateEvent {
    const char* kind;
    int64_t code;
    // The screen after it, from a pending phase and from "allowed".
    const char* from_pending;
    // Both columns agree in each of the present rows: an event with the right id moves an open
    // game to the same screen as a pending one. They are separate so that a row can differ.
    const char* from_allowed;
};
// For "result" the code picks the screen, and the negative codes lead back to the agreement, also
// when they come with "login". An unknown kind ends on the error screen and is not ignored.
const GateEvent GATE_EVENTS[] = {
    {"initializing", 0, "正在连接认证服务…", "正在连接认证服务…"},
    {"login", 0, "请完成 TapTap 登录", "请完成 TapTap 登录"},
    {"authenticating", 0, "正在核验可玩状态…", "正在核验可玩状态…"},
    {"paused", 0, "正在核验可玩状态…", "正在核验可玩状态…"},
    {"result", 500, ALLOWED, ALLOWED},
    {"result", 1000, "先登录，再出发", "先登录，再出发"},
    {"result", 1050, "暂时不能进入游戏", "暂时不能进入游戏"},
    {"result", 4242, "认证未完成", "认证未完成"},
    {"result", -2, "进入街区前", "进入街区前"},  // the agreement is gone
    {"login", -3, "进入街区前", "进入街区前"},
    {"cancelled", 0, "先登录，再出发", "先登录，再出发"},
    {"bogus", 0, "认证未完成", "认证未完成"},
};

// How to reach each phase from a start with the agreement stored, by the events the service
// would send; the service itself is silenced (its steps are a day long).
struct GatePhase {
    // Serves both as the phase expected in the state and as the suffix of the test's name, so it
    // has to be unique and made of letters, digits or underscores.
    const char* name;
    // Events posted in this order under the id of the first request. It is empty for
    // "initializing", where a start with a stored agreement already stands.
    std::vector<std::pair<const char*, int64_t>> road;
    bool running;  // a request runs (its events are taken)
};
const GatePhase GATE_PHASES[] = {
    {"initializing", {}, true},
    {"login", {{"login", 0}}, true},
    {"authenticating", {{"authenticating", 0}}, true},
    {"allowed", {{"result", 500}}, true},
    {"restricted", {{"result", 1030}}, false},
    {"error", {{"result", 4242}}, false},
    {"ready", {{"cancelled", 0}}, false},
};

class GatePhases : public ::testing::TestWithParam<GatePhase> {};

}  // namespace

// Every event kind the service can send, in each phase of the gate, with the request's own
// id, with another id, and after its request ended: what the player sees afterwards.
TEST_P(GatePhases, EveryEventInThePhase) {
    const GatePhase& p = GetParam();
    const auto silent = scenario(R"({"compliance": {"consent_stored": true,
                                                     "step_seconds": 86400}})");
    // Brings a new game into the phase under test and hands back its request id, which later
    // events need in order to be accepted. The id's 32 characters matter further down, where a
    // foreign id of the same length is used.
    auto reach = [&](GameRun& run) {
        std::string id = run.game.compliance().state.request_id;
        EXPECT_EQ(id.size(), 32u);
        for (const auto& [kind, code] : p.road)
            gate_service(run).compliance_event.post(kind, id, code);
        run.app.step(1.0 / 60.0);
        EXPECT_EQ(run.game.compliance().state.phase, p.name);
        return id;
    };
    auto expect_screen = [](GameRun& run, const std::string& heading, const std::string& label) {
        EXPECT_EQ(gate_heading(run), heading) << label;
        if (heading.empty())
            expect_open(run);
        else
            expect_closed(run);
    };
    // A new game per event, as an accepted one changes the phase and the next row would start from
    // the wrong place.
    for (const GateEvent& e : GATE_EVENTS) {
        TempFolder t;
        GameRun run(android(t.dir.string(), silent));
        std::string id = reach(run);
        std::string before = gate_heading(run);
        gate_service(run).compliance_event.post(e.kind, id, e.code);
        run.app.step(1.0 / 60.0);
        // Without a running request even the right id is ignored: "restricted" plus a result of
        // 500 must still show the refusal. Otherwise the column for the open game or for the
        // pending phases applies.
        std::string expected = !p.running                         ? before
                               : std::string(p.name) == "allowed" ? e.from_allowed
                                                                  : e.from_pending;
        expect_screen(run, expected,
                      std::string(p.name) + " + " + e.kind + " " + std::to_string(e.code));
    }
    // Every kind with another request's id, one after the other: none is taken.
    TempFolder t;
    // One game is enough for all the foreign events, since none of them may change anything; the
    // first one taken by mistake shows in the heading after its own frame.
    GameRun run(android(t.dir.string(), silent));
    reach(run);
    std::string before = gate_heading(run);
    for (const GateEvent& e : GATE_EVENTS) {
        gate_service(run).compliance_event.post(e.kind, std::string(32, 'f'), e.code);
        run.app.step(1.0 / 60.0);
        expect_screen(run, before, std::string(p.name) + " + " + e.kind + " (other id)");
    }
    EXPECT_EQ(run.game.compliance().state.phase, p.name);
}

INSTANTIATE_TEST_SUITE_P(Compliance, GatePhases, ::testing::ValuesIn(GATE_PHASES),
                         [](const auto& phase) { return std::string(phase.param.name); });

// A request goes on after it has allowed play: the same id carries a new check, a second
// permission and then a refusal. Only the refusal ends it, and the last event shows that.
TEST(Compliance, AVerdictOtherThanAllowedClosesTheAccountScreen) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
                                                     "step_seconds": 86400}})")));
    CityCompliance& g = run.game.compliance();
    std::string id = g.state.request_id;
    gate_service(run).compliance_event.post("result", id, 500);
    run.app.step(1.0 / 60.0);
    run.dismiss_intro();
    run.game.on_action("account");
    ASSERT_EQ(gate_heading(run), "账号与隐私");
    // A check under way shows its own screen; its verdict brings the account screen back.
    gate_service(run).compliance_event.post("authenticating", id, 0);
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(gate_heading(run), "正在核验可玩状态…");
    gate_service(run).compliance_event.post("result", id, 500);
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(gate_heading(run), "账号与隐私");
    gate_service(run).compliance_event.post("result", id, 1050);
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(gate_heading(run), "暂时不能进入游戏");
    // The account screen came back after the permission above. Here it must be closed for good, or
    // it would cover the refusal or return once play is allowed again.
    EXPECT_FALSE(g.menu_open);
    // The request has ended: its later events are ignored.
    gate_service(run).compliance_event.post("result", id, 500);
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(gate_heading(run), "暂时不能进入游戏");
}

TEST(Compliance, ASaveThatFailsOnClosingIsToldOnTheRestrictedScreen) {
    TempFolder t;
    GameRun run(android(t.dir.string(), scenario(R"({"compliance": {"consent_stored": true,
                                                     "step_seconds": 86400}})")));
    std::string id = run.game.compliance().state.request_id;
    gate_service(run).compliance_event.post("result", id, 500);
    run.app.step(1.0 / 60.0);
    // Waits for the writer to finish, so that the text read next is the final file and no earlier
    // save can still change it. The block is set after that, and the verdict then triggers the
    // save that fails.
    run.game.store().flush();
    std::string before = slurp(t.save_path());
    run.game.store().blocked = true;
    gate_service(run).compliance_event.post("result", id, 1050);
    run.app.step(1.0 / 60.0);
    EXPECT_FALSE(run.game.compliance().save_ok);
    EXPECT_EQ(
        gate_body(run),
        "本次可玩时长已用完。\n\n存档写入失败，原有文件已保留。\n请按认证服务的提示安排游戏时间。");
    EXPECT_EQ(slurp(t.save_path()), before);
}
