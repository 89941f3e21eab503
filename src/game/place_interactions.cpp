// What happens when the player presses interact at a place, takes or finishes a job, rests,
// drives the taxi, refuels, calls the rescue, changes room or washes dishes. Every flow pays
// first, then counts the job, records the clue, offers the doubling, saves, and only then
// shows its scene or page.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/strf.h"
#include "game/city_game.h"
#include "model/city_places.h"
#include "ui/supplies_panel.h"
#include "ui/work_panel.h"

namespace {

constexpr double REACH =
    CityWorld::REACH;  // accepting, resting and refuelling pass at exactly this

// An id missing from the city's table gives CityWorld::NO_TARGET, so callers can add an offset or
// measure a distance without a null check.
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

// Digits only: an offer's number.
std::optional<int64_t> offer_number(std::string_view text) {
    // Eighteen digits reach at most 999,999,999,999,999,999, which fits an int64_t, so no accepted
    // length can overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use and accepts a minus sign. Comparing
    // ptr with the end turns away "12x", and the sign test turns away "-5".
    if (ec != std::errc{} || ptr != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

// Bonus texts begin with a space so that they can be appended to a line. _deliver puts them on a
// line of their own, where that space has to go: " · x" becomes "· x". Newlines are kept.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The slots take, in this order, the energy a short rest restores, the satiety and the repayment
// summary. The strf call in _interact must pass its arguments in the same order and types.
constexpr const char* HOME_BODY =
    "短休两小时恢复%d体力；睡到早上9点恢复全部。\n\n"
    "休息照常消耗饱食、推进还款期限与股市。\n"
    "当前饱食 %d/100，睡觉不能填饱肚子。\n%s\n"
    "午夜生活费30元，每7天另付房租500元。";

}  // namespace

// Energy stops at zero, so a job can be finished with less than it costs: 5 left minus 7 for a
// delivery leaves 0. Refusing tired players is up to the checks made before a job starts.
void CityGame::_spend_energy(double amount) {
    state.economy.energy = std::max(0.0, state.economy.energy - amount);
}

void CityGame::_interact() {
    if (transition) return;
    // Worked out afresh at the press, since every branch below and the flows they call decide by
    // state.nearest.
    state.nearest = world->nearest(player->position(), player->driving());
    if (explore->interact()) return;
    if (state.nearest.empty()) return;
    // From here the car and the walker part: at the wheel only _taxi_interact runs, so food stops,
    // errands and places such as the shop need the player on foot.
    if (player->driving()) {
        _taxi_interact();
        return;
    }
    // Tested before the ordinary places, so a place that is also the order's current stop takes
    // the food instead of showing its usual dialog.
    if (!state.delivery.empty() && state.nearest == state.delivery) {
        _deliver();
        return;
    }
    if (state.jobs.errand && state.nearest == state.jobs.errand_target()) {
        ErrandResult r = state.jobs.advance_errand(state.nearest);
        std::string message = r.message;
        bool offered = false;
        // Pay above zero marks the step that settles the errand. Other steps only carry a message,
        // which is still saved and shown as a toast.
        if (r.pay > 0) {
            state.economy.earn(r.pay, r.name);
            _spend_energy(6);
            message += " +" + CityEconomy::money(r.pay) + state.jobs.register_job(state.economy);
            offered = ads->prepare_settlement(r.pay, "街坊委托结算", message);
        }
        // The save comes after both the pay and the offer, so one save holds them together. The
        // player then sees either the settlement page, which carries the message as its detail, or
        // the toast.
        _queue_save();
        if (offered)
            ads->open_settlement();
        else
            hud->toast(message);
        return;
    }
    const std::string& at = state.nearest;
    if (at == "restaurant") {
        _change_room(true);
    } else if (at == "exit") {
        _change_room(false);
    } else if (at == "counter") {
        // Work in hand is reported before tiredness. The energy floors at the counter (7), the
        // sink (12) and the taxi stand (10) equal what _deliver, _finish_wash and a paid fare
        // later take.
        if (state.working())
            hud->toast("先完成手上的订单，再接新活。");
        else if (state.economy.energy < 7)
            hud->toast("太累了，先回家休息或买便当。");
        else
            CityWorkPanel::offers(*hud, state.economy, state.jobs, "food");
    } else if (at == "wash") {
        if (state.economy.energy < 12)
            hud->toast("洗碗需要 12 体力，先休息一下。");
        else if (state.working())
            hud->toast("先完成手上的订单。");
        else
            _start_wash();
    } else if (at == "taxi") {
        if (state.working())
            hud->toast("先把手里的活干完，再来接客。");
        else if (state.economy.energy < 10)
            hud->toast("开车需要精神，先恢复到 10 体力。");
        else
            CityWorkPanel::offers(*hud, state.economy, state.jobs, "taxi");
    } else if (at == "board") {
        if (state.working())
            hud->toast("先完成手上的订单，再接街坊委托。");
        else
            CityWorkPanel::offers(*hud, state.economy, state.jobs, "errand");
    } else if (at == "home") {
        // Satiety is cut, not rounded, so 59.9 reads as 59. The two buttons only name an action;
        // the conditions for resting are tested again in _rest.
        hud->dialog("回到小院",
                    strf(HOME_BODY, state.economy.progress.home_improved ? 40 : 30,
                         static_cast<int>(std::trunc(state.economy.supplies.satiety)),
                         state.economy.debt_plan.brief(state.economy).c_str()),
                    {{"歇两个小时", "rest"}, {"睡到早上 9 点", "sleep"}});
    } else if (at == "shop") {
        CitySuppliesPanel::shop(*hud, state.economy);
    } else if (at == "office" || at == "newsstand" || at == "park") {
        std::string place = at;
        std::string line = state.economy.collect_clue(place);
        hud->dialog(title(place), line, {{"记下了，继续逛街", "continue"}});
        _queue_save();
    } else if (at == "clinic") {
        hud->toast("护士：诊所经常需要热餐。街坊公告栏还有取药的委托。");
    } else if (at == "gas") {
        hud->toast("师傅：开车来这里，30 元补充 50% 油量。");
    }
}

// Takes "kind:number" with exactly one colon: "food:3" gives kind "food" and number 3, while
// "food:3:1" is dropped without a message. Place and energy are tested here again and not left to
// the panel that showed the card.
void CityGame::_accept_job(const std::string& id) {
    size_t colon = id.find(':');
    if (colon == std::string::npos || id.find(':', colon + 1) != std::string::npos) return;
    std::string kind = id.substr(0, colon);
    auto number = offer_number(std::string_view(id).substr(colon + 1));
    if (!number || (kind != "taxi" && kind != "food" && kind != "errand")) return;
    if (state.working()) {
        hud->toast("先完成当前订单。");
        return;
    }
    Vec2 at = player->position();
    if (kind == "taxi") {
        // A fare can be taken on foot at the stand or from anywhere at the wheel, which lets a
        // driver go from one passenger to the next without returning the car.
        bool at_stand = !state.room && at.distance_to(place_point("taxi")) <= REACH;
        if (!player->driving() && !at_stand) return;
        if (state.economy.energy < 10) {
            hud->toast("体力不足，先还车休息。");
            return;
        }
        if (state.jobs.accept_taxi(*number, state.economy.rides)) {
            // Someone on foot is put on the stand's exact point before the car appears there. A
            // driver stays where the car already is.
            if (!player->driving()) player->jump_to(place_point("taxi"));
            player->set_driving(true);
            state.taxi_stage = TaxiStage::pickup;
            hud->toast(
                strf("去%s接人。松手即刹车，转弯自动减速。", stop(state.jobs.trip->from).c_str()));
        }
    } else if (kind == "food") {
        if (!state.room || at.distance_to(inside_point("counter")) > REACH ||
            state.economy.energy < 7)
            return;
        if (state.jobs.accept_delivery(*number, state.economy.deliveries,
                                       state.economy.progress.insulated_bag)) {
            // _interact compares the nearest place with state.delivery, so the first stop must be
            // copied there or the order could never be handed over. The save then comes before the
            // scene, and the return skips the shared save below.
            state.delivery = state.jobs.food_target();
            _queue_save();
            _play_transition("pickup", "取好餐，再出发",
                             strf("送往%s · 准时可得额外奖励", title(state.delivery).c_str()));
            return;
        }
    } else {
        if (state.room || player->driving() || at.distance_to(place_point("board")) > REACH) return;
        // The jobs are brought to the economy's current day before the number is looked up among
        // them.
        state.jobs.sync_day(state.economy.day);
        if (state.jobs.accept_errand(*number))
            hud->toast(strf("先去%s取%s。", title(state.jobs.errand->pickup).c_str(),
                            state.jobs.errand->item.c_str()));
    }
    _queue_save();
}

// Has four outcomes: an empty result changes nothing here, a blocked one shows its message and
// keeps the order, a middle stop moves the target on, and the last stop pays. Only the last one
// counts as a delivery and costs energy.
void CityGame::_deliver() {
    // Money is held in hundredths of a yuan, so 6500 is 65 yuan. A recorded food order replaces
    // this sum with its own pay.
    int64_t pay = 6500;
    std::string message = "外卖送达";  // an order from before food orders were recorded
    if (state.jobs.food) {
        DeliveryResult r = state.jobs.deliver_food(state.nearest);
        if (r.empty()) return;
        if (r.blocked) {
            hud->toast(r.message);
            _queue_save();
            return;
        }
        // After a middle stop this points the player to the next one. After the last stop the
        // value is cleared further down.
        state.delivery = state.jobs.food_target();
        if (!r.finished) {
            _queue_save();
            _play_transition("delivery_stop", "第一站送到了",
                             "接下来去" + title(state.delivery) + "，全部送完后结算。");
            return;
        }
        pay = r.pay;
        message = r.name + (r.late ? " · 已超时，保底结算" : " · 准时奖励已计入");
        if (r.integrity < 100)
            message += strf(" · 完整度%lld%%", static_cast<long long>(r.integrity));
    }
    state.delivery.clear();
    state.economy.deliveries += 1;
    _spend_energy(7);
    state.economy.earn(pay, message);
    std::string bonus = state.jobs.register_job(state.economy);
    const auto& seen = state.economy.visited_sources;
    // The clue is collected on the first delivery only, and the receipt mentions it just that
    // once.
    if (std::find(seen.begin(), seen.end(), "delivery") == seen.end()) {
        state.economy.collect_clue("delivery");
        bonus += " · 新线索已记入手机";
    }
    std::string receipt = message + " +" + CityEconomy::money(pay);
    if (!bonus.empty()) {
        receipt += '\n';
        receipt += trimmed(bonus);
    }
    // The offer is made before the save so that it is stored along with the pay. Its page has to
    // wait until the scene is over, so only the offer's id is kept for _finish_transition.
    bool offered = ads->prepare_settlement(pay, "外卖结算", receipt);
    _queue_save();
    _play_transition("delivery", "餐送到，辛苦了", receipt);
    // Set only now: starting the scene ended any scene before it, which clears this.
    settlement_after_transition = offered ? state.rewards.offer.id : "";
}

// Moves the taxi through its stages: pickup to passenger at the trip's start, passenger to
// returning at its end, and none once the car is handed back. Stops of the trip are tested before
// the petrol station and the stand, so they win when the places coincide.
void CityGame::_taxi_interact() {
    if (player->velocity.length() > 30.0) {
        hud->toast("松开摇杆或按刹车，等车辆停稳。");
        return;
    }
    if (state.jobs.trip && state.taxi_stage == TaxiStage::pickup &&
        state.nearest == state.jobs.trip->from) {
        state.taxi_stage = TaxiStage::passenger;
        state.jobs.trip->elapsed = 0.0;  // the trip's limit counts from boarding
        hud->toast(strf("乘客上车，送往%s。", stop(state.jobs.trip->to).c_str()));
    } else if (state.jobs.trip && state.taxi_stage == TaxiStage::passenger &&
               state.nearest == state.jobs.trip->to) {
        // Fare, trip name and job count are all taken while the trip still exists; the reset has
        // to stay below them.
        FareResult fare = state.jobs.fare();
        state.economy.earn(fare.total, state.jobs.trip->name);
        state.economy.rides += 1;
        _spend_energy(10);
        std::string bonus = state.jobs.register_job(state.economy);
        state.economy.collect_clue("passenger");
        state.jobs.trip.reset();
        state.taxi_stage = TaxiStage::returning;
        std::string receipt =
            strf("车费 %s · 小费 %s\n%s · 平稳度 %lld\n%s", CityEconomy::money(fare.base).c_str(),
                 CityEconomy::money(fare.tip).c_str(), fare.late ? "超时八折" : "准时到达",
                 static_cast<long long>(fare.comfort), bonus.c_str());
        // With "taxi_menu" as its next action, the settlement page can offer the next passenger
        // directly. That also needs the trip to be gone, which the reset above has seen to.
        bool offered = ads->prepare_settlement(fare.total, "载客结算", receipt, "taxi_menu");
        _queue_save();
        if (offered)
            ads->open_settlement();
        else
            hud->toast("车费已结算 +" + CityEconomy::money(fare.total));
        return;
    } else if (state.nearest == "gas") {
        hud->dialog("南街加油点",
                    strf("当前油量 %d%%。\n\n30 元补充 50%% 油量，上限 100%%。\n"
                         "油量用尽仍可应急慢行到加油点。",
                         static_cast<int>(std::trunc(state.jobs.fuel))),
                    {{"加油 30 元", "refuel"}, {"继续行程", "continue"}});
    } else if (state.nearest == "taxi") {
        // The car cannot be returned with a passenger inside. A trip still waiting for its pick-up
        // is dropped without a fare.
        if (state.taxi_stage == TaxiStage::passenger) {
            hud->toast("车上还有乘客，先送到目的地。");
            return;
        }
        state.jobs.trip.reset();
        state.taxi_stage = TaxiStage::none;
        Vec2 car = player->position();
        player->set_driving(false);
        // Sets the walker 65 units from the car on the y axis: a car left at (400, 300) puts the
        // player at (400, 235).
        player->jump_to(car + Vec2{0, -65});
        hud->toast("车辆已归还，继续逛街吧。");
    }
    _queue_save();
}

void CityGame::_bumped(double speed) {
    (void)speed;
    // During a race the bump goes to the race alone, and the return keeps it away from the taxi
    // trip's comfort.
    if (state.leisure.mode == "race") {
        state.leisure.bump();
        hud->toast("碰到路桩，挑战时间 +3秒。提前松手再转弯。");
        return;
    }
    bool cushion = state.economy.supplies.owns("cushion", state.economy);
    state.jobs.bump(cushion);
    // The 10 with a cushion and 18 without are only text here. The deduction itself is made by
    // state.jobs.bump, so both places must change together.
    if (state.jobs.trip)
        hud->toast(strf("碰撞了，平稳度 −%d。松开摇杆再调整方向。", cushion ? 10 : 18));
    else
        hud->toast("碰到障碍，松手后调整方向。");
}

void CityGame::_refuel() {
    // The dialog's button only asks; being in the taxi, near the pump and almost still is tested
    // here, at the moment of paying.
    if (!_taxi_driving() || player->position().distance_to(place_point("gas")) > REACH ||
        player->velocity.length() > 30.0)
        return;
    if (state.jobs.fuel >= 99.9) {
        hud->toast("油量已满。");
    } else if (state.economy.free_cash() < 3000) {
        // Tests free cash, not cash: money held for buy orders cannot pay for petrol, which is why
        // the message suggests cancelling one.
        hud->toast("可用现金不足 30 元，可先撤销买入委托。");
    } else {
        state.economy.cash -= 3000;
        state.economy.expenses += 3000;
        state.economy.add_entry("出租车加油", -3000);
        // The price stays 30 yuan however much fits: fuel at 30 goes to 80, while fuel at 70 stops
        // at 100.
        state.jobs.set_fuel(std::min(100.0, state.jobs.fuel + 50.0));
        hud->toast("已补充油量，可以继续出发。");
        _queue_save();
    }
}

void CityGame::_recover_car() {
    if (!_taxi_driving()) return;
    constexpr int64_t FEE = 4000;
    // What free cash cannot cover becomes debt. With 1500 free, 1500 is paid and 2500 is added to
    // the debt; expenses still rise by the full 4000, while the ledger shows the 1500 that left
    // the purse. Negative free cash counts as zero.
    int64_t paid = std::clamp<int64_t>(state.economy.free_cash(), 0, FEE);
    state.economy.cash -= paid;
    state.economy.debt += FEE - paid;
    state.economy.debt_plan.sync(state.economy);
    state.economy.expenses += FEE;
    state.economy.add_entry("道路救援", -paid);
    state.jobs.trip.reset();
    state.taxi_stage = TaxiStage::returning;
    // Lifts a nearly empty tank to 20 so the car can drive on, and leaves a fuller one alone.
    state.jobs.set_fuel(std::max(state.jobs.fuel, 20.0));
    player->heading = 0.0;
    player->set_driving(true);
    player->jump_to(place_point("taxi"));
    hud->toast("已回到车站，订单取消。救援费 40 元已结算。");
    _queue_save();
}

void CityGame::_change_room(bool inside) {
    state.room = inside;
    world->switch_room(inside);
    // Inside, the player starts at a fixed point; outside, 72 units along y from the restaurant.
    // The camera snaps only after position and bounds are set, so it settles on the new room.
    Vec2 at = inside ? Vec2{500, 565} : place_point("restaurant") + Vec2{0, 72};
    player->set_position(at);
    player->velocity = {};
    player->set_bounds(inside);
    player->snap_camera();
    hud->stick.reset();
    _queue_save();
}

void CityGame::_start_wash() {
    wash = hud->root->add<CityWash>();
    hud->keep_toast_on_top();
    hud->stick.reset();
    hud->stick.active = false;
    // Both endings lead to _finish_wash, which lets go of the game and gives the stick back.
    wash->completed.connect([this] { _finish_wash(true); });
    wash->canceled.connect([this] { _finish_wash(false); });
}

void CityGame::_finish_wash(bool success) {
    // A second event from the same game finds no pointer and returns, so one wash cannot be paid
    // twice.
    if (wash == nullptr) return;
    // Its own event may be on the stack: hide it now, let it go at the end of the frame.
    CityWash* done = wash;
    wash = nullptr;
    done->set_visible(false);
    app.queue_free(*done);
    if (success) {
        // Time, pay, count and energy change only on success. Cancelling costs nothing and merely
        // closes the game.
        state.economy.advance_minutes(60);
        state.economy.earn(9000, "后厨洗碗");
        state.economy.dishes += 1;
        _spend_energy(12);
        std::string receipt =
            "三只碗洗干净了，收入 +90 元。" + state.jobs.register_job(state.economy);
        bool offered = ads->prepare_settlement(9000, "洗碗结算", receipt);
        _queue_save();
        if (offered)
            ads->open_settlement();
        else
            hud->toast(receipt);
    }
    // Read last, because the settlement page may just have opened a panel, and then the stick must
    // stay off.
    hud->stick.active = !hud->panel_open;
}

void CityGame::_rest(bool overnight) {
    if (state.room || player->driving() ||
        player->position().distance_to(place_point("home")) > REACH)
        return;
    // Only a full night is refused during a job. A short rest is allowed, and the running food
    // order is charged for it below.
    if (overnight && state.working()) {
        hud->toast("先完成手上的订单，再安心睡觉。");
        return;
    }
    // Taken before the rest changes them: the scene runs its clock from the old time to the new,
    // and the marker line reports the difference in quotes.
    int64_t day = state.economy.day;
    double minute = state.economy.minute;
    int64_t quotes = state.economy.quote_revision;
    std::string receipt = overnight ? state.economy.sleep_night() : state.economy.rest_hours();
    // The food order's clock counts real seconds: two game hours of them.
    if (!overnight) state.jobs.tick_food(120.0 / CityEconomy::TIME_RATE);
    // Needed after a short rest as well, since two hours from 23:00 end on the next day.
    state.jobs.sync_day(state.economy.day);
    _queue_save();
    _play_transition(overnight ? "night" : "rest",
                     overnight ? "一夜过去，又是新的一天" : "在小院歇一歇", receipt, day, minute);
    std::printf("%s%lld %s QUOTES %lld\n", REST_MARKER, static_cast<long long>(state.economy.day),
                state.economy.clock_text().c_str(),
                static_cast<long long>(state.economy.quote_revision - quotes));
    // Flushed so that a program reading the output through a pipe sees the line at once.
    std::fflush(stdout);
}

void CityGame::_play_transition(const std::string& kind, const std::string& title_text,
                                const std::string& detail, int64_t before_day,
                                double before_minute) {
    // One scene runs at a time. A scene still playing is ended in full first, including its
    // receipt, before this one takes over the controls.
    _finish_transition();
    hud->close_panel();
    hud->toast("");
    hud->stick.reset();
    hud->stick.active = false;
    hud->brake.reset();
    player->direction = {};
    player->velocity = {};
    player->car_speed = 0.0;
    player->locked = true;
    auto* scene = hud->root->add<CityTransition>(app.platform().resource_dir());
    scene->kind = kind;
    scene->caption = title_text;
    scene->detail = detail;
    // A negative day or minute means that the caller has no earlier time to show, so the scene
    // begins and ends at the present clock.
    bool stands = before_day < 0 || before_minute < 0;
    scene->from_day = stands ? state.economy.day : before_day;
    scene->from_minute = stands ? state.economy.minute : before_minute;
    scene->to_day = state.economy.day;
    scene->to_minute = state.economy.minute;
    scene->reduced_motion = state.reduced_motion;
    scene->completed.connect([this] { _finish_transition(); });
    hud->keep_toast_on_top();
    // Set before start(), so that a scene which ends at once is still found by _finish_transition.
    transition = scene;
    scene->start();
}

void CityGame::_finish_transition() {
    if (transition == nullptr) return;
    CityTransition* scene = transition;
    // Cleared before anything else happens, so a repeated call from the scene's event or from the
    // next scene returns at the top.
    transition = nullptr;
    std::string receipt = scene->detail;
    // The page opens only if the offer now in the state is the one made for this delivery; a
    // replaced offer has another id and is left alone.
    bool show_settlement = scene->kind == "delivery" && !settlement_after_transition.empty() &&
                           state.rewards.offer.id == settlement_after_transition;
    settlement_after_transition.clear();
    // Marked finished without raising its event again; removed at the end of the frame,
    // since its own frame or its skip button may be on the stack.
    scene->finished = true;
    scene->set_visible(false);
    app.queue_free(*scene);
    hud->stick.reset();
    hud->stick.active = true;
    // The scene's lock is not simply lifted: an open panel or a running wash still needs the
    // player to stand still.
    player->locked = hud->panel_open || wash != nullptr;
    hud->toast(receipt);
    if (show_settlement) ads->open_settlement();
}
