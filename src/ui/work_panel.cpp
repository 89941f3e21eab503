/*
 * Turns job offers into a row of cards with accept buttons and sends the player's choice out as a
 * signal. The entry point copies what it needs from the economy and jobs models into a snapshot;
 * the builder works from that copy alone, apart from static tables and functions. Taxi, errand and
 * food offers are first reduced to one common card form, so a single loop lays them all out.
 * Accepting closes the panel and then emits an id, while the next-page button runs the builder
 * again with the same snapshot.
 */
#include "ui/work_panel.h"

#include <algorithm>

#include "core/arith.h"
#include "core/strf.h"
#include "model/city_jobs.h"
#include "model/city_places.h"
#include "model/economy.h"
#include "ui/hud.h"
#include "ui/theme.h"

namespace {

constexpr double MARGIN = 24.0;
constexpr double CARD_TOP = 128.0;
constexpr double CARD_WIDTH = 360.0;
constexpr double CARD_HEIGHT = 412.0;
constexpr double CARD_GAP = 16.0;
constexpr double CARD_PAD = 18.0;
// Text width inside both paddings: 360 - 2 * 18 = 324.
constexpr double CARD_INNER = CARD_WIDTH - 2 * CARD_PAD;

const Color CARD_DONE = Color::hex("22403a");
const Color DIVIDER = theme::CREAM.with_alpha(theme::alpha(0x26));
const Color CARD_EDGE = theme::CREAM.with_alpha(theme::alpha(0x30));
const Color ROUTE = theme::HEADING;
const Color ADVICE = theme::NOTE;

// One offer, already formatted for display. `done` comes last with a default, so the taxi and food
// branches can leave it out of their initializers.
struct Card {
    std::string name;
    std::string route;
    std::string body;
    int64_t id = 0;
    bool done = false;  // an errand already completed today
};

// Whole yuan of an amount in fen, the remainder dropped.
long long yuan(int64_t fen) {
    return static_cast<long long>(arith::div(fen, 100));
}

// The largest tip the offer can pay with the current skill.
long long top_tip(int64_t tip, double bonus) {
    // The raised tip is rounded to a whole fen before the yuan are cut off: a tip of 500 with a
    // bonus of 0.1 gives 550 fen, shown as 5.
    return yuan(arith::round(static_cast<double>(tip) * (1.0 + bonus)));
}

long long whole(double seconds) {
    return static_cast<long long>(arith::trunc(seconds));
}

// Copies the title into a string because the callers pass it to `%s` through c_str(), which needs
// a terminating null that a string_view does not promise.
std::string title(std::string_view id) {
    return std::string(city_places::title_of(id));
}

// Pages repeat: nine rides and six errands in windows of three, eight orders shifting by three.
int page_cycle(const std::string& kind) {
    if (kind == "taxi") return 3;
    if (kind == "errand") return 2;
    // Three and eight share no factor, so a start moved by three per page takes eight pages to
    // come round: 0, 3, 6, 1, 4, 7, 2, 5.
    return 8;
}

}  // namespace

void CityWorkPanel::offers(CityHUD& h, const CityEconomy& e, const CityJobs& jobs,
                           const std::string& kind, int page) {
    // The day counters start at zero and empty, and stay so when the jobs model's stamp is from
    // another day.
    Snapshot s;
    s.day = e.day;
    s.rides = e.rides;
    s.deliveries = e.deliveries;
    s.insulated = e.progress.insulated_bag;
    // The day's counters belong to the jobs model's day; a stale day counts as a fresh one.
    if (jobs.day_stamp == e.day) {
        s.today_jobs = jobs.today_jobs;
        s.completed_errands = jobs.completed_errands;
    }
    build(h, s, kind, page);
}

void CityWorkPanel::build(CityHUD& h, const Snapshot& s, const std::string& requested, int page) {
    const std::string kind = requested == "taxi" || requested == "errand" ? requested : "food";
    const int cycle = page_cycle(kind);
    // The second modulo keeps negative pages in range: page -1 of 3 gives -1, then 2, then 2. Page
    // 3 wraps to 0.
    page = ((page % cycle) + cycle) % cycle;

    engine::Panel* p = h.base_panel(kind == "taxi"     ? "出租车调度"
                                    : kind == "errand" ? "街坊委托"
                                                       : "面馆外卖订单",
                                    true);

    const double bonus = CityJobs::skill_bonus(kind == "taxi" ? s.rides : s.deliveries);
    std::vector<Card> cards;
    if (kind == "taxi") {
        // Paging moves the ride count passed to the offers by three per page; the skill bonus
        // above still uses the real count.
        for (const TaxiOffer& o : CityJobs::taxi_offers(s.day, s.rides + 3 * page)) {
            std::string note = o.fragile ? "怕颠簸 · 建议开启平稳慢行" : std::string(o.request);
            cards.push_back(
                {std::string(o.name),
                 strf("%s →\n%s", std::string(CityJobs::stop_name(o.from)).c_str(),
                      std::string(CityJobs::stop_name(o.to)).c_str()),
                 strf("车费%lld元 · 小费最高%lld元\n上车后 %lld 秒内送达\n\n%s", yuan(o.fare),
                      top_tip(o.tip, bonus), whole(o.seconds), note.c_str()),
                 o.id});
        }
    } else if (kind == "errand") {
        // The page is already 0 or 1 here, so the windows are errands 0 to 2 and 3 to 5. The table
        // must hold at least six entries.
        const size_t first = page % 2 == 0 ? 0 : 3;
        for (size_t i = first; i < first + 3; ++i) {
            const ErrandOffer& o = CityJobs::ERRANDS[i];
            bool done = std::find(s.completed_errands.begin(), s.completed_errands.end(), o.id) !=
                        s.completed_errands.end();
            cards.push_back({std::string(o.name),
                             strf("%s →\n%s", title(o.pickup).c_str(), title(o.target).c_str()),
                             strf("酬劳 %s · 不限时\n\n%s", CityEconomy::money(o.pay).c_str(),
                                  std::string(o.story).c_str()),
                             o.id, done});
        }
    } else {
        for (const DeliveryOffer& o : CityJobs::delivery_offers(s.day, s.deliveries + 3 * page)) {
            std::string route;
            bool gated = false;
            for (int64_t k = 0; k < o.stop_count; ++k) {
                if (k > 0) route += " → ";
                route += title(o.stop_ids[static_cast<size_t>(k)]);
                // Stays true once any stop is the office, wherever it comes in the route.
                gated = gated || o.stop_ids[static_cast<size_t>(k)] == "office";
            }
            // Only one note fits: the gate warning wins over the soup warning, and the customer's
            // own request shows when neither applies.
            std::string note = gated        ? "门禁单 · 到门口联系顾客，等3秒交餐"
                               : o.hot_soup ? "易洒单 · 开启护汤慢走，避免急转"
                                            : std::string(o.request);
            // The bag's extra time is added before the cut to whole seconds, so the card shows the
            // extended limit.
            double seconds = o.seconds + (s.insulated ? CityJobs::INSULATED_EXTRA : 0.0);
            cards.push_back({std::string(o.name), route,
                             strf("保底%lld元 · 准时奖%lld元\n取餐起 %lld 秒内完成\n\n%s",
                                  yuan(o.pay), top_tip(o.tip, bonus), whole(seconds), note.c_str()),
                             o.id});
        }
    }

    // The tiny addition guards the truncation against binary rounding: 0.29 * 100.0 comes out just
    // under 29 and would otherwise show as 28.
    std::string skill =
        kind == "errand"
            ? std::string()
            : strf(" · 熟练小费 +%d%%", static_cast<int>(arith::trunc(bonus * 100.0 + 1e-9)));
    const int64_t bonus_jobs = CityJobs::DAILY_BONUS_JOBS;
    // The count is capped at the target, so with a target of three, five finished jobs still read
    // 3 / 3.
    CityHUD::text(
        strf("今日工作 %lld / %lld 单 · 三单奖励%lld元%s",
             static_cast<long long>(std::min<int64_t>(bonus_jobs, s.today_jobs)),
             static_cast<long long>(bonus_jobs), yuan(CityJobs::DAILY_BONUS), skill.c_str()),
        {MARGIN, 82}, 24, p);

    for (size_t i = 0; i < cards.size(); ++i) {
        const Card& card = cards[i];
        // Three cards start at 24, 400 and 776, and the last one ends at 1136.
        const double x = MARGIN + static_cast<double>(i) * (CARD_WIDTH + CARD_GAP);
        engine::Panel* c = CityHUD::panel({x, CARD_TOP, CARD_WIDTH, CARD_HEIGHT},
                                          card.done ? CARD_DONE : theme::CARD, p);
        c->style.border = CARD_EDGE;
        c->style.border_width = 1.5;
        CityHUD::text(card.name, {CARD_PAD, 16}, 28, c);
        CityHUD::paragraph(card.route, {CARD_PAD, 62, CARD_INNER, 66}, 22, c)->color = ROUTE;
        c->add<engine::Panel>(Rect{CARD_PAD, 132, CARD_INNER, 1.5}, engine::BoxStyle{DIVIDER})
            ->set_mouse_filter(engine::MouseFilter::Ignore);
        // The body ends at 146 + 180 = 326, just above the button, which starts at 412 - 18 - 64 =
        // 330.
        CityHUD::paragraph(card.body, {CARD_PAD, 146, CARD_INNER, 180}, 21, c);
        // Kind and number joined by a colon, such as "taxi:4"; whoever listens to `action` must
        // read the same form.
        std::string id = strf("%s:%lld", kind.c_str(), static_cast<long long>(card.id));
        // The handler holds its own copy of the id, since `cards` is gone once this function
        // returns, but only a reference to the HUD, which must outlive the button.
        engine::Button* accept = CityHUD::button(
            card.done ? "今日已完成" : "接这单",
            {CARD_PAD, CARD_HEIGHT - CARD_PAD - 64, CARD_INNER, 64},
            [&h, id] {
                // Close first, so whatever the id opens next shows.
                h.close_panel();
                h.action.emit(id);
            },
            c);
        accept->set_disabled(card.done);
    }

    const char* first = kind == "taxi" ? "准时奖按平稳度结算；碰撞扣平稳度。超时仍有八折车费。"
                        : kind == "errand"
                            ? "每项街坊委托每天可做一次，完成后记入今日工作单数。"
                            : "双拼单按提示依次送达，全部完成再结算；超时保留基础报酬。";
    // `%g` prints the percentages without trailing zeros, so a step of 0.05 reads as 5.
    const std::string second =
        kind == "errand"
            ? strf("共%zu项委托，点击下一批查看跨区任务。", CityJobs::ERRANDS.size())
            : strf("每%lld单提高%g%%小费，上限%g%%。", static_cast<long long>(CityJobs::SKILL_JOBS),
                   CityJobs::SKILL_STEP * 100.0, CityJobs::SKILL_MAX * 100.0);
    const double bottom = CARD_TOP + CARD_HEIGHT;
    CityHUD::text(first, {MARGIN, bottom + 18}, 21, p)->color = ADVICE;
    CityHUD::text(second, {MARGIN, bottom + 54}, 21, p)->color = ADVICE;

    const double right = p->rect().w - MARGIN;
    // Passes the wrapped page plus one and lets the next build wrap it again: after taxi page 2
    // comes 3, which becomes 0.
    CityHUD::button(
        "下一批订单", {right - 200, bottom + 20, 200, 68},
        [&h, s, kind, page] { build(h, s, kind, page + 1); }, p);
    if (kind == "taxi") {
        // Sits 16 units left of the next-page button and exists only on the taxi panel; it emits a
        // fixed id with no number.
        CityHUD::button(
            "道路救援", {right - 200 - 16 - 180, bottom + 20, 180, 68},
            [&h] {
                h.close_panel();
                h.action.emit("recover_help");
            },
            p);
    }
}
