/*
 * Builds the phone's stock page: the company list on the left, the tabs above one section, and a
 * footer with the account's totals. build() settles the selected company and tab, then hands the
 * matching section a Page with the area it may fill. The choices live in the HUD, so a button
 * changes one there and has the phone page built again, while trades, orders and cancellations are
 * passed on to the HUD. The controls' handlers keep references to the HUD and the economy, both of
 * which must outlive the panel.
 */
#include "ui/stock_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/arith.h"
#include "core/strf.h"
#include "model/economy.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/page_looks.h"
#include "ui/stock_chart.h"
#include "ui/theme.h"

using engine::Control;
using page_looks::FlowColumn;

namespace {

constexpr double LIST_W = 196.0;  // the company list
constexpr double GUTTER = 16.0;
constexpr double FOOTER_H = 58.0;
constexpr double TAB_H = 46.0;
constexpr double SIDE_W = 360.0;  // the right-hand column of the quote and company tabs
constexpr double ORDER_FORM_W = 420.0;
constexpr double BODY_SIZE = 19.0;
constexpr double SMALL_SIZE = 17.0;

// Everything a section needs: where it may draw and how to rebuild the page.
struct Page {
    CityHUD& hud;
    Control* panel;
    const CityEconomy& e;
    int index;  // the company shown
    Rect area;  // the section, in the panel's coordinates
    void rebuild() const { hud.phone(e, "stocks"); }
};

long long ll(int64_t v) {
    return static_cast<long long>(v);
}

// The change since the day's opening price in percent: 1050 against 1000 gives 5.0. Without a
// positive opening price it is 0, which avoids a division by zero.
double day_change(const CityEconomy& e, int i) {
    if (e.day_open[i] <= 0) return 0.0;
    return (static_cast<double>(e.prices[i]) / static_cast<double>(e.day_open[i]) - 1.0) * 100.0;
}

// Shares held back by open orders still count as held but cannot be sold a second time: 50 held
// with 10 reserved leaves 40.
int64_t sellable(const CityEconomy& e, int i) {
    return e.holdings[i] - e.reserved_shares(i);
}

std::string position_block(const CityEconomy& e, int i) {
    const int64_t held = e.holdings[i];
    // Total cost divided by shares, so 10000 fen for 10 shares shows as 10.00 yuan. With no shares
    // there is nothing to divide by, and a dash stands in.
    const std::string average =
        held > 0 ? CityEconomy::money(arith::div(e.costs[i], held)) : std::string("—");
    return strf("持有 %lld 股   可卖 %lld\n平均成本 %s%s\n浮动盈亏 %s", ll(held),
                ll(sellable(e, i)), average.c_str(), e.legacy_basis[i] ? " *" : "",
                CityEconomy::money(e.floating(i)).c_str());
}

const char* kind_label(const std::string& kind) {
    if (kind == "buy") return "低价买";
    if (kind == "sell") return "高价卖";
    // Whatever is neither buy nor sell gets the stop-loss caption, including the "stop" that the
    // order form passes.
    return "止损卖";
}

// The position block in a box of its own, at the top of the right-hand column.
void position_box(const Page& p, double x, double y, double w) {
    auto* box = CityHUD::panel({x, y, w, 104}, page_looks::CARD, p.panel);
    CityHUD::paragraph(position_block(p.e, p.index), {14, 10, w - 28, 84}, BODY_SIZE, box);
}

// "股数" and the three quantities, the current one marked.
void quantity_chooser(const Page& p, double x, double y) {
    CityHUD::text("股数", {x, y + 9}, BODY_SIZE, p.panel);
    double bx = x + 52;
    // Each button is 84 wide and the next starts 92 further on, which leaves a gap of 8. The row
    // ends 320 from x and so fits both the side column and the order form. A HUD quantity other
    // than these three leaves them all unmarked.
    for (int q : {1, 10, 50}) {
        auto* b = CityHUD::button(
            std::to_string(q), {bx, y, 84, 44},
            [p, q] {
                p.hud.quantity = q;
                p.rebuild();
            },
            p.panel);
        if (p.hud.quantity == q) page_looks::mark_chosen(b);
        bx += 92;
    }
}

void quote_section(const Page& p) {
    const CityEconomy& e = p.e;
    const int i = p.index;
    const Rect& a = p.area;
    const double left_w = a.w - SIDE_W - GUTTER;
    const double side_x = a.x + left_w + GUTTER;

    CityHUD::text(strf("%s  %s   %+.2f%%", CityEconomy::NAMES[i],
                       CityEconomy::money(e.prices[i]).c_str(), day_change(e, i)),
                  {a.x, a.y}, 24, p.panel);
    CityHUD::text(e.market_status(), {a.x, a.y + 36}, SMALL_SIZE, p.panel);

    const double chart_y = a.y + 64;
    // 64 goes to the two lines above the chart, and 66 to the gap of 8 and the 58 of news text
    // below it.
    const double chart_h = a.h - 64 - 66;
    auto* frame = CityHUD::panel({a.x, chart_y, left_w, chart_h}, page_looks::CARD_SOFT, p.panel);
    auto* chart = frame->add<StockChart>(Rect{12, 14, left_w - 16, chart_h - 18});
    chart->series = e.candles[i];  // a copy: the page shows a fixed moment

    CityHUD::paragraph(
        "今日：" + std::string(e.news().title) + "\n行业公告与街区线索见「消息」页。",
        {a.x, chart_y + chart_h + 8, left_w, 58}, SMALL_SIZE, p.panel);

    position_box(p, side_x, a.y, SIDE_W);
    CityHUD::text(strf("预留生活费后可买 %lld 股", ll(e.max_buy(i))), {side_x, a.y + 116},
                  BODY_SIZE, p.panel);
    quantity_chooser(p, side_x, a.y + 150);

    const double half = (SIDE_W - 10) / 2;
    auto* buy = CityHUD::button(
        "市价买入", {side_x, a.y + 210, half, 56}, [p] { p.hud.confirm_trade(p.e, p.index, true); },
        p.panel);
    buy->set_disabled(!e.open());
    auto* sell = CityHUD::button(
        "市价卖出", {side_x + half + 10, a.y + 210, half, 56},
        [p] { p.hud.confirm_trade(p.e, p.index, false); }, p.panel);
    // Selling needs the market open and enough unreserved shares for the chosen quantity: with 40
    // sellable, 10 is allowed and 50 is not. The quantity buttons rebuild the page, so this is
    // judged again after each choice.
    sell->set_disabled(!e.open() || sellable(e, i) < p.hud.quantity);
    // The fee is one part in FEE_PART, so the percentage comes from dividing 100 by it; a value of
    // 1000 would read as 0.1%.
    CityHUD::text("手续费 " + figure(100.0 / static_cast<double>(CityEconomy::FEE_PART)) +
                      "% · 可到委托页设价",
                  {side_x, a.y + 278}, SMALL_SIZE, p.panel);
}

void company_section(const Page& p) {
    const CityEconomy& e = p.e;
    const int i = p.index;
    const Rect& a = p.area;
    const MarketCompany& co = MarketData::COMPANIES[i];
    const double left_w = a.w - SIDE_W - GUTTER;
    const double side_x = a.x + left_w + GUTTER;

    CityHUD::text(std::string(co.name) + " · " + co.sector, {a.x, a.y}, 26, p.panel);
    // The description and the figures follow each other whatever the text's length.
    auto* about = p.panel->add<FlowColumn>(Rect{a.x, a.y + 44, left_w, a.h - 44}, 14.0);
    CityHUD::paragraph(co.desc, {0, 0, left_w, 0}, BODY_SIZE, about);
    // The zero heights are placeholders that FlowColumn replaces. It takes the paragraph's y of 12
    // as padding above and below, so figures measuring 120 give a card of 144.
    auto* figures = CityHUD::panel({0, 0, left_w, 0}, page_looks::CARD, about);
    // The valuation is worked out from the current price, so it moves with every quote even when
    // earnings stay the same.
    CityHUD::paragraph(strf("风险等级  %s\n参考市盈率  %.1f 倍\n经营成长率  %+.1f%%\n盈利指数  "
                            "%.3f\n周度游戏分红率  %.2f%%",
                            co.risk, e.research.valuation(i, e.prices[i]), e.research.growth[i],
                            e.research.earnings[i], co.yield * 100.0),
                       {16, 12, left_w - 32, 0}, 20, figures);

    position_box(p, side_x, a.y, SIDE_W);
    // Starts 118 down, which clears the position box of 104 by 14.
    auto* notes = p.panel->add<FlowColumn>(Rect{side_x, a.y + 118, SIDE_W, a.h - 118}, 10.0);
    std::vector<const char*> lines = {
        "成长率和行业公告每天改变盈利指数，市盈率跟着变化：盈利越高，同样的股价就越便宜。",
        "股价还随市场情绪和随机波动起伏，市盈率低并不保证会涨。"};
    // The asterisk is explained only where the position block shows one.
    if (e.legacy_basis[static_cast<size_t>(i)])
        lines.push_back("平均成本后带 * 的持仓来自旧版存档，成本按升级时的市价估算。");
    for (const char* line : lines)
        CityHUD::paragraph(line, {0, 0, SIDE_W, 0}, SMALL_SIZE, notes)->color = theme::DIM_TEXT;
}

constexpr const char* NO_ORDERS =
    "暂无委托。\n"
    "低价买：报价跌到触发价或以下时买入。\n"
    "高价卖：报价涨到触发价或以上时卖出。\n"
    "止损卖：报价跌到触发价或以下时卖出，避免越亏越多。\n"
    "成交按当时的报价，不按触发价。\n"
    "买入委托冻结资金，卖出和止损委托冻结持仓。\n"
    "委托有效到下单后第二天结束。";

void orders_section(const Page& p) {
    CityHUD& hud = p.hud;
    const CityEconomy& e = p.e;
    const int i = p.index;
    const Rect& a = p.area;
    const int64_t price = e.prices[i];
    // Zero or less means that no trigger price has been chosen yet. It is stored in the HUD, so
    // later rebuilds keep what the player sets; choosing a company in the list puts it back to 0,
    // and the form then starts from that company's price.
    if (hud.limit_price <= 0) hud.limit_price = price;

    CityHUD::text(std::string("新委托 · ") + CityEconomy::NAMES[i], {a.x, a.y}, 24, p.panel);
    quantity_chooser(p, a.x, a.y + 40);
    CityHUD::text(strf("触发价  %s", CityEconomy::money(hud.limit_price).c_str()), {a.x, a.y + 100},
                  24, p.panel);

    // Makes a handler from a rule for the next trigger price. The rule runs when the button is
    // pressed and gets the limit and price of that moment. It is a plain function pointer, so the
    // lambdas passed in cannot capture anything.
    auto set_limit = [p](int64_t (*next)(int64_t limit, int64_t price)) {
        return [p, next] {
            p.hud.limit_price = next(p.hud.limit_price, p.e.prices[p.index]);
            p.rebuild();
        };
    };
    const double half = (ORDER_FORM_W - 8) / 2;
    // The two 0.10 buttons move the current limit by 10 fen, while the three below start again
    // from the market price. With the price at 1000 and the limit at 1200, this one gives 1190 and
    // −5% gives 950. PRICE_FLOOR keeps a low limit from sinking further.
    CityHUD::button("−0.10", {a.x, a.y + 142, half, 46}, set_limit([](int64_t l, int64_t) {
                        return std::max<int64_t>(CityEconomy::PRICE_FLOOR, l - 10);
                    }),
                    p.panel);
    CityHUD::button("+0.10", {a.x + half + 8, a.y + 142, half, 46},
                    set_limit([](int64_t l, int64_t) {
                        // MAX_TRIGGER stops repeated presses from raising the limit without end.
                        return std::min<int64_t>(CityEconomy::MAX_TRIGGER, l + 10);
                    }),
                    p.panel);
    const double third = (ORDER_FORM_W - 16) / 3;
    CityHUD::button("−5%", {a.x, a.y + 196, third, 46}, set_limit([](int64_t, int64_t q) {
                        return std::max<int64_t>(CityEconomy::PRICE_FLOOR, arith::div(q * 95, 100));
                    }),
                    p.panel);
    CityHUD::button("现价", {a.x + third + 8, a.y + 196, third, 46},
                    set_limit([](int64_t, int64_t q) {
                        return std::max<int64_t>(CityEconomy::PRICE_FLOOR, q);
                    }),
                    p.panel);
    CityHUD::button(
        "+5%", {a.x + 2 * (third + 8), a.y + 196, third, 46}, set_limit([](int64_t, int64_t q) {
            return std::max<int64_t>(CityEconomy::PRICE_FLOOR, arith::div(q * 105, 100));
        }),
        p.panel);
    double kx = a.x;
    // These buttons only ask the HUD to confirm an order of that kind; the quantity and trigger
    // price are not passed along, as they already sit in the HUD.
    for (const char* kind : {"buy", "sell", "stop"}) {
        std::string k = kind;
        CityHUD::button(
            kind_label(k), {kx, a.y + 256, third, 56}, [p, k] { p.hud.confirm_order(p.e, k); },
            p.panel);
        kx += third + 8;
    }

    // The open orders of every company, in the order placed.
    const double list_x = a.x + ORDER_FORM_W + 20;
    // The list takes the width that the form and the gap of 20 leave over.
    const double list_w = a.x + a.w - list_x;
    auto* scroll = p.panel->add<engine::ScrollBox>(Rect{list_x, a.y, list_w, a.h});
    if (e.orders.empty()) {
        // The explanation wraps to an unknown height, so it goes through a FlowColumn, whose
        // measured height is what the box scrolls.
        auto* column = scroll->add<FlowColumn>(Rect{0, 0, list_w - 10, 0}, 0.0);
        auto* card = CityHUD::panel({0, 0, list_w - 10, 0}, page_looks::CARD_SOFT, column);
        CityHUD::paragraph(NO_ORDERS, {14, 12, list_w - 38, 0}, SMALL_SIZE, card);
        // Leaves the whole section, so anything that should also appear without orders has to be
        // added above this point.
        return;
    }
    double y = 0;
    const double row_w = list_w - 10;
    for (const StockOrder& o : e.orders) {
        auto* row = CityHUD::panel({0, y, row_w, 70}, page_looks::CARD, scroll);
        // Held within 0 to 5 before it indexes NAMES, so an order with stock 9 is listed under the
        // name at 5 and does not read past it.
        const int stock = static_cast<int>(std::clamp<int64_t>(o.stock, 0, 5));
        CityHUD::paragraph(
            strf("%s · %s %lld 股\n触发价 %s · 第%lld天到期", CityEconomy::NAMES[stock],
                 kind_label(o.kind), ll(o.qty), CityEconomy::money(o.price).c_str(), ll(o.expires)),
            {14, 8, row_w - 14 - 112, 54}, SMALL_SIZE, row);
        // The id is copied because the button outlives the loop and the order list can change
        // before it is pressed. The handler only emits the signal; it neither removes the order
        // nor rebuilds the page.
        const int64_t id = o.id;
        CityHUD::button(
            "撤单", {row_w - 12 - 92, 13, 92, 44}, [&hud, id] { hud.cancel_order.emit(id); }, row);
        // Rows have a fixed height of 70, so steps of 78 leave gaps of 8 without a FlowColumn.
        y += 78;
    }
}

void news_section(const Page& p) {
    const CityEconomy& e = p.e;
    const Rect& a = p.area;
    auto* scroll = p.panel->add<engine::ScrollBox>(a);
    auto* column = scroll->add<FlowColumn>(Rect{0, 0, a.w - 10, 0}, 10.0);
    // Adds one card to the end of the column, so the order of the calls is the order on the page:
    // today's announcement, the review lines, then the street notes or the hint in their place.
    // The height of each card comes from its wrapped text.
    auto item = [&](const std::string& text, Color color) {
        auto* card = CityHUD::panel({0, 0, a.w - 10, 0}, color, column);
        CityHUD::paragraph(text, {16, 12, a.w - 42, 0}, BODY_SIZE, card);
    };
    const MarketEvent& today = e.news();
    item(std::string("今日公告 · ") + today.title + "\n" + today.body, page_looks::CARD);
    for (const std::string& review : e.research.review_lines()) item(review, page_looks::CARD_SOFT);
    if (e.street_notes.empty()) {
        item("街区见闻还空着。去报刊亭读公告，到公园聊聊，或者接送乘客时听听行业消息。",
             page_looks::CARD_SOFT);
    }
    for (const std::string& note : e.street_notes) item(note, page_looks::CARD_SOFT);
}

}  // namespace

void CityStockPanel::build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    if (panel == nullptr) return;
    const CityEconomy& e = economy;
    // Repaired in the HUD itself and before anything is drawn, since the sections and later
    // handlers index the company arrays with this number.
    if (hud.selected_stock < 0 || hud.selected_stock >= CityEconomy::COMPANY_COUNT)
        hud.selected_stock = 0;
    const int index = hud.selected_stock;
    const double w = panel->rect().w;
    const double h = panel->rect().h;
    const double body_h = h - FOOTER_H - 6;

    // The companies.
    const double row_h = (body_h - 5 * 6) / CityEconomy::COMPANY_COUNT;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        auto* b = CityHUD::button(
            strf("%s  %+.1f%%\n%s", CityEconomy::NAMES[i], day_change(e, i),
                 CityEconomy::money(e.prices[i]).c_str()),
            {0, i * (row_h + 6), LIST_W, row_h},
            [&hud, &e, i] {
                hud.selected_stock = i;
                // A trigger price set for one company means nothing for another. Pressing the
                // company already shown clears it as well.
                hud.limit_price = 0;
                hud.phone(e, "stocks");
            },
            panel);
        b->font_size = BODY_SIZE;
        if (i == index) page_looks::mark_chosen(b);
    }

    // The tabs; the news tab's caption names the review as well.
    const double x0 = LIST_W + GUTTER;
    const double right_w = w - x0;
    const double tab_w = (right_w - 3 * 8) / 4;
    // The caption comes first, then the name kept in the HUD's stock_tab. The sections are chosen
    // by the second, so a caption can change without touching the choice.
    const std::pair<const char*, const char*> tabs[] = {
        {"行情", "行情"}, {"公司", "公司"}, {"委托", "委托"}, {"消息·复盘", "消息"}};
    std::string tab = hud.stock_tab;
    // An unknown or empty tab shows the quotes. Only the local copy is corrected; the HUD's value
    // stays until a tab is pressed.
    if (tab != "公司" && tab != "委托" && tab != "消息") tab = "行情";
    for (int k = 0; k < 4; ++k) {
        std::string id = tabs[k].second;
        auto* b = CityHUD::button(
            tabs[k].first, {x0 + k * (tab_w + 8), 0, tab_w, TAB_H},
            [&hud, &e, id] {
                hud.stock_tab = id;
                hud.phone(e, "stocks");
            },
            panel);
        if (tab == id) page_looks::mark_chosen(b);
    }

    // The section of the tab.
    const Page page{hud, panel, e, index, Rect{x0, TAB_H + 14, right_w, body_h - TAB_H - 14}};
    if (tab == "公司")
        company_section(page);
    else if (tab == "委托")
        orders_section(page);
    else if (tab == "消息")
        news_section(page);
    else
        quote_section(page);

    // The footer.
    CityHUD::text(
        strf("可投资 %s    委托冻结 %s    持仓浮盈 %s",
             CityEconomy::money(std::max<int64_t>(0, e.free_cash() - CityEconomy::CASH_RESERVE))
                 .c_str(),
             CityEconomy::money(e.reserved_cash()).c_str(),
             CityEconomy::money(e.floating()).c_str()),
        {0, h - FOOTER_H + 2}, BODY_SIZE, panel);
    CityHUD::text("手机打开时暂停时间 · 回到街区，行情与委托继续运行 · 生活预留 " +
                      price_tag(CityEconomy::CASH_RESERVE),
                  {0, h - 26}, SMALL_SIZE, panel)
        ->color = theme::DIM_TEXT;
}
