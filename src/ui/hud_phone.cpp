// The phone with its tabs and ledger page, and the two check-before-you-trade panels.
#include <algorithm>
#include <array>

#include "core/strf.h"
#include "model/economy.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/life_panel.h"
#include "ui/stock_panel.h"
#include "ui/supplies_panel.h"
#include "ui/theme.h"

using engine::Button;
using engine::Control;
using engine::Panel;

namespace {

// The tab of the page on show reads as chosen.
void mark_selected(Button* tab) {
    // Normal and hover share one look, so the chosen tab does not change under the pointer; the
    // button's other looks stay as they were.
    engine::ButtonLook chosen{theme::TAB_SELECTED, theme::TAB_SELECTED, 1.5, 14.0,
                              theme::TAB_SELECTED_TEXT};
    tab->looks.normal = chosen;
    tab->looks.hover = chosen;
}

// The two buttons at the foot of a check panel: back on the left, go on the right.
constexpr double FOOT_Y = 546.0;
// Sized for the 730 x 640 panel: 24 + 333 leaves a gap of 16 before 373, and 373 + 333 = 706
// leaves 24 at the right, as 546 + 70 = 616 does at the bottom.
constexpr Rect BACK_BUTTON{24, FOOT_Y, 333, 70};
constexpr Rect GO_BUTTON{373, FOOT_Y, 333, 70};

// Guards the per-company lookups (prices, holdings, names): a negative index and one equal to
// COMPANY_COUNT are both refused.
bool valid_company(int index) {
    return index >= 0 && index < CityEconomy::COMPANY_COUNT;
}

}  // namespace

// Switching tabs is another call of this method: each one builds a new panel, tabs included, and
// fills in the one page asked for from the economy as it is then.
void CityHUD::phone(const CityEconomy& e, const std::string& page) {
    Panel* p = base_panel("我的手机", true);
    // On the 1160 wide panel this is 1026; the account button then runs from 906 to 1016 and stops
    // 10 short of it.
    const double close_x = p->rect().w - 24 - 110;
    if (android)
        button(
            "账号", {close_x - 10 - 110, 16, 110, 54}, [this] { action.emit("account"); }, p);

    struct Tab {
        const char* caption;
        const char* page;
    };
    static constexpr std::array<Tab, 4> TABS{{
        {"虚拟股票", "stocks"},
        {"收支账本", "book"},
        {"生活情况", "life"},
        {"随身背包", "pack"},
    }};
    // phone_page remembers the resolved name and not the request, so an unknown page is kept as
    // "life". The branches at the end can therefore leave "life" to the plain else.
    const std::string shown = page == "stocks" || page == "book" || page == "pack" ? page : "life";
    phone_page = shown;
    // The phone lives no longer than the economy it shows: a restore happens only at start.
    double x = 24;
    // The tabs start at 24, 196, 368 and 540 and end at y 140, 14 above the page.
    for (const Tab& t : TABS) {
        // A string of its own for the callback, which runs long after the loop has ended; the
        // local name hides the HUD's member `target` here. The backpack tab only emits an action,
        // so that page changes when a listener answers it, while the other tabs reopen the phone
        // directly.
        std::string target = t.page;
        Button* b = button(
            t.caption, {x, 84, 160, 56},
            [this, target, &e] {
                if (target == "pack")
                    action.emit("pack");
                else
                    phone(e, target);
            },
            p);
        if (shown == t.page) mark_selected(b);
        x += 160 + 12;
    }

    auto* page_panel = p->add<Control>(PHONE_PAGE);
    page_panel->set_name("phone_page");
    if (shown == "stocks")
        CityStockPanel::build(*this, page_panel, e);
    else if (shown == "book")
        _ledger_page(page_panel, e);
    else if (shown == "pack")
        CitySuppliesPanel::backpack(*this, page_panel, e);
    else
        CityLifePanel::build(*this, page_panel, e);
}

void CityHUD::_ledger_page(Control* page, const CityEconomy& e) {
    text(strf("净资产 %s   工作收入 %s", CityEconomy::money(e.net()).c_str(),
              CityEconomy::money(e.wages).c_str()),
         {0, 0}, 24, page);
    // The totals stay put above the scrolling entries, which get the remaining 442 of the page's
    // 490.
    const double top = 48;
    auto* scroll = page->add<engine::ScrollBox>(Rect{0, top, page->rect().w, page->rect().h - top});
    scroll->set_name("ledger");
    auto* list = scroll->add<engine::VList>(Rect{0, 0, page->rect().w - 14, 0});
    // A line starts with the list's width and no height; auto_size leaves the height to the
    // wrapped text, so an entry may take several rows.
    auto item = [&](const std::string& value) {
        auto* line = paragraph(value, {0, 0, list->rect().w, 0}, 22, list);
        line->auto_size = true;
    };
    if (e.ledger.empty()) {
        item("今天的账本还是空的，出门接份活吧。");
        return;
    }
    // The ledger keeps the newest first; it is shown in its own order.
    for (const LedgerEntry& entry : e.ledger)
        item(strf("第 %lld 天 %s  %s\n%s\n", static_cast<long long>(entry.day), entry.time.c_str(),
                  entry.label.c_str(), CityEconomy::money(entry.amount).c_str()));
}

// Shows the figures of the moment it opens. The trade signal carries only company, quantity and
// side, so a listener gets no price or total from here.
void CityHUD::confirm_trade(const CityEconomy& e, int index, bool buying) {
    if (!valid_company(index)) return;
    const int64_t price = e.prices[index];
    const int64_t total = price * quantity;
    // The fee is worked out on the bare total, then added to what a buyer pays or taken off what a
    // seller receives: 10 shares at 1250 fen make 12500, shown as 12500 plus or minus the fee.
    const int64_t fee = CityEconomy::fee(total);
    const char* direction = buying ? "买入" : "卖出";
    Panel* p = base_panel("核对交易");
    text(strf("%s %s  %d 股\n\n报价 %s\n手续费 %s\n实际%s %s", direction, CityEconomy::NAMES[index],
              quantity, CityEconomy::money(price).c_str(), CityEconomy::money(fee).c_str(),
              buying ? "扣款" : "到账",
              CityEconomy::money(buying ? total + fee : total - fee).c_str()),
         {24, 96}, 26, p);

    // Shares held by waiting orders cannot be sold twice: 100 held with 30 reserved leaves 70. The
    // same limit is quoted in the text and tested below, so the two agree.
    const int64_t free_shares = e.holdings[index] - e.reserved_shares(index);
    const int64_t limit = buying ? e.max_buy(index) : free_shares;
    const bool open = e.open();
    const bool allowed = open && quantity >= 1 && quantity <= limit;
    std::string reason =
        buying ? strf("预留%s生活费后，最多可买 %lld 股。", yuan(CityEconomy::CASH_RESERVE).c_str(),
                      static_cast<long long>(limit))
               : strf("可卖 %lld 股，挂单持仓已扣除。", static_cast<long long>(limit));
    // A closed market is named first and hides a shortage, since fewer shares would not help then.
    if (!open)
        reason += "\n当前休市，工作日" + clock_figure(CityEconomy::MARKET_OPENS) + "—" +
                  clock_figure(CityEconomy::MARKET_CLOSES) + "可交易。";
    else if (!allowed)
        reason += buying ? "\n本单资金不足，请减少股数。" : "\n可卖持仓不足，请减少股数。";
    paragraph(reason, {24, 350, 682, 170}, 22, p);

    button(
        "再想想", BACK_BUTTON, [this, &e] { phone(e, "stocks"); }, p);
    Button* go = button(
        std::string(allowed ? "确认" : "暂时无法") + direction, GO_BUTTON,
        [this, index, buying] { trade.emit(index, quantity, buying); }, p);
    // A refused trade still opens the panel, with this button disabled, so the player can read the
    // reason.
    go->set_disabled(!allowed);
}

// The caption lookup is also the check of `kind`: a null name means an unknown one. The signal
// later carries the kind itself, not the caption.
void CityHUD::confirm_order(const CityEconomy& e, const std::string& kind) {
    const char* name = kind == "buy"    ? "低价买入"
                       : kind == "sell" ? "高价卖出"
                       : kind == "stop" ? "止损卖出"
                                        : nullptr;
    if (name == nullptr || !valid_company(selected_stock)) return;
    // Valued at the trigger price, not the current one. limit_price is taken as it stands, so a 0
    // is not swapped for the current price here.
    const int64_t value = limit_price * quantity;
    // A buy ties up money, fee included; "sell" and "stop" both tie up shares, so they share the
    // other wording.
    const std::string note =
        kind == "buy"
            ? strf("冻结资金 %s", CityEconomy::money(value + CityEconomy::fee(value)).c_str())
            : strf("冻结 %d 股持仓", quantity);
    Panel* p = base_panel("核对委托");
    // On day 5 this reads day 7. The order signal carries no end day, so the 2 has to agree with
    // how long the economy keeps an order.
    paragraph(strf("%s %s %d 股\n触发价 %s · %s\n\n有效至第 %lld 天结束。\n"
                   "达到条件时按当时报价成交；止损可能低于触发价。\n"
                   "打开手机时暂停，回到街区后行情继续。",
                   CityEconomy::NAMES[selected_stock], name, quantity,
                   CityEconomy::money(limit_price).c_str(), note.c_str(),
                   static_cast<long long>(e.day + 2)),
              {24, 96, 682, 430}, 24, p);
    button(
        "返回", BACK_BUTTON, [this, &e] { phone(e, "stocks"); }, p);
    button(
        "确认委托", GO_BUTTON,
        [this, kind] { order.emit(selected_stock, quantity, limit_price, kind); }, p);
}
