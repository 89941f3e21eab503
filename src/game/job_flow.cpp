/*
 * Carries the player's work from the interact press to the pay. interact() acts on state.nearest:
 * it finishes work in hand, or opens a panel or dialog whose choice is carried out later by
 * accept_job(), refuel() or rest(), and these test place and condition again. Paid work ends
 * alike: money, energy and the job count are settled, the doubling offer is made, a save is
 * queued, and then comes the settlement page or a message. The delivery id, the trip and the taxi
 * stage are shared with the guidance and have to change together.
 */
#include "game/job_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/strf.h"
#include "engine/app.h"
#include "model/city_places.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/supplies_panel.h"
#include "ui/wash_game.h"
#include "ui/work_panel.h"
#include "world/player.h"
#include "world/world.h"

namespace {

constexpr double REACH =
    CityWorld::REACH;  // accepting, resting and refuelling pass at exactly this

// For places on the street; rooms have their own table, read by inside_point(). An id that is not
// found gives NO_TARGET, so callers need no null test.
Vec2 place_point(std::string_view id) {
    const city_places::Place* p = city_places::find_place(id);
    return p ? p->pos : CityWorld::NO_TARGET;
}

Vec2 inside_point(std::string_view id) {
    const city_places::Spot* s = city_places::find_inside(id);
    return s ? s->pos : CityWorld::NO_TARGET;
}

std::string title(std::string_view id) {
    return std::string(city_places::title_of(id));
}

std::string stop(std::string_view id) {
    return std::string(CityJobs::stop_name(id));
}

// Strips spaces alone, so line breaks stay. For " ab " a is 1 and b is 2, which gives a length of
// 2; text of nothing but spaces gives an empty string. Once a is found b exists too, so the length
// is at least 1.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// %d: the rest's energy, the satiety; %s: the debt's brief; then the living cost, the rent's
// days and the rent.
constexpr const char* HOME_BODY =
    "短休两小时恢复%d体力；睡到早上9点恢复全部。\n\n"
    "休息照常消耗饱食、推进还款期限与股市。\n"
    "当前饱食 %d/100，睡觉不能填饱肚子。\n%s\n"
    "午夜生活费%s，每%lld天另付房租%s。";

}  // namespace

// The four services are abstract and kept by reference, so they have to outlive this object. The
// callbacks made in deliver() and start_wash() capture `this`, which therefore has to be alive
// when they run.
CityJobFlow::CityJobFlow(GameState& state, const Parts& parts, Toaster& toaster, Saver& saver,
                         ScenePlayer& scenes, Settlements& settlements)
    : state_(state),
      app_(parts.app),
      world_(parts.world),
      player_(parts.player),
      hud_(parts.hud),
      toaster_(toaster),
      saver_(saver),
      scenes_(scenes),
      settlements_(settlements) {}

// refuel() and recover_car() ask this first, which keeps their charges away from the training car.
bool CityJobFlow::taxi_driving() const {
    return player_.driving() && !state_.training();
}

// Stops at 0 rather than refusing: a delivery finished with 4 energy left costs 7 and leaves 0.
// Whether the player is fit to start is tested before the work, not here.
void CityJobFlow::spend_energy(double amount) {
    state_.economy.energy = std::max(0.0, state_.economy.energy - amount);
}

void CityJobFlow::interact() {
    if (state_.nearest.empty()) return;
    if (player_.driving()) {
        taxi_interact();
        return;
    }
    // Work in hand comes before the place's usual role. With food for the clinic, a press there
    // hands it over instead of talking to the nurse.
    if (!state_.delivery.empty() && state_.nearest == state_.delivery) {
        deliver();
        return;
    }
    if (state_.jobs.errand && state_.nearest == state_.jobs.errand_target()) {
        // One call serves both stages of an errand. A pay above 0 marks the step that completes
        // it; a pickup brings just a message, yet still needs the save below.
        ErrandResult r = state_.jobs.advance_errand(state_.nearest);
        std::string message = text(r.outcome);
        bool offered = false;
        if (r.pay > 0) {
            state_.economy.earn(r.pay, r.name);
            spend_energy(6);
            // register_job() returns the text of any bonus, which is joined to the message before
            // the offer, so that the page and the toast tell the same.
            message += " +" + CityEconomy::money(r.pay) + state_.jobs.register_job(state_.economy);
            offered = settlements_.offer(r.pay, "街坊委托结算", message);
        }
        saver_.queue_save();
        if (offered)
            settlements_.open_settlement();
        else
            toaster_.toast(message);
        return;
    }
    // A reference to state_.nearest, not a copy. The branches that change rooms are finished with
    // it before they do so.
    const std::string& at = state_.nearest;
    if (at == "restaurant") {
        change_room(true);
    } else if (at == "exit") {
        change_room(false);
    } else if (at == "counter") {
        // 7 is the energy a delivery costs in deliver(), and accept_job() tests the same figure;
        // keep the three equal.
        if (state_.working())
            toaster_.toast("先完成手上的订单，再接新活。");
        else if (state_.economy.energy < 7)
            toaster_.toast("太累了，先回家休息或买便当。");
        else
            CityWorkPanel::offers(hud_, state_.economy, state_.jobs, "food");
    } else if (at == "wash") {
        if (state_.economy.energy < CityJobs::WASH_ENERGY)
            toaster_.toast("洗碗需要 " + figure(CityJobs::WASH_ENERGY) + " 体力，先休息一下。");
        else if (state_.working())
            toaster_.toast("先完成手上的订单。");
        else
            start_wash();
    } else if (at == "taxi") {
        if (state_.working())
            toaster_.toast("先把手里的活干完，再来接客。");
        else if (state_.economy.energy < CityJobs::TAXI_ENERGY)
            toaster_.toast("开车需要精神，先恢复到 " + figure(CityJobs::TAXI_ENERGY) + " 体力。");
        else
            CityWorkPanel::offers(hud_, state_.economy, state_.jobs, "taxi");
    } else if (at == "board") {
        // Errands have no energy test, here or in accept_job(), though finishing one takes 6.
        if (state_.working())
            toaster_.toast("先完成手上的订单，再接街坊委托。");
        else
            CityWorkPanel::offers(hud_, state_.economy, state_.jobs, "errand");
    } else if (at == "home") {
        // The dialog spends no time itself. Its "rest" and "sleep" choices match the two forms of
        // rest().
        hud_.dialog(
            "回到小院",
            strf(HOME_BODY,
                 static_cast<int>(state_.economy.progress.home_improved
                                      ? CityEconomy::HOME_REST_ENERGY
                                      : CityEconomy::REST_ENERGY),
                 static_cast<int>(std::trunc(state_.economy.supplies.satiety)),
                 state_.economy.debt_plan.brief(state_.economy).c_str(),
                 yuan(CityEconomy::DAILY_COST).c_str(),
                 static_cast<long long>(CityEconomy::RENT_DAYS), yuan(CityEconomy::RENT).c_str()),
            {{"歇两个小时", "rest"}, {"睡到早上 9 点", "sleep"}});
    } else if (at == "shop") {
        CitySuppliesPanel::shop(hud_, state_.economy);
    } else if (at == "office" || at == "newsstand" || at == "park") {
        // Reading the place gives its clue at once; the dialog just shows the outcome. A save is
        // queued when the outcome counts as done, so a visit that yields nothing writes nothing.
        std::string place = at;
        Outcome clue = state_.economy.collect_clue(place);
        hud_.dialog(title(place), text(clue), {{"记下了，继续逛街", "continue"}});
        if (clue.done()) saver_.queue_save();  // the clue is in the phone's notes now
    } else if (at == "clinic") {
        toaster_.toast("护士：诊所经常需要热餐。街坊公告栏还有取药的委托。");
    } else if (at == "gas") {
        toaster_.toast("师傅：开车来这里，" + spaced_yuan(CityJobs::REFUEL_PRICE) + "补充 " +
                       figure(CityJobs::REFUEL_AMOUNT) + "% 油量。");
    }
}

// An offer may be chosen some time after its panel opened, so work, place and, for taxi and food,
// energy are tested anew. Any kind other than "taxi" and "food" is taken as an errand. A refused
// offer returns before the player, the delivery or the stage is touched.
void CityJobFlow::accept_job(const std::string& kind, int64_t number) {
    if (state_.working()) {
        toaster_.toast("先完成当前订单。");
        return;
    }
    Vec2 at = player_.position();
    if (kind == "taxi") {
        // The distance compares bare coordinates, so the room flag has to say that the player is
        // on the street.
        bool at_stand = !state_.room && at.distance_to(place_point("taxi")) <= REACH;
        if (!player_.driving() && !at_stand) return;
        if (state_.economy.energy < CityJobs::TAXI_ENERGY) {
            toaster_.toast("体力不足，先还车休息。");
            return;
        }
        Outcome accepted = state_.jobs.accept_taxi(number, state_.economy.rides);
        if (accepted.refused()) return;
        // A player who is already driving keeps the car where it is and can take the next fare
        // from there; one on foot is put at the stand first.
        if (!player_.driving()) player_.jump_to(place_point("taxi"));
        player_.set_driving(true);
        // Has to go with the new trip: taxi_interact() boards a passenger in this stage alone, and
        // the guidance shows the pickup by it.
        state_.taxi_stage = TaxiStage::pickup;
        toaster_.toast(text(accepted));
    } else if (kind == "food") {
        if (!state_.room || at.distance_to(inside_point("counter")) > REACH ||
            state_.economy.energy < 7)
            return;
        Outcome accepted = state_.jobs.accept_delivery(number, state_.economy.deliveries,
                                                       state_.economy.progress.insulated_bag);
        if (accepted.refused()) return;
        // A non-empty id is what makes working() true and lets interact() reach deliver().
        state_.delivery = state_.jobs.food_target();
        saver_.queue_save();
        scenes_.play({"pickup", "取好餐，再出发", text(accepted)});
        // Leaves early because the save is already queued and the scene carries the text that the
        // other kinds toast.
        return;
    } else {
        if (state_.room || player_.driving() || at.distance_to(place_point("board")) > REACH)
            return;
        // Brings the jobs to the economy's day before the number is looked up.
        state_.jobs.sync_day(state_.economy.day);
        Outcome accepted = state_.jobs.accept_errand(number);
        if (accepted.refused()) return;
        toaster_.toast(text(accepted));
    }
    saver_.queue_save();
}

// Handles one stop. A blocked handover or a stop in the middle of a round returns early, so
// energy, pay and the job count are settled once, after the last stop.
void CityJobFlow::deliver() {
    int64_t pay = CityJobs::OLD_ORDER_PAY;
    std::string message = "外卖送达";  // an order from before food orders were recorded
    if (state_.jobs.food) {
        DeliveryResult r = state_.jobs.deliver_food(state_.nearest);
        if (r.empty()) return;
        if (r.blocked) {
            toaster_.toast(text(r.outcome));
            if (r.outcome.done()) saver_.queue_save();  // the customer was called
            return;
        }
        // Moved on before the finished test, so that the save and the scene of an unfinished round
        // name the next stop.
        state_.delivery = state_.jobs.food_target();
        if (!r.finished) {
            saver_.queue_save();
            scenes_.play({"delivery_stop", "第一站送到了",
                          "接下来去" + title(state_.delivery) + "，全部送完后结算。"});
            return;
        }
        pay = r.pay;
        // This text is also the ledger's entry for the pay, not just the start of the receipt.
        message = r.name + (r.late ? " · 已超时，保底结算" : " · 准时奖励已计入");
        if (r.integrity < 100)
            message += strf(" · 完整度%lld%%", static_cast<long long>(r.integrity));
    }
    state_.delivery.clear();
    state_.economy.deliveries += 1;
    spend_energy(7);
    state_.economy.earn(pay, message);
    std::string bonus = state_.jobs.register_job(state_.economy);
    const auto& seen = state_.economy.visited_sources;
    // Looked up before collecting, so the note about a new clue is added on the first delivery and
    // not on later ones.
    if (std::find(seen.begin(), seen.end(), "delivery") == seen.end()) {
        state_.economy.collect_clue("delivery");
        bonus += " · 新线索已记入手机";
    }
    std::string receipt = message + " +" + CityEconomy::money(pay);
    if (!bonus.empty()) {
        receipt += '\n';
        // The bonus text is written to follow other words: with no job bonus but a new clue it
        // starts with " · ". On a line of its own the leading space has to go.
        receipt += trimmed(bonus);
    }
    bool offered = settlements_.offer(pay, "外卖结算", receipt);
    saver_.queue_save();
    // The page follows the scene, if its offer still stands then.
    std::string offer = offered ? settlements_.current_offer() : std::string();
    // The two -1 values say that no time passes in the scene. The offer's id is captured by value
    // because this function has returned when the callback runs; comparing it then keeps a newer
    // offer's page from opening here.
    scenes_.play({"delivery", "餐送到，辛苦了", receipt, -1, -1, [this, offer] {
                      if (!offer.empty() && settlements_.current_offer() == offer)
                          settlements_.open_settlement();
                  }});
}

void CityJobFlow::taxi_interact() {
    // Exactly 30 still counts as stopped, as in refuel() and in the guidance's caption.
    if (player_.velocity.length() > 30.0) {
        toaster_.toast("松开摇杆或按刹车，等车辆停稳。");
        return;
    }
    if (state_.jobs.trip && state_.taxi_stage == TaxiStage::pickup &&
        state_.nearest == state_.jobs.trip->from) {
        state_.taxi_stage = TaxiStage::passenger;
        state_.jobs.trip->elapsed = 0.0;  // the trip's limit counts from boarding
        toaster_.toast(strf("乘客上车，送往%s。", stop(state_.jobs.trip->to).c_str()));
    } else if (state_.jobs.trip && state_.taxi_stage == TaxiStage::passenger &&
               state_.nearest == state_.jobs.trip->to) {
        // The fare and the name are read from the trip, so both uses have to come before the reset
        // below.
        FareResult fare = state_.jobs.fare();
        state_.economy.earn(fare.total, state_.jobs.trip->name);
        state_.economy.rides += 1;
        spend_energy(10);
        std::string bonus = state_.jobs.register_job(state_.economy);
        state_.economy.collect_clue("passenger");
        state_.jobs.trip.reset();
        // With the trip gone the guidance leads back to the stand, while the player stays in the
        // car and may accept another fare.
        state_.taxi_stage = TaxiStage::returning;
        std::string receipt =
            strf("车费 %s · 小费 %s\n%s · 平稳度 %lld\n%s", CityEconomy::money(fare.base).c_str(),
                 CityEconomy::money(fare.tip).c_str(), fare.late ? "超时八折" : "准时到达",
                 static_cast<long long>(fare.comfort), bonus.c_str());
        bool offered = settlements_.offer(fare.total, "载客结算", receipt, "taxi_menu");
        saver_.queue_save();
        if (offered)
            settlements_.open_settlement();
        else
            toaster_.toast("车费已结算 +" + CityEconomy::money(fare.total));
        // The fare has queued its own save, so this skips the shared one at the end.
        return;
    } else if (state_.nearest == "gas") {
        // Nothing is bought here; refuel() does that and tests place, speed and cash for itself.
        hud_.dialog(
            "南街加油点",
            strf("当前油量 %d%%。\n\n%s补充 %s%% 油量，上限 100%%。\n"
                 "油量用尽仍可应急慢行到加油点。",
                 static_cast<int>(std::trunc(state_.jobs.fuel)),
                 spaced_yuan(CityJobs::REFUEL_PRICE).c_str(),
                 figure(CityJobs::REFUEL_AMOUNT).c_str()),
            {{"加油 " + spaced_yuan(CityJobs::REFUEL_PRICE), "refuel"}, {"继续行程", "continue"}});
    } else if (state_.nearest == "taxi") {
        // A passenger on board blocks the return. A trip still at its pickup does not: it is
        // dropped below without pay or charge.
        if (state_.taxi_stage == TaxiStage::passenger) {
            toaster_.toast("车上还有乘客，先送到目的地。");
            return;
        }
        state_.jobs.trip.reset();
        state_.taxi_stage = TaxiStage::none;
        // The car's spot is read before driving is switched off, and the player is then set down
        // 65 units from it along y.
        Vec2 car = player_.position();
        player_.set_driving(false);
        player_.jump_to(car + Vec2{0, -65});
        toaster_.toast("车辆已归还，继续逛街吧。");
    }
    saver_.queue_save();
}

void CityJobFlow::bumped(double speed) {
    (void)speed;
    // In training a bump costs time on the course and leaves the jobs' state alone.
    if (state_.training()) {
        state_.leisure.bump();
        toaster_.toast("碰到路桩，挑战时间 +" + figure(CityLeisure::RACE_BUMP_PENALTY) +
                       "秒。提前松手再转弯。");
        return;
    }
    bool cushion = state_.economy.supplies.owns("cushion", state_.economy);
    state_.jobs.bump(cushion);
    // The figures 10 and 18 are text written out here, so they have to follow what
    // CityJobs::bump() takes off with and without the cushion.
    if (state_.jobs.trip)
        toaster_.toast(strf("碰撞了，平稳度 −%d。松开摇杆再调整方向。", cushion ? 10 : 18));
    else
        toaster_.toast("碰到障碍，松手后调整方向。");
}

void CityJobFlow::refuel() {
    if (!taxi_driving() || player_.position().distance_to(place_point("gas")) > REACH ||
        player_.velocity.length() > 30.0)
        return;
    // Fuel is a fraction, so 99.9 counts as full; otherwise a tank at 99.95 would cost the whole
    // price for next to nothing.
    if (state_.jobs.fuel >= 99.9) {
        toaster_.toast("油量已满。");
    } else if (state_.economy.free_cash() < CityJobs::REFUEL_PRICE) {
        toaster_.toast("可用现金不足 " + spaced_yuan(CityJobs::REFUEL_PRICE) +
                       "，可先撤销买入委托。");
    } else {
        state_.economy.cash -= CityJobs::REFUEL_PRICE;
        state_.economy.expenses += CityJobs::REFUEL_PRICE;
        state_.economy.add_entry("出租车加油", -CityJobs::REFUEL_PRICE);
        // The price is fixed even when the cap cuts the amount short.
        state_.jobs.set_fuel(std::min(100.0, state_.jobs.fuel + CityJobs::REFUEL_AMOUNT));
        toaster_.toast("已补充油量，可以继续出发。");
        saver_.queue_save();
    }
}

void CityJobFlow::recover_car() {
    if (!taxi_driving()) return;
    constexpr int64_t FEE = CityJobs::RESCUE_FEE;
    // What free cash cannot cover becomes debt: were the fee 100 and the free cash 30, 30 would be
    // paid and 70 owed. Negative free cash pays 0, so the debt never takes more than the fee.
    int64_t paid = std::clamp<int64_t>(state_.economy.free_cash(), 0, FEE);
    state_.economy.cash -= paid;
    state_.economy.debt += FEE - paid;
    // Follows the change of debt, so that the plan is matched to the new sum.
    state_.economy.debt_plan.sync(state_.economy);
    // Expenses take the whole fee, while the ledger entry below shows just the cash that left.
    state_.economy.expenses += FEE;
    state_.economy.add_entry("道路救援", -paid);
    state_.jobs.trip.reset();
    state_.taxi_stage = TaxiStage::returning;
    // Lifts a low tank to 20 and leaves a fuller one alone: 5 becomes 20, 60 stays 60.
    state_.jobs.set_fuel(std::max(state_.jobs.fuel, 20.0));
    player_.heading = 0.0;
    player_.set_driving(true);
    player_.jump_to(place_point("taxi"));
    toaster_.toast("已回到车站，订单取消。救援费 " + spaced_yuan(FEE) + "已结算。");
    saver_.queue_save();
}

// The flag, the world, the player's place and the bounds have to switch together, or the player
// would stand in one space under the rules of the other. Velocity and stick are cleared so that
// the walk to the door does not carry on behind it. The camera is snapped after the new position
// is set.
void CityJobFlow::change_room(bool inside) {
    state_.room = inside;
    world_.switch_room(inside);
    Vec2 at = inside ? Vec2{500, 565} : place_point("restaurant") + Vec2{0, 72};
    player_.set_position(at);
    player_.velocity = {};
    player_.set_bounds(inside);
    player_.snap_camera();
    hud_.stick.reset();
    saver_.queue_save();
}

void CityJobFlow::start_wash() {
    wash_ = hud_.root->add<CityWash>();
    // The wash game has just been added to the same root, so the toast is raised again after it.
    hud_.keep_toast_on_top();
    hud_.stick.reset();
    hud_.stick.active = false;
    // Both endings go to finish_wash(), which also gives the stick back.
    wash_->completed.connect([this] { finish_wash(true); });
    wash_->canceled.connect([this] { finish_wash(false); });
}

void CityJobFlow::finish_wash(bool success) {
    // Whichever ending comes first clears the pointer, so a second one does nothing and cannot pay
    // twice.
    if (wash_ == nullptr) return;
    // Its own event may be on the stack: hide it now, let it go at the end of the frame.
    CityWash* done = wash_;
    wash_ = nullptr;
    done->set_visible(false);
    app_.queue_free(*done);
    if (success) {
        // The hour passes before the pay is booked. A canceled wash skips this block and costs
        // neither time nor energy.
        state_.economy.advance_minutes(60);
        state_.economy.earn(CityJobs::WASH_PAY, "后厨洗碗");
        state_.economy.dishes += 1;
        spend_energy(12);
        std::string receipt = "三只碗洗干净了，收入 +" + spaced_yuan(CityJobs::WASH_PAY) + "。" +
                              state_.jobs.register_job(state_.economy);
        bool offered = settlements_.offer(CityJobs::WASH_PAY, "洗碗结算", receipt);
        saver_.queue_save();
        if (offered)
            settlements_.open_settlement();
        else
            toaster_.toast(receipt);
    }
    // Read last, because the settlement page may have been opened just above; the stick stays off
    // while a panel is open.
    hud_.stick.active = !hud_.panel_open;
}

void CityJobFlow::rest(bool overnight) {
    if (state_.room || player_.driving() ||
        player_.position().distance_to(place_point("home")) > REACH)
        return;
    // A short rest is allowed with work in hand, a night is not. That is why the food clock below
    // is moved on for the short rest alone.
    if (overnight && state_.working()) {
        toaster_.toast("先完成手上的订单，再安心睡觉。");
        return;
    }
    // Taken before time passes: the scene needs the old clock, and the printed line needs the old
    // quote count to tell how many came meanwhile.
    int64_t day = state_.economy.day;
    double minute = state_.economy.minute;
    int64_t quotes = state_.economy.quote_revision;
    std::string receipt = overnight ? state_.economy.sleep_night() : state_.economy.rest_hours();
    // The food order's clock counts real seconds: two game hours of them.
    if (!overnight) state_.jobs.tick_food(120.0 / CityEconomy::TIME_RATE);
    // Either rest may cross midnight, so the jobs are brought to the new day before the save.
    state_.jobs.sync_day(state_.economy.day);
    saver_.queue_save();
    scenes_.play({overnight ? "night" : "rest",
                  overnight ? "一夜过去，又是新的一天" : "在小院歇一歇", receipt, day, minute});
    std::printf("%s%lld %s QUOTES %lld\n", REST_MARKER, static_cast<long long>(state_.economy.day),
                state_.economy.clock_text().c_str(),
                static_cast<long long>(state_.economy.quote_revision - quotes));
    // Output to a pipe is usually held in a buffer; flushing lets a reader see the line at once.
    std::fflush(stdout);
}
