/*
 * Lays out the money side in a left column and the two upgrades in a right one, with the figures
 * of the economy at the moment of building. Nothing here changes the economy: a press opens a
 * dialog, emits an action id or closes the panel. Repayments and upgrades pass through a confirm
 * step first, whose dialog offers ids such as "repay_10000" or "upgrade_home" for a listener of
 * the HUD's action signal to carry out. The callbacks hold references to the HUD and the economy,
 * so both must outlive the page.
 */
#include "ui/life_panel.h"

#include <algorithm>
#include <functional>

#include "core/strf.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/page_looks.h"

using engine::Control;

namespace {

constexpr double COLUMN_GAP = 24.0;
constexpr double CARD_H = 172.0;
constexpr double CARD_BUTTON_W = 150.0;

std::string money(int64_t fen) {
    return CityEconomy::money(fen);
}

using P = CityProgress;

// What each way of repaying leaves: "主动还款留500元", "自动留100元".
std::string kept_by_hand() {
    // Used by the page and by confirm_repay, so both quote the same amount; the automatic
    // repayment has a separate constant.
    return "主动还款留" + yuan(P::LIVING_MONEY);
}
std::string kept_when_due() {
    return "留" + yuan(CityDebtPlan::FOOD_RESERVE);
}

// A card with a heading, a few lines and one button on the right.
engine::Button* upgrade_card(Control* parent, const Rect& r, const std::string& heading,
                             const std::string& body, const std::string& caption,
                             std::function<void()> press) {
    // The text stops 12 short of the button: on a 544 wide card it runs from 18 to 364 and the
    // button starts at 376. The button is returned so that the caller can disable it.
    auto* card = CityHUD::panel(r, page_looks::CARD, parent);
    CityHUD::text(heading, {18, 18}, 22, card);
    CityHUD::paragraph(body, {18, 60, r.w - 36 - CARD_BUTTON_W - 12, 88}, 17, card);
    return CityHUD::button(caption, {r.w - 18 - CARD_BUTTON_W, 72, CARD_BUTTON_W, 54},
                           std::move(press), card);
}

}  // namespace

void CityLifePanel::build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    if (panel == nullptr) return;
    const CityEconomy& e = economy;
    const CityProgress& pr = e.progress;
    const double w = panel->rect().w;
    // The 1112 wide phone page gives two columns of 544, the right one starting at 568.
    const double left_w = (w - COLUMN_GAP) / 2;
    const double right_x = left_w + COLUMN_GAP;
    const double right_w = w - right_x;

    // Money, the plan and how far the repayment has come.
    CityHUD::text(strf("现金 %s   欠款 %s", money(e.cash).c_str(), money(e.debt).c_str()), {0, 0},
                  26, panel);
    auto* plan = CityHUD::panel({0, 46, left_w, 114}, page_looks::CARD, panel);
    std::string plan_text = e.debt_plan.brief(e) + "\n";
    if (e.debt > 0)
        plan_text += "每两天应还" + yuan(CityDebtPlan::INSTALLMENT) + " · 下次 " +
                     e.debt_plan.due_text() + "\n提前还款会抵扣后续应还金额。";
    else
        plan_text += "欠款已还清！\n下一步：备用金" + yuan(P::RESERVE_GOAL) + "，改善小院。";
    CityHUD::paragraph(plan_text, {16, 12, left_w - 32, 90}, 19, plan);

    // The bar shows the repaid share of repaid plus owed: 2000 repaid with 8000 owed gives 0.2.
    // The casts keep the division from being cut to 0, and max keeps the divisor from being 0.
    // Without debt the bar is simply full, whatever was repaid.
    auto* bar = panel->add<engine::ProgressBar>(Rect{0, 172, left_w, 14});
    if (e.debt > 0)
        bar->set_value(static_cast<double>(pr.repaid) /
                       static_cast<double>(std::max<int64_t>(1, pr.repaid + e.debt)));
    else
        bar->set_value(1.0);
    CityHUD::text(strf("已还 %s · %s / 自动%s", money(pr.repaid).c_str(), kept_by_hand().c_str(),
                       kept_when_due().c_str()),
                  {0, 196}, 19, panel);

    // Manual repayments, each checked in a dialog first.
    const double third = (left_w - 16) / 3;
    auto part = [](int64_t fen) { return std::pair<std::string, int64_t>{"还" + yuan(fen), fen}; };
    // Amounts are in fen, so 10000 is 100 yuan. The last entry takes the whole debt as it stands
    // when the page is built.
    const std::pair<std::string, int64_t> repayments[] = {
        part(10000), part(50000), {"还清欠款", e.debt}};
    // With a 544 wide column each button is 176 wide and they start at 0, 184 and 368.
    double x = 0;
    for (const auto& [caption, amount] : repayments) {
        // C++17 does not let a lambda capture a structured binding, and the array is gone once
        // build returns, so the callback keeps this copy.
        const int64_t a = amount;
        auto* b = CityHUD::button(
            caption, {x, 232, third, 54}, [&hud, &e, a] { confirm_repay(hud, e, a); }, panel);
        // Only a cleared debt disables these; an amount above the debt stays pressable because
        // confirm_repay cuts it down.
        b->set_disabled(e.debt <= 0);
        x += third + 8;
    }

    // How the automatic repayment works, and the ways on.
    CityHUD::paragraph(
        strf("到期自动扣款，不足由后续收入补还；不卖股票。\n午夜生活费%s / "
             "每%lld天房租%s；饭钱另计。",
             yuan(CityEconomy::DAILY_COST).c_str(), static_cast<long long>(CityEconomy::RENT_DAYS),
             yuan(CityEconomy::RENT).c_str()),
        {0, 302, left_w, 58}, 18, panel);
    CityHUD::button(
        "保存", {0, 374, third, 54}, [&hud] { hud.action.emit("save"); }, panel);
    CityHUD::button(
        "选择目的地", {third + 8, 374, third, 54}, [&hud] { hud.action.emit("goals"); }, panel);
    CityHUD::button(
        "回街区", {2 * (third + 8), 374, third, 54}, [&hud] { hud.close_panel(); }, panel);

    // The two upgrades. The home's button stays pressable before its conditions are
    // met: the refusal tells the player what is still missing.
    auto* home = upgrade_card(panel, {right_x, 0, right_w, CARD_H}, "一间安心的住处",
                              "小院整修 · " + price_tag(P::HOME_PRICE) + "\n短休恢复" +
                                  figure(CityEconomy::HOME_REST_ENERGY) +
                                  "体力，门前添一盏暖灯。\n条件：还清欠款，并曾攒到" +
                                  yuan(P::RESERVE_GOAL) + "。",
                              pr.home_improved ? "已经整修" : "整修小院",
                              [&hud, &e] { confirm_upgrade(hud, e, "home"); });
    home->set_disabled(pr.home_improved);
    // Like the home's button, this one stays pressable before its condition is met and is disabled
    // only once the bag is owned. The count shown is capped at the goal: with a goal of 5, 7
    // deliveries would read 5 / 5.
    auto* bag = upgrade_card(
        panel, {right_x, CARD_H + 14, right_w, CARD_H}, "送餐也有好装备",
        strf("保温箱 · %s\n新接订单准时期限延长%s秒。\n完成%lld单外卖可购买，当前%lld / %lld单。",
             price_tag(P::BAG_PRICE).c_str(), figure(CityJobs::INSULATED_EXTRA).c_str(),
             static_cast<long long>(P::BAG_DELIVERIES),
             static_cast<long long>(std::min<int64_t>(e.deliveries, P::BAG_DELIVERIES)),
             static_cast<long long>(P::BAG_DELIVERIES)),
        pr.insulated_bag ? "已经装备" : "添置保温箱",
        [&hud, &e] { confirm_upgrade(hud, e, "bag"); });
    bag->set_disabled(pr.insulated_bag);

    // The way to the backpack and its gear.
    CityHUD::button(
        "背包与辅助装备", {right_x, 2 * CARD_H + 28, right_w, 56},
        [&hud] { hud.action.emit("pack"); }, panel);
}

// Caps the amount at the debt: 50000 against a debt of 30000 shows 30000 paid and 0 left, and
// offers "repay_30000". The id carries the capped amount in fen, fixed when the dialog opens.
void CityLifePanel::confirm_repay(CityHUD& hud, const CityEconomy& economy, int64_t amount) {
    const int64_t paid = std::min(amount, economy.debt);
    hud.dialog("偿还欠款",
               strf("本次还款 %s\n还款后欠款 %s\n\n先补逾期，其余抵扣后续应还，不会重复扣。\n"
                    "%s；到期自动还款%s。",
                    money(paid).c_str(), money(economy.debt - paid).c_str(), kept_by_hand().c_str(),
                    kept_when_due().c_str()),
               {{"确认还款", "repay_" + std::to_string(paid)}, {"返回生活情况", "life"}});
}

// `kind` must be "home" or "bag": anything but "home" gets the bag's text, while the id is built
// from `kind` as passed.
void CityLifePanel::confirm_upgrade(CityHUD& hud, const CityEconomy& economy,
                                    const std::string& kind) {
    (void)economy;
    const std::string body =
        kind == "home" ? "花" + yuan(P::HOME_PRICE) + "整修小院，短休恢复量由" +
                             figure(CityEconomy::REST_ENERGY) + "提高到" +
                             figure(CityEconomy::HOME_REST_ENERGY) + "体力。"
                       : "花" + yuan(P::BAG_PRICE) + "添置保温箱，新接外卖的准时期限延长" +
                             figure(CityJobs::INSULATED_EXTRA) + "秒。";
    // The money to be kept is only stated here; the purchase itself is left to whoever handles the
    // upgrade id.
    hud.dialog("改善生活", body + "\n\n购买后仍需保留" + yuan(P::LIVING_MONEY) + "生活费。",
               {{"确认购买", "upgrade_" + kind}, {"返回生活情况", "life"}});
}
