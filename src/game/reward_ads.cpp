/*
 * Runs the rewarded adverts: a fixed sum of cash from the sponsor board, and a second payment of a
 * finished job's income. A button's command passes through handle() and request(), which saves the
 * request under an id before the service sees it. The service's events come back through
 * _on_event(), where a verified one leads to pay() and a final one to _end() and the page in
 * `surface`. `phase` blocks pages and requests while one is running, and `unsettled` holds a
 * verified reward whose save failed. setup() must run first, as it finds the service.
 */
#include "game/reward_ads.h"

#include "core/strf.h"
#include "engine/app.h"
#include "engine/plugins.h"
#include "ui/hud.h"
#include "ui/sponsor_pages.h"
#include "world/player.h"

#ifndef HALFWAY_AD_AGREEMENT_URL
#define HALFWAY_AD_AGREEMENT_URL "https://www.taptap.cn/doc/privacy-policy/"
#endif

const char* const CityRewardAds::AGREEMENT_URL = HALFWAY_AD_AGREEMENT_URL;

namespace {

constexpr double STILL_SPEED = 5.0;  // a car at or below this stands still enough

const char* const WATCH_NOTE = "广告奖励由平台验证后发放，失败不扣次数。";
const char* const WATCH_NOTE_TEST =
    "当前为测试广告，仅用于功能验证。\n奖励为游戏现金，平台验证后发放。";
const char* const DOUBLE_NOTE = "原收益已到账；看完并获得广告奖励确认后，加发同额收益。";

}  // namespace

CityRewardAds::CityRewardAds(GameState& game_state, const Parts& parts, Toaster& toaster,
                             Saver& saver)
    : state(game_state),
      app_(parts.app),
      player_(parts.player),
      hud_(parts.hud),
      toaster_(toaster),
      saver_(saver) {}

CityRewardAds::~CityRewardAds() {
    // The plugin outlives the game; no event may reach a controller that is gone.
    if (bridge != nullptr && connection_ != 0) bridge->ad_event.signal.disconnect(connection_);
}

void CityRewardAds::setup() {
    // Noted here, not shown: an unclaimed offer from the save gets its page later, when the root
    // finds nothing else open.
    resume_settlement = !state.rewards.offer.empty() && !state.rewards.offer.claimed;
    // The cast gives null both for an absent plugin and for one of another type, so the two cases
    // share the branch below.
    bridge =
        dynamic_cast<engine::TapRewardBridge*>(app_.find_plugin(engine::TapRewardBridge::NAME));
    if (bridge == nullptr) {
        // Nobody can have verified the saved request: drop it without using a claim. An offer
        // left from a build that had the service cannot be taken up here: it never reopens.
        state.rewards.cancel(state.rewards.pending);
        state.rewards.offer = {};
        resume_settlement = false;
        return;
    }
    connection_ = bridge->ad_event.signal.connect(
        [this](const std::string& kind, const std::string& id, const std::string& detail) {
            _on_event(kind, id, detail);
        });
    bridge->setConsent(state.rewards.consent);
    std::string receipt = bridge->pendingVerified();
    // A verified receipt found at start is either paid already, and then only acknowledged, or
    // still eligible, and then paid now. In all other cases the pending request is cancelled at
    // the end.
    if (!receipt.empty() && state.rewards.has_receipt(receipt)) {
        // Paid before the interruption; the service only missed the acknowledgement.
        bridge->acknowledge(receipt);
    } else if (state.rewards.eligible(receipt)) {
        // The run that asked is over, so the page and the sum are recovered from the saved
        // request.
        surface = state.rewards.pending_kind == "settlement" ? "settlement" : "board";
        reward_amount = state.rewards.pending_amount;
        starting_ = true;
        pay(receipt);
        starting_ = false;
        // Must not fall through to the cancel below: if the save failed, pay() has put the request
        // back, and the retry needs it.
        return;
    }
    // A saved request the service never verified ends here, so that it cannot hold up
    // every later request.
    state.rewards.cancel(state.rewards.pending);
}

// These names must match the ones set in request(), _on_event() and _end(). A phase missing here
// would let a page or a second request open over a running advert.
bool CityRewardAds::busy() const {
    return phase == "loading" || phase == "showing" || phase == "verifying";
}

bool CityRewardAds::available() const {
    return bridge != nullptr && bridge->isConfigured();
}

bool CityRewardAds::test_mode() const {
    return available() && bridge->isTestMode();
}

bool CityRewardAds::_driving_faster_than(double speed) const {
    return player_.driving() && player_.velocity.length() > speed;
}

// True means that the press is used up. While loading it cancels; during the advert and its check
// it does nothing, but still keeps the press from closing the page.
bool CityRewardAds::back() {
    if (phase == "loading") {
        cancel_loading();
        return true;
    }
    return busy();
}

bool CityRewardAds::interact() {
    if (!has_service() || state.room || player_.driving() || state.nearest != "sponsor")
        return false;
    open_board();
    return true;
}

bool CityRewardAds::handle(const GameCommand& command) {
    switch (command.kind) {
        case Command::ad_watch:
        case Command::ad_double: {
            bool settlement = command.kind == Command::ad_double;
            // Stored before the consent question, because ad_consent carries no reason of its own:
            // it reads `surface` to go on with the request that led to the privacy page.
            surface = settlement ? "settlement" : "board";
            if (!state.rewards.consent)
                open_privacy(true);
            else
                request(settlement ? "settlement" : "sponsor");
            return true;
        }
        case Command::ad_consent:
            state.rewards.consent = true;
            // Consent counts only once it is stored. When the save fails the flag goes back, and
            // the service is not told.
            if (!saver_.save_now()) {
                state.rewards.consent = false;
                toaster_.toast("设置未保存，请稍后再试。");
                return true;
            }
            if (bridge != nullptr) bridge->setConsent(true);
            request(surface == "settlement" ? "settlement" : "sponsor");
            // A request that could not start leaves the privacy page: the page behind it
            // says why.
            if (!busy()) _return_to_page();
            return true;
        case Command::ad_revoke:
            state.rewards.consent = false;
            if (bridge != nullptr) bridge->setConsent(false);
            saver_.save_now();
            toaster_.toast("已停止请求广告；下次启动也不会初始化广告服务。");
            open_board();
            return true;
        case Command::ad_retry_save:
            pay(unsettled);
            return true;
        case Command::ad_board:
            open_board();
            return true;
        default:
            return false;
    }
}

void CityRewardAds::open_board() {
    if (busy()) return;
    surface = "board";
    const bool test = test_mode();
    CitySponsorPages::Board page;
    page.test_mode = test;
    page.remaining = state.rewards.remaining(state.economy.day, "sponsor");
    CitySponsorPages::MainButton& m = page.main;
    m.caption = strf(test ? "观看测试广告 · 领取%lld元" : "观看广告 · 领取%lld元",
                     static_cast<long long>(CityRewardState::CASH_YUAN));
    m.note = test ? WATCH_NOTE_TEST : WATCH_NOTE;
    // The first matching obstacle names the button: no service, then work or driving, then the
    // day's limit.
    if (!available()) {
        m.caption = "广告暂未开放";
        m.enabled = false;
        m.note = "赞助服务尚未开放，继续逛街、接单不受影响。";
    } else if (state.working() || player_.driving()) {
        m.caption = "先完成当前工作";
        m.enabled = false;
    } else if (page.remaining == 0) {
        m.caption = "今日奖励已领完";
        m.enabled = false;
    }
    // Overrides every obstacle above. The reward is already verified, so saving it again needs no
    // service, free hands or remaining claim.
    if (!unsettled.empty()) {
        m.caption = "重试保存已验证的奖励";
        m.enabled = true;
        m.note = "上次奖励未能写入存档，保存成功后才会到账。";
    }
    // Looks at `unsettled` when pressed, not when the page was built.
    m.pressed = [this] {
        handle({unsettled.empty() ? Command::ad_watch : Command::ad_retry_save});
    };
    page.privacy = [this] { open_privacy(false); };
    CitySponsorPages::board(hud_, page);
}

void CityRewardAds::open_privacy(bool consent_choice) {
    CitySponsorPages::Privacy page;
    page.consent_choice = consent_choice;
    page.consent_given = state.rewards.consent;
    page.read_policy = [this] {
        std::string url = AGREEMENT_URL;
        if (url.rfind("https://", 0) == 0) app_.platform().open_url(url);
    };
    page.decline = [this] { _return_to_page(); };
    page.agree = [this] { handle({Command::ad_consent}); };
    page.revoke = [this] { handle({Command::ad_revoke}); };
    page.board = [this] { handle({Command::ad_board}); };
    CitySponsorPages::privacy(hud_, page);
}

bool CityRewardAds::prepare_settlement(int64_t amount, const std::string& title,
                                       const std::string& detail, const std::string& next_action) {
    // Refused while a verified reward waits for its save, since that reward may still take its
    // title from the offer now in the state. Callers show a plain toast on false.
    if (!has_service() || busy() || !unsettled.empty()) return false;
    bool made = state.rewards.make_offer(amount, title, detail, next_action);
    // The last advert's result must not appear on the new job's page.
    if (made) result_note.clear();
    return made;
}

void CityRewardAds::open_settlement() {
    if (busy() || state.rewards.offer.empty()) return;
    resume_settlement = false;
    surface = "settlement";
    // Every opening saves again. request() turns a settlement down until this has succeeded, so
    // the original income is on disk before an advert can add to it.
    settlement_saved = saver_.save_now();

    const SettlementOffer& offer = state.rewards.offer;
    const std::string amount = CityEconomy::money(offer.amount);
    CitySponsorPages::Settlement page;
    page.title = offer.title;
    page.amount = offer.amount;
    page.detail = offer.detail;
    page.claimed = offer.claimed;
    CitySponsorPages::MainButton& m = page.main;
    m.caption = strf(test_mode() ? "看测试广告，再领 %s" : "看广告，再领 %s", amount.c_str());
    m.note = DOUBLE_NOTE;
    if (offer.claimed) {
        m.caption = "本单翻倍奖励已领取";
        m.enabled = false;
        m.note = "每单仅翻倍一次；广告加成不重复计算工作单数。";
    } else if (!available()) {
        m.caption = "广告暂不可用";
        m.enabled = false;
        m.note = "原收益已保留，可以直接继续游戏。";
    } else if (state.rewards.remaining(state.economy.day, "settlement") == 0) {
        m.caption = "今日翻倍次数已用完";
        m.enabled = false;
        m.note = strf("每游戏日最多%lld次结算翻倍；原收益不受影响。",
                      static_cast<long long>(CityRewardState::SETTLEMENT_LIMIT));
    } else if (state.working() || _driving_faster_than(STILL_SPEED)) {
        m.caption = "完成手头工作、停稳后再领取";
        m.enabled = false;
    } else if (!settlement_saved) {
        // Unlike the cases above, this one leaves the button enabled: pressing it opens the page
        // anew, which repeats the save.
        m.caption = "重试保存本次结算";
        m.note = "暂未保存到设备，请重试；保存成功后才能请求广告。";
    }
    // Comes after the whole chain because a confirmed reward outranks each of its cases. With none
    // waiting, the last result takes the place of the usual note.
    if (!unsettled.empty()) {
        m.caption = "重试保存已确认的奖励";
        m.note = "广告奖励已确认，保存成功后到账，无需再次观看。";
        m.enabled = true;
    } else if (!result_note.empty()) {
        m.note = result_note;
    }
    m.pressed = [this] {
        if (!unsettled.empty())
            handle({Command::ad_retry_save});
        else if (!settlement_saved)
            open_settlement();  // saves again
        else
            handle({Command::ad_double});
    };

    CityHUD& hud = hud_;
    page.canvas = &app_.canvas();
    page.close = [&hud] { hud.close_panel(); };
    // Offered only at the wheel of the taxi, outside training and without a trip, so the menu
    // cannot be reached over a running fare.
    if (offer.next_action == "taxi_menu" && (player_.driving() && !state.training()) &&
        !state.jobs.trip)
        page.next_passenger = [this] {
            hud_.close_panel();
            hud_.action.emit("taxi_menu");
        };
    CitySponsorPages::settlement(hud, page);
    hud.toast("");
}

void CityRewardAds::request(const std::string& kind) {
    const bool settlement = kind == "settlement";
    if (settlement && (state.rewards.offer.empty() || !settlement_saved)) return;
    if (busy() || !available() || !state.rewards.consent || state.working() || !unsettled.empty())
        return;
    // A doubling may be asked for from a car that stands still: speed 5.0 passes, 5.1 does not.
    // The board needs the player out of the car.
    if (settlement ? _driving_faster_than(STILL_SPEED) : player_.driving()) return;
    surface = settlement ? "settlement" : "board";
    session = state.rewards.begin(state.economy.day, kind);
    if (session.empty()) {
        _return_to_page();  // its texts tell why
        return;
    }
    reward_amount = state.rewards.pending_amount;
    // The request must be in the save file before any advert plays.
    if (!saver_.save_now()) {
        // Undoes begin(), so that a request which never reached the disk does not stay pending and
        // block the next one.
        state.rewards.cancel(session);
        session.clear();
        toaster_.toast("进度未能保存，暂时不能领取广告奖励。");
        return;
    }
    // Set before the bridge is called, so that an event raised during that call finds the right
    // phase and is not overwritten afterwards.
    phase = "loading";
    result_note.clear();
    reward_repaid = 0;
    hud_.stick.reset();
    hud_.brake.reset();
    player_.direction = {};
    player_.velocity = {};
    player_.car_speed = 0.0;
    _loading("正在加载广告…", "加载可能需要几秒，游戏计时已暂停。", true);
    // The two calls pass different units: a settlement's sum is in hundredths of a yuan, so 6500
    // for 65 yuan, while the board's is in whole yuan.
    if (settlement)
        bridge->requestSettlementReward(session, reward_amount);
    else
        bridge->requestReward(session, CityRewardState::CASH_YUAN);
}

void CityRewardAds::_loading(const std::string& title, const std::string& body, bool can_cancel) {
    CitySponsorPages::Callback cancel;
    if (can_cancel) cancel = [this] { cancel_loading(); };
    CitySponsorPages::loading(hud_, title, body, cancel);
}

void CityRewardAds::cancel_loading() {
    if (phase != "loading") return;
    // The phase stays "loading" until the service ends the request.
    _loading("正在取消加载…", "请稍候。", false);
    if (bridge != nullptr) bridge->cancel(session);
}

void CityRewardAds::_on_event(const std::string& kind, const std::string& id,
                              const std::string& detail) {
    (void)detail;
    // Events count only for the request now running. A late one for an earlier id, or one after
    // _end has cleared the session, is dropped.
    if (session.empty() || id != session) return;
    if (kind == "opening" || kind == "shown") {
        phase = "showing";
        _loading("广告播放中",
                 strf("关闭广告后返回%s；获得广告奖励确认后发放加成。",
                      surface == "settlement" ? "结算页" : "街区"),
                 false);
    } else if (kind == "verified") {
        // Pays at once but opens no page, because the phase is still busy. The page returns with
        // the final event, whichever of "verified" and "closed" comes first.
        pay(id);
    } else if (kind == "rejected") {
        // This and the next two events only leave a note; the request stays open until "finished",
        // "error" or "cancelled" arrives.
        result_note = "平台未通过奖励验证，本次没有扣除领取次数。";
    } else if (kind == "skipped") {
        result_note = "本次已提前退出，没有扣除领取次数。";
    } else if (kind == "video_error") {
        result_note = "广告播放失败，没有扣除领取次数。";
    } else if (kind == "closed") {
        phase = "verifying";
        _loading("广告已关闭", "正在确认奖励结果，请稍候。", false);
    } else if (kind == "finished" || kind == "error" || kind == "cancelled") {
        _end(kind, id);
    }
}

std::string CityRewardAds::_paid_note(const char* head) const {
    std::string note = strf(head, CityEconomy::money(reward_amount).c_str());
    if (reward_repaid > 0)
        note += strf("其中%s已自动还款。", CityEconomy::money(reward_repaid).c_str());
    return note;
}

void CityRewardAds::_end(const std::string& kind, const std::string& id) {
    // Must come first: open_board and open_settlement return without doing anything while busy()
    // holds.
    phase = "idle";
    // A paid request is gone from the state already; an unpaid one ends without a claim.
    if (unsettled.empty()) state.rewards.cancel(id);
    saver_.save_now();
    // Later lines win. A receipt replaces any earlier note, so a reward verified before a playback
    // error still reads as paid; the general text fills in only when nothing was noted; a failed
    // save has the last word.
    if (kind == "error") result_note = "暂时没有可播放的广告，请稍后再试。没有扣除领取次数。";
    if (state.rewards.has_receipt(id))
        result_note = _paid_note("广告奖励 +%s，已保存并记入账本。");
    else if (result_note.empty())
        result_note = "本次未获得有效奖励确认，没有扣除领取次数。";
    if (!unsettled.empty()) result_note = "奖励已确认，但保存失败。请在当前页面重试保存。";
    _return_to_page();
    // The settlement page shows the note itself, while the board does not, so there it needs a
    // toast.
    if (surface != "settlement") toaster_.toast(result_note);
    session.clear();
}

void CityRewardAds::_return_to_page() {
    if (surface == "settlement")
        open_settlement();
    else
        open_board();
}

// A copy, not a reference: the retry passes `unsettled`, which paying clears.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void CityRewardAds::pay(std::string id) {
    // A verified id that arrives again is only acknowledged, which keeps one advert from paying
    // twice.
    if (state.rewards.has_receipt(id)) {
        if (bridge != nullptr) bridge->acknowledge(id);
        return;
    }
    if (!state.rewards.eligible(id)) return;
    CityEconomy& economy = state.economy;
    // Deep copies to put back when the save fails: nothing is paid without it.
    const json economy_before = economy.dump();
    const json state_before = state.rewards.dump();
    // Settling the plan may use the new cash for repayment at once. The difference afterwards goes
    // into the note: 2000 before and 5000 after means 3000 repaid.
    const int64_t repaid_before = economy.progress.repaid;

    // Sum and label are read before commit(), which takes the pending request out of the state.
    const int64_t amount = state.rewards.pending_amount;
    const std::string label = state.rewards.pending_kind == "settlement"
                                  ? state.rewards.offer.title + " · 广告翻倍"
                                  : std::string("街坊赞助 · 广告奖励");
    reward_amount = amount;
    state.rewards.commit(id, economy.day);
    // Not wages and not a job: only the cash, the ledger and what new cash sets off.
    economy.cash += amount;
    economy.add_entry(label, amount);
    economy.debt_plan.settle(economy);
    economy.progress.observe(economy);

    if (!saver_.save_now()) {
        // Both parts go back together, so neither the cash nor the receipt remains. The request is
        // pending again, and the id in `unsettled` lets the retry button call pay() once more. The
        // service gets no acknowledgement yet.
        state.economy.restore(economy_before);
        state.rewards.restore(state_before);
        unsettled = id;
        toaster_.toast("奖励已确认但保存失败，请在当前页面重试保存。");
        return;
    }
    unsettled.clear();
    reward_repaid = state.economy.progress.repaid - repaid_before;
    // Acknowledged only after the save. If the game stops between the two, the receipt is on disk,
    // and setup() finds it and acknowledges without paying again.
    if (bridge != nullptr) bridge->acknowledge(id);
    result_note = _paid_note("广告奖励 +%s，已保存。");
    if (surface != "settlement") toaster_.toast(result_note);
    // During a running request _end() brings the page back. Only a payment at start or a retry
    // goes on from here.
    if (busy()) return;
    // At start the root opens the settlement page once nothing else is up (the gate, the
    // intro); the board can come at once.
    if (starting_ && surface == "settlement")
        resume_settlement = true;
    else
        _return_to_page();
}
