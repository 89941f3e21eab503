/*
 * Turns the game state into three strings without changing it: a place id, a line of advice and a
 * button caption. destination() and objective() test much the same facts in much the same order
 * (activity, car, work in hand, picked place, first job, newspaper), so that the arrow and the
 * text agree; a case added to one usually belongs in the other. context() starts from
 * state.nearest instead and follows the branches of CityJobFlow::interact(), so that the caption
 * tells what a press will do.
 */
#include "game/guidance.h"

#include <algorithm>
#include <cmath>

#include "core/strf.h"
#include "game/explore_controller.h"
#include "model/city_places.h"
#include "model/messages.h"
#include "world/player.h"

namespace {

std::string title(std::string_view id) {
    return std::string(city_places::title_of(id));
}

// Whole seconds left of a limit, never below 0: half a second left already reads as none.
long long seconds_left(double limit, double elapsed) {
    // The cast needs a whole number first, and trunc drops the fraction: a limit of 90 with 47.3
    // elapsed leaves 42.7 and reads 42. An overrun turns negative and is held at 0, which
    // objective() takes as late.
    return std::max(0LL, static_cast<long long>(std::trunc(limit - elapsed)));
}

struct Caption {
    const char* place;
    const char* text;
};

// context() searches this last, after work in hand and the explore captions. The place ids differ
// from one another, so the order of the rows has no effect.
constexpr Caption CAPTIONS[] = {
    {"restaurant", "走进面馆"},  {"exit", "回到街上"},   {"counter", "选择外卖订单"},
    {"wash", "到后厨洗碗"},      {"home", "回家休息"},   {"shop", "购买补给装备"},
    {"office", "聊聊行业消息"},  {"taxi", "上车选订单"}, {"board", "查看街坊委托"},
    {"newsstand", "读报看消息"}, {"park", "找街坊聊聊"}, {"clinic", "问问值班护士"},
    {"gas", "查看加油点"},
};

}  // namespace

namespace guidance {

std::string destination(const GameState& state, const CityPlayer& player) {
    if (state.leisure.mode != Activity::none) return "";
    // In the car the fare decides alone: without a trip the arrow leads back to the stand, and a
    // picked place is not followed until the player is on foot.
    if (player.driving()) {
        if (!state.jobs.trip) return "taxi";
        return state.taxi_stage == TaxiStage::passenger ? state.jobs.trip->to
                                                        : state.jobs.trip->from;
    }
    bool first_job = state.economy.progress.needs_first_job(state.economy);
    if (state.room) {
        // Work in hand or a picked place lies outside, so the door comes first. A picked
        // "restaurant" is this very room and does not send the player out.
        if (state.working() ||
            (!state.tracked_destination.empty() && state.tracked_destination != "restaurant"))
            return "exit";
        return first_job ? "wash" : "counter";
    }
    if (!state.delivery.empty()) return state.delivery;
    if (state.jobs.errand) return state.jobs.errand_target();
    if (!state.tracked_destination.empty()) return state.tracked_destination;
    if (first_job) return "restaurant";
    if (!state.economy.progress.market_read) return "newsstand";
    return "";
}

std::string objective(const GameState& state, const CityPlayer& player,
                      const CityExplore& explore) {
    if (state.leisure.mode != Activity::none) return explore.objective();
    if (player.driving()) {
        const auto& trip = state.jobs.trip;
        if (trip && state.taxi_stage == TaxiStage::pickup)
            return strf("%s · 去%s接人", trip->name.c_str(),
                        std::string(CityJobs::stop_name(trip->from)).c_str());
        if (trip) {
            long long left = seconds_left(trip->seconds, trip->elapsed);
            // The inner strings are temporaries; they live until the whole return expression is
            // done, so their c_str() pointers hold for the call.
            return strf(
                "送往%s · %s · 平稳%d%s", std::string(CityJobs::stop_name(trip->to)).c_str(),
                left > 0 ? strf("余%lld秒", left).c_str() : "已超时",
                static_cast<int>(std::trunc(trip->comfort)), trip->fragile ? " · 慢行优先" : "");
        }
        return "出租车待命 · 点接单继续 / 到加油点补给";
    }
    if (!state.delivery.empty()) {
        const auto& food = state.jobs.food;
        // A delivery id can stand without a food record, and then there is no limit or stop count
        // to show, just the fixed pay that deliver() also falls back on.
        if (!food)
            return strf("送餐到「%s」 · 老订单保底 %s", title(state.delivery).c_str(),
                        spaced_yuan(CityJobs::OLD_ORDER_PAY).c_str());
        long long left = seconds_left(food->seconds, food->elapsed);
        // step counts from 0, so the first of two stops reads 1/2.
        return strf("外卖%lld/%zu · %s · %s%s", static_cast<long long>(food->step + 1),
                    food->stops.size(), title(state.delivery).c_str(),
                    left > 0 ? strf("余%lld秒", left).c_str() : "保底结算",
                    food->hot_soup
                        ? strf(" · 完整%d", static_cast<int>(std::trunc(food->integrity))).c_str()
                        : "");
    }
    if (state.jobs.errand)
        return strf("%s · %s%s", state.jobs.errand->name.c_str(),
                    state.jobs.errand->stage == "pickup" ? "取件：" : "送到：",
                    title(state.jobs.errand_target()).c_str());
    bool first_job = state.economy.progress.needs_first_job(state.economy);
    if (state.room)
        return first_job ? "第一份工作 · 去左侧洗碗池" : "老陈面馆 · 选外卖订单 / 后厨洗碗";
    if (!state.tracked_destination.empty()) {
        std::string where = state.tracked_destination == "taxi"
                                ? std::string(city_places::TAXI_STAND)
                                : title(state.tracked_destination);
        return "自由探索 · 前往" + (where.empty() ? std::string("街区") : where);
    }
    if (first_job) return "第一份工作 · 去老陈面馆洗碗";
    if (!state.economy.progress.market_read) return "第一笔投资 · 去报刊亭读公告";
    if (!state.economy.progress.first_investment) return "第一笔投资 · 手机查看行情，小额试一笔";
    // The count stops at the bonus limit: with a limit of 3, a fifth job would still read 3/3.
    return state.economy.progress.goal(state.economy) +
           strf("\n手机生活页可还款 · 今日%lld/%lld单",
                static_cast<long long>(
                    std::min<int64_t>(state.jobs.today_jobs, CityJobs::DAILY_BONUS_JOBS)),
                static_cast<long long>(CityJobs::DAILY_BONUS_JOBS));
}

std::string context(const GameState& state, const CityPlayer& player, const CityExplore& explore) {
    bool driving = player.driving();
    // Tested ahead of the activity check, so this caption also shows while an activity runs on
    // foot.
    if (state.nearest == "sponsor" && !driving && !state.room) return "查看赞助广告";
    if ((state.leisure.mode != Activity::none) || state.nearest.empty()) return explore.context();
    if (driving) {
        const auto& trip = state.jobs.trip;
        // The same limit of 30 as in CityJobFlow::taxi_interact(), which refuses a press above it;
        // change both together.
        if (player.velocity.length() > 30.0) return "先松手停稳";
        if (trip && state.taxi_stage == TaxiStage::pickup && state.nearest == trip->from)
            return "请乘客上车";
        if (trip && state.taxi_stage == TaxiStage::passenger && state.nearest == trip->to)
            return "送达乘客";
        if (state.nearest == "taxi") return "还车下车";
        if (state.nearest == "gas") return "加油补给";
        return "";
    }
    if (!state.delivery.empty() && state.nearest == state.delivery) {
        // needs_contact() has to imply a food order, because the lines below read food without a
        // test of their own.
        if (state.jobs.needs_contact()) {
            if (!state.jobs.food->contact_called) return "联系顾客开门";
            if (state.jobs.food->contact_wait > 0.0) return "顾客正走来…";
        }
        return "把餐交给顾客";
    }
    if (state.jobs.errand && state.nearest == state.jobs.errand_target())
        return state.jobs.errand->stage == "pickup" ? "领取委托物品" : "送达委托物品";
    std::string offered = explore.context();
    if (!offered.empty()) return offered;
    for (const Caption& c : CAPTIONS)
        if (state.nearest == c.place) return c.text;
    // Empty at this point, so a place without a row gives no caption.
    return offered;
}

}  // namespace guidance
