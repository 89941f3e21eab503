/*
 * Turns plain page descriptions into HUD panels. Each page function opens a base panel, places its
 * texts and buttons at fixed coordinates, hands the callbacks to the buttons and returns the
 * panel; it decides nothing about rewards or consent itself. Which buttons appear depends on the
 * flags and on whether a callback is set, so an empty callback can mean that its button is left
 * out.
 */
#include "ui/sponsor_pages.h"

#include <algorithm>

#include "core/strf.h"
#include "engine/canvas.h"
#include "model/economy.h"
#include "model/reward_state.h"
#include "ui/hud.h"
#include "ui/theme.h"

using engine::Button;
using engine::Panel;

namespace {

constexpr double MARGIN = 24.0;
// 730 - 48 = 682; the narrow pages place their rows within this width, so two buttons with a 16
// gap get 333 each.
constexpr double INNER = 730.0 - 2 * MARGIN;  // the narrow panel's content width

const Color AMBER = Color::hex("e3a53a");
const Color AMBER_HOVER = Color::hex("f0b953");
const Color AMBER_PRESSED = Color::hex("c98d2a");
const Color ON_AMBER = Color::hex("1d2a22");

// The settlement's one call to action stands out from the panel's green buttons.
engine::ButtonLooks amber_looks() {
    // Starts from the kit's looks and replaces three states, so whatever else the looks hold stays
    // as on the other buttons.
    engine::ButtonLooks looks = CityHUD::button_looks();
    looks.normal = {AMBER, Color(0, 0, 0, 0), 0.0, 14.0, ON_AMBER};
    looks.hover = {AMBER_HOVER, theme::CREAM, 1.5, 14.0, ON_AMBER};
    looks.pressed = {AMBER_PRESSED, theme::CREAM, 2.0, 14.0, ON_AMBER};
    return looks;
}

// Makes the button only. The note that belongs to it is placed by each page, since its position
// and size differ.
Button* main_button(const CitySponsorPages::MainButton& m, const Rect& r, engine::Control* p) {
    Button* b = CityHUD::button(m.caption, r, m.pressed, p);
    b->set_disabled(!m.enabled);
    return b;
}

engine::Paragraph* note(const std::string& value, const Rect& r, double size,
                        engine::Control* parent) {
    engine::Paragraph* n = CityHUD::paragraph(value, r, size, parent);
    n->color = theme::NOTE;
    return n;
}

}  // namespace

const char* const CitySponsorPages::PRIVACY_TEXT =
    "赞助视频由 TapADN 广告服务提供，服务方是 TapTap 的运营公司易玩（上海）网络科技有限公司。\n\n"
    "只有在你同意、并且主动点击观看之后，广告服务才会初始化并联网；"
    "之后它会使用网络、设备基本信息、广告互动和反作弊信息来投放广告。\n\n"
    "本游戏为广告服务关闭了位置、电话状态、已安装应用列表、Android ID、OAID、Wi-Fi 标识、"
    "传感器和外部存储，并限制了个性化广告。\n\n"
    "拒绝不影响正常游戏，看不看广告完全由你决定。";

std::string CitySponsorPages::board_title(bool test_mode) {
    return test_mode ? "街坊赞助 · 测试广告" : "街坊赞助 · 自愿观看";
}

// The daily total is worked out from the same constants as the count, so the text follows when
// either changes. The casts give strf the type that %lld expects, whatever int64_t is on the
// platform.
std::string CitySponsorPages::board_explanation(int64_t remaining) {
    return strf(
        "奖励是游戏现金，只在本游戏里使用。\n"
        "每个游戏日最多 %lld 次，共 %lld 元；今天还剩 %lld 次。\n\n"
        "可用于生活开销、还款或虚拟股票交易。\n"
        "观看时游戏时钟暂停，中途退出不发放奖励。",
        static_cast<long long>(CityRewardState::DAILY_LIMIT),
        static_cast<long long>(CityRewardState::CASH_YUAN * CityRewardState::DAILY_LIMIT),
        static_cast<long long>(remaining));
}

Panel* CitySponsorPages::board(CityHUD& h, const Board& page) {
    Panel* p = h.base_panel(board_title(page.test_mode));
    // CASH_YUAN is in whole yuan and is printed as it is, unlike the settlement's amount, which is
    // in fen and goes through money().
    engine::Label* headline = CityHUD::text(
        strf("看完广告  +%lld 元", static_cast<long long>(CityRewardState::CASH_YUAN)),
        {MARGIN, 92}, 40, p);
    headline->color = theme::GOLD;
    CityHUD::paragraph(board_explanation(page.remaining), {MARGIN, 156, INNER, 200}, 23, p);
    note(page.main.note, {MARGIN, 366, INNER, 76}, 21, p);
    main_button(page.main, {MARGIN, 452, INNER, 72}, p);
    CityHUD::button("广告与隐私说明", {MARGIN, 540, INNER, 60}, page.privacy, p);
    return p;
}

Panel* CitySponsorPages::settlement(CityHUD& h, const Settlement& page) {
    Panel* p = h.base_panel(page.title);
    CityHUD::text("本单收益已结算", {MARGIN, 86}, 24, p);
    engine::Label* amount = CityHUD::text(CityEconomy::money(page.amount), {MARGIN, 122}, 46, p);
    amount->color = theme::GOLD;
    // The receipt scrolls in a box of fixed height, so a long one cannot push the buttons below it
    // down.
    auto* detail = p->add<engine::ScrollBox>(Rect{MARGIN, 190, INNER, 100});
    double height = 100;
    // Measured with the same text size and width as the paragraph below; if one of them changes
    // alone, the end of a long receipt could be cut off. A receipt measuring 60 keeps the height
    // of 100, one measuring 240 gets 240.
    if (page.canvas != nullptr)
        height = std::max(height, page.canvas->measure_text(page.detail, 21, INNER - 12).y);
    CityHUD::paragraph(page.detail, {0, 0, INNER - 12, height}, 21, detail);

    Panel* card = CityHUD::panel({MARGIN, 300, INNER, 92}, theme::CARD, p);
    CityHUD::text(page.claimed ? "已翻倍到账" : "自愿看广告 · 本单收益翻倍", {18, 10}, 23, card);
    // Shows the amount before and after doubling, whether or not it has been claimed: 1250 fen
    // appears beside 2500. Nothing is paid here.
    engine::Label* line = CityHUD::text(strf("%s  →  %s", CityEconomy::money(page.amount).c_str(),
                                             CityEconomy::money(2 * page.amount).c_str()),
                                        {18, 44}, 27, card);
    line->color = theme::GOLD;

    Button* b = main_button(page.main, {MARGIN, 404, INNER, 66}, p);
    // Set after main_button(), which builds the button with the kit's green looks.
    b->looks = amber_looks();
    note(page.main.note, {MARGIN, 478, INNER, 60}, 20, p);

    // A set callback is what marks a settlement that can lead to another passenger. Both layouts
    // use page.close for leaving; only the caption and the width differ.
    if (page.next_passenger) {
        const double half = (INNER - 16) / 2;
        CityHUD::button("继续接客", {MARGIN, 548, half, 64}, page.next_passenger, p);
        CityHUD::button("回到街区", {MARGIN + half + 16, 548, half, 64}, page.close, p);
    } else {
        CityHUD::button("继续游戏", {MARGIN, 548, INNER, 64}, page.close, p);
    }
    return p;
}

Panel* CitySponsorPages::privacy(CityHUD& h, const Privacy& page) {
    Panel* p = h.base_panel("广告与隐私", true);
    // This page asks base_panel() for its other form and lays out for a width of 1160, so INNER
    // does not apply: the content is 1112 wide and each half button 548.
    const double inner = 1160 - 2 * MARGIN;
    CityHUD::paragraph(PRIVACY_TEXT, {MARGIN, 92, inner, 380}, 22, p);
    CityHUD::button("阅读服务方隐私政策", {MARGIN, 484, inner, 64}, page.read_policy, p);
    const double half = (inner - 16) / 2;
    // The choice comes first: while it is offered, consent_given is not looked at, and withdrawing
    // consent is offered only without it.
    if (page.consent_choice) {
        CityHUD::button("暂不同意", {MARGIN, 566, half, 70}, page.decline, p);
        CityHUD::button("同意并观看", {MARGIN + half + 16, 566, half, 70}, page.agree, p);
    } else if (page.consent_given) {
        CityHUD::button("关闭广告授权", {MARGIN, 566, inner, 70}, page.revoke, p);
    } else {
        CityHUD::button("返回赞助牌", {MARGIN, 566, inner, 70}, page.board, p);
    }
    return p;
}

Panel* CitySponsorPages::loading(CityHUD& h, const std::string& title, const std::string& body,
                                 const Callback& cancel) {
    Panel* p = h.base_panel(title);
    // The advert decides when this panel goes; its own close button cannot.
    if (Button* close = engine::find_button(*p, "关闭")) close->set_disabled(true);
    engine::Paragraph* text = CityHUD::paragraph(body, {MARGIN, 200, INNER, 200}, 30, p);
    text->align = engine::Align::Center;
    // Without a callback there is no cancel button, so the player has to wait until the caller
    // replaces the panel.
    if (cancel) CityHUD::button("取消加载，继续游戏", {MARGIN, 470, INNER, 72}, cancel, p);
    return p;
}
