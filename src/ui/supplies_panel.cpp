/*
 * Builds the shop page and the backpack page from the economy's current numbers, as plain text,
 * cards and buttons. Nothing here changes the economy: a press emits an action such as "buy_" or
 * "use_" plus the item id, or opens a dialog or another page. What is drawn is a snapshot, so a
 * page has to be built again to show new counts. The callbacks hold references to the HUD, and
 * some to the economy, so both must outlive the page.
 */
#include "ui/supplies_panel.h"

#include <string>
#include <string_view>

#include "core/arith.h"
#include "core/strf.h"
#include "model/economy.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/page_looks.h"
#include "ui/theme.h"

using engine::Control;

namespace {

constexpr double FULL = 99.99;  // satiety or energy this high counts as full
constexpr double SHOP_MARGIN = 24.0;
constexpr double CARD_H = 110.0;
constexpr double CARD_GAP = 12.0;
constexpr double SHOP_BUTTON_W = 176.0;
constexpr std::string_view PACK_PREFIX = "放入背包 · ";

// The order here is the order of the cards on the daily shelf. The shop leaves room for three rows
// of two, so a seventh id would run into the note on hunger.
constexpr std::string_view DAILY_IDS[] = {"bun", "meal", "ration", "drink", "fuel"};

// Cuts the fraction instead of rounding, so a value just short of 100 never prints as 100. A
// satiety of 99.995 already counts as FULL but still reads 99.
int whole(double v) {
    return static_cast<int>(arith::trunc(v));
}

// Looks the id up without inserting it; an item with no entry in the inventory counts as 0.
long long count_held(const CitySupplies& s, std::string_view id) {
    auto it = s.inventory.find(std::string(id));
    return it == s.inventory.end() ? 0 : static_cast<long long>(it->second);
}

struct ShelfItem {
    std::string caption;
    std::string note;
    bool disabled = false;
};

// What an item's button says and allows, and the note under it.
ShelfItem shelf_state(const CityEconomy& e, const SupplyItem& item) {
    const CitySupplies& s = e.supplies;
    const std::string id(item.id);
    ShelfItem out;
    // Three conditions can each disable a piece of gear, but the note names one: owned wins over
    // locked, and locked over arrears. A locked bag with arrears therefore shows the delivery
    // count, and the arrears note appears once it is unlocked.
    if (item.kind == "gear") {
        const bool owned = s.owns(id, e);
        const bool locked = id == "bag" && e.deliveries < CityProgress::BAG_DELIVERIES;
        const bool arrears = e.debt_plan.arrears > 0;
        out.caption = owned ? "已装备" : "购买并装备";
        out.disabled = owned || arrears || locked;
        out.note =
            owned ? "已生效"
            : locked ? strf("完成%lld单解锁", static_cast<long long>(CityProgress::BAG_DELIVERIES))
            : arrears ? "逾期暂不可买"
                      : "购买后留" + yuan(CitySupplies::GEAR_RESERVE);
    } else if (item.kind == "meal") {
        const bool full = s.satiety >= FULL;
        out.caption = "买一份并吃掉";
        out.disabled = full;
        out.note = full ? "吃饱后不可购买" : "现吃现补，不占背包";
    } else {
        // Whatever is neither gear nor a meal goes to the backpack, so its limit is the stack: at
        // MAX_STACK the button is disabled and the note reads as a full count.
        const long long held = count_held(s, item.id);
        out.caption = "购买一份";
        out.disabled = held >= CitySupplies::MAX_STACK;
        out.note = strf("背包 %lld / %lld", held, static_cast<long long>(CitySupplies::MAX_STACK));
    }
    return out;
}

void gear_dialog(CityHUD& hud, const SupplyItem& item) {
    const std::string id(item.id);
    hud.dialog("添置" + std::string(item.name),
               strf("价格 %s\n%s\n\n一次购买，持续生效。购买后需留%s生活费。\n"
                    "临近还款时，先看一眼剩余现金。",
                    CityEconomy::money(item.price).c_str(), std::string(item.desc).c_str(),
                    yuan(CitySupplies::GEAR_RESERVE).c_str()),
               {{"确认购买", "buy_" + id}, {"返回装备货架", "shop_gear"}});
}

void shop_card(CityHUD& hud, Control* parent, const CityEconomy& e, const SupplyItem& item,
               const Rect& r) {
    auto* card = CityHUD::panel(r, page_looks::CARD, parent);
    CityHUD::text(std::string(item.name), {16, 12}, 24, card);
    CityHUD::text(strf("¥%lld", static_cast<long long>(arith::div(item.price, 100))), {160, 14}, 22,
                  card)
        ->color = theme::WARN;
    // The button column hangs from the card's right edge, and the description takes what is left:
    // it starts at 16 and stops 12 short of the button.
    const double button_x = r.w - 16 - SHOP_BUTTON_W;
    CityHUD::paragraph(std::string(item.desc), {16, 50, button_x - 12 - 16, 52}, 17, card);

    const ShelfItem state = shelf_state(e, item);
    // The callback runs long after this function has returned, so it keeps the item's address. The
    // item must stay where it is for as long as the button exists.
    const SupplyItem* row = &item;
    auto* b = CityHUD::button(
        state.caption, {button_x, 14, SHOP_BUTTON_W, 52},
        [&hud, row] {
            // Gear is bought once and for a lot: it is checked in a dialog first.
            if (row->kind == "gear")
                gear_dialog(hud, *row);
            else
                hud.action.emit("buy_" + std::string(row->id));
        },
        card);
    b->set_disabled(state.disabled);
    auto* note = CityHUD::text(state.note, {button_x, 74}, 16, card);
    // Centring needs a box to centre in, so the note gets the button's x and width and sits under
    // its middle.
    note->set_rect({button_x, 74, SHOP_BUTTON_W, 24});
    note->align = engine::Align::Center;
    note->color = theme::DIM_TEXT;
}

}  // namespace

void CitySuppliesPanel::shop(CityHUD& hud, const CityEconomy& economy, bool gear) {
    const CityEconomy& e = economy;
    engine::Panel* p = hud.base_panel("街角补给 · 花在刀刃上", true);
    const double w = p->rect().w;
    const double inner_w = w - 2 * SHOP_MARGIN;

    // What the player has, the two shelves and the way to the backpack.
    CityHUD::text(
        strf("可用 %s   饱食 %d/100   体力 %d/100", CityEconomy::money(e.free_cash()).c_str(),
             whole(e.supplies.satiety), whole(e.energy)),
        {SHOP_MARGIN, 84}, 22, p);
    const double shelf_y = 130;
    const std::pair<const char*, bool> shelves[] = {{"日常补给", false}, {"长期装备", true}};
    double x = SHOP_MARGIN;
    for (const auto& [caption, on_gear] : shelves) {
        // A copy for the callback, because the loop's own variable is gone by the time the tab is
        // pressed. Pressing a tab calls shop() again with the chosen shelf, which rebuilds the
        // whole page.
        const bool shelf = on_gear;
        const bool current = shelf == gear;
        auto* b = CityHUD::button(
            std::string(caption) + (current ? " · 当前" : ""), {x, shelf_y, 230, 52},
            [&hud, &e, shelf] { shop(hud, e, shelf); }, p);
        if (current) page_looks::mark_chosen(b);
        x += 230 + 10;
    }
    CityHUD::button(
        "打开背包", {w - SHOP_MARGIN - 170, shelf_y, 170, 52}, [&hud] { hud.action.emit("pack"); },
        p);

    // The cards, two to a row in list order.
    const double card_w = (inner_w - 16) / 2;
    // The rows start at 130 + 52 + 16 = 198 and are 122 apart. The fourth card, k = 3, lands in
    // the right column of the second row, at y = 320.
    const double cards_y = shelf_y + 52 + 16;
    int k = 0;
    auto place = [&](std::string_view id) {
        const SupplyItem* item = CitySupplies::item(id);
        // An id without an item is passed over before k moves on, so the next card takes its place
        // and no hole is left.
        if (item == nullptr) return;
        const Rect r{SHOP_MARGIN + (k % 2) * (card_w + 16), cards_y + (k / 2) * (CARD_H + CARD_GAP),
                     card_w, CARD_H};
        shop_card(hud, p, e, *item, r);
        ++k;
    };
    if (gear) {
        for (std::string_view id : CitySupplies::GEAR_IDS) place(id);
    } else {
        for (std::string_view id : DAILY_IDS) place(id);
    }

    // How hunger works.
    CityHUD::paragraph("饱食每小时消耗" + figure(60.0 / CitySupplies::SATIETY_MINUTES) +
                           "点，低于" + figure(CitySupplies::HUNGRY) +
                           "会走慢、耗体力更多。补给可随用随买，装备只买一次。",
                       {SHOP_MARGIN, cards_y + 3 * (CARD_H + CARD_GAP) + 6, inner_w, 30}, 19, p)
        ->color = theme::DIM_TEXT;
}

void CitySuppliesPanel::backpack(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    if (panel == nullptr) return;
    const CityEconomy& e = economy;
    const CitySupplies& s = e.supplies;
    const double w = panel->rect().w;

    // What the player has left.
    CityHUD::text(strf("饱食 %d/100   体力 %d/100   随身补给", whole(s.satiety), whole(e.energy)),
                  {0, 0}, 24, panel);

    // One card per backpack item.
    const double card_w = (w - 2 * 16) / 3;
    double x = 0;
    for (std::string_view id : CitySupplies::PACK_IDS) {
        const SupplyItem* item = CitySupplies::item(id);
        if (item == nullptr) continue;
        const long long held = count_held(s, id);
        auto* card = CityHUD::panel({x, 46, card_w, 170}, page_looks::CARD, panel);
        CityHUD::text(std::string(item->name) + " ×" + std::to_string(held), {16, 12}, 24, card);
        std::string_view desc = item->desc;
        // The shop's description says that the item goes into the backpack, which is pointless on
        // the backpack page itself. Only the view is shortened; the item's text is untouched.
        if (desc.starts_with(PACK_PREFIX)) desc.remove_prefix(PACK_PREFIX.size());
        CityHUD::paragraph(std::string(desc), {16, 52, card_w - 32, 50}, 18, card);
        // Built as a string of its own and captured by value, since the callback outlives the
        // loop's id.
        const std::string action = "use_" + std::string(id);
        auto* b = CityHUD::button(
            "使用一份", {16, 106, card_w - 32, 50}, [&hud, action] { hud.action.emit(action); },
            card);
        // The fuel can is left to the model: it explains when it cannot be used.
        bool usable = held > 0;
        // A drink is held back at full energy and a ration at full satiety, so the press cannot
        // waste one. Holding none disables the button whatever the item.
        if (id == "drink" && e.energy >= FULL) usable = false;
        if (id == "ration" && s.satiety >= FULL) usable = false;
        b->set_disabled(!usable);
        x += card_w + 16;
    }

    // The gear, owned or not.
    CityHUD::text("正在使用的装备", {0, 236}, 22, panel);
    std::string gear_line;
    for (std::string_view id : CitySupplies::GEAR_IDS) {
        const SupplyItem* item = CitySupplies::item(id);
        if (item == nullptr) continue;
        if (!gear_line.empty()) gear_line += "    ";
        gear_line += s.owns(std::string(id), e) ? "已装备" : "未购买";
        gear_line += " · " + std::string(item->name);
    }
    auto* gear_box = CityHUD::panel({0, 272, w, 54}, page_looks::CARD_SOFT, panel);
    CityHUD::text(gear_line, {16, 13}, 20, gear_box);

    // The note on waste, and the ways on.
    CityHUD::paragraph("满体力、吃饱或满油时不会浪费道具。油桶需要坐上出租车并停稳后使用。",
                       {0, 342, w, 30}, 18, panel)
        ->color = theme::DIM_TEXT;
    const double third = (w - 2 * 16) / 3;
    CityHUD::button(
        "导航去便利店", {0, 390, third, 56},
        [&hud] {
            // Back in the street first, with the store as the destination.
            hud.close_panel();
            hud.action.emit("track_shop");
        },
        panel);
    CityHUD::button(
        "查看还款计划", {third + 16, 390, third, 56}, [&hud, &e] { hud.phone(e, "life"); }, panel);
    CityHUD::button(
        "回到街区", {2 * (third + 16), 390, third, 56}, [&hud] { hud.close_panel(); }, panel);
}
