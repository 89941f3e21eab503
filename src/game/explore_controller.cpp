/*
 * Turns the leisure model's activities into play: each frame tick advances the model unless play
 * is blocked, looks for stamps, and then sets the fishing strip, stop button and walking speed
 * from the state it finds. A press of the interact key goes through interact, which hands it to
 * the running activity, picks up scrap, or opens a bus menu or place dialog. Starting, stopping,
 * riding, resting and selling arrive as commands in handle, and they check place and conditions
 * again because time may have passed since the menu opened. Model results end in _settle, which
 * pays first, then queues the save and tells the player. The model lives inside the shared
 * GameState, so the reel meter and the view read it live instead of being sent updates.
 */
#include "game/explore_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/strf.h"
#include "engine/controls.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "model/messages.h"
#include "ui/city_atlas.h"
#include "ui/explore_view.h"
#include "ui/hud.h"
#include "ui/theme.h"
#include "world/player.h"
#include "world/world.h"

namespace {

using district_tables::BUS_STOPS;
using district_tables::COURSE;
using district_tables::GOODS;
using district_tables::STAMPS;

constexpr double STAMP_RANGE = 110.0;  // a stamp place counts strictly within this
// Stamps are looked for about four times a second instead of in every frame.
constexpr double STAMP_CHECK_SECONDS = 0.25;
constexpr double CARRY_WALK = 170.0;  // a box in the hands slows anyone, shoes or not
constexpr double START_ENERGY = 8.0;
constexpr double BUS_STOP_RANGE = 110.0;  // the stop the player stands at, in the bus menu
constexpr double REST_MINUTES = 60.0;
constexpr double REST_ENERGY = 15.0;
constexpr double DROP_SOUTH = 65.0;       // where a bus or the training yard sets the player down
constexpr double COURSE_RUN_UP = 150.0;   // the training car starts north of the first gate
constexpr double OVERLAY_LAYER = 3000.0;  // above every foot line of the 2600-high city

// The fishing strip hangs right under the objective panel (16, 100, 560, 118).
constexpr Rect STRIP{16, 226, 560, 84};
// Measured from the strip's own corner: 5 + 550 leaves 5 of its 560 width free on the right, and
// 48 + 24 = 72 stays inside its height of 84.
constexpr Rect METER{5, 48, CityExplore::METER_WIDTH, CityExplore::METER_HEIGHT};

// An unknown id gives NO_TARGET, so callers can measure a distance without testing for null first.
Vec2 place_point(std::string_view id) {
    const city_places::Place* p = city_places::find_place(id);
    return p ? p->pos : CityWorld::NO_TARGET;
}

std::string title(std::string_view id) {
    return std::string(city_places::title_of(id));
}

bool is_bus_stop(std::string_view id) {
    return std::find(BUS_STOPS.begin(), BUS_STOPS.end(), id) != BUS_STOPS.end();
}

// The place where an activity is started.
const char* activity_place(std::string_view kind) {
    if (kind == "fish") return "pier";
    if (kind == "cargo") return "depot";
    if (kind == "race") return "driving_school";
    // An unknown kind has no place, and _start takes the null as a reason to do nothing.
    return nullptr;
}

// The floor at zero keeps a count above the limit from showing as a negative number. The counts
// belong to a day, so sync_day has to run before this is asked.
long long left_today(std::string_view kind, const CityLeisure& s) {
    return std::max<long long>(0, CityLeisure::limit(kind) - s.attempts.count(kind));
}

}  // namespace

// The reel meter: a dark bar with, while reeling, the green zone and the cursor, and during
// the bite an amber bar that empties with the bite window. It reads the model when drawn.
class CityExplore::ReelMeter : public engine::Control {
  public:
    ReelMeter(const Rect& r, const CityExplore& owner) : Control(r), owner_(owner) {
        // The meter is for display; the player reels with the interact key, so pointer events are
        // left to whatever else wants them.
        set_mouse_filter(engine::MouseFilter::Ignore);
    }

  protected:
    void draw(engine::Canvas& c) override {
        const double w = rect().w, h = rect().h;
        c.rect({0, 0, w, h}, theme::NIGHT_GREEN);
        const CityLeisure& s = owner_.state.leisure;
        if (s.mode != Activity::fish) return;
        if (s.phase == "reel") {
            // The green limits are fractions of the bar, the same scale as the cursor, so what is
            // drawn matches the model at any width.
            double from = CityLeisure::FISH_GREEN_LOW * w;
            double to = CityLeisure::FISH_GREEN_HIGH * w;
            c.rect({from, 0, to - from, h}, Color::hex("93bd83"));
            // The cursor is 5 wide and centred on its value: at 0.5 on a 550 bar, x is 275 and the
            // mark runs from 272.5 to 277.5. It stands out 3 above and below the bar.
            double x = std::clamp(s.fish_cursor(), 0.0, 1.0) * w;
            c.rect({x - 2.5, -3, 5, h + 6}, Color::hex("ffe5a1"));
        } else if (s.phase == "bite") {
            // Halfway through the bite window the fill is 550 * 0.5 = 275. The clamp holds it at
            // zero if the clock runs past the window.
            double fill = std::clamp(w * (1.0 - s.clock / CityLeisure::FISH_BITE_WINDOW), 0.0, w);
            if (fill > 0) c.rect({0, 0, fill, h}, Color::hex("eac078"));
        }
    }

  private:
    const CityExplore& owner_;
};

CityExplore::CityExplore(GameState& game_state, const Parts& parts, Toaster& toaster, Saver& saver,
                         ScenePlayer& scenes, Settlements& settlements)
    : state(game_state),
      view(std::make_unique<CityExploreView>()),
      world_(parts.world),
      player_(parts.player),
      hud_(parts.hud),
      toaster_(toaster),
      saver_(saver),
      scenes_(scenes),
      settlements_(settlements) {
    // The view keeps the address of the leisure state. A restart assigns a fresh GameState into
    // the same object, so this pointer stays valid; code that replaced the object itself would
    // have to set it again.
    view->state = &state.leisure;
    view->actor = &player_;
    view->cover = &world_.hud_cover;
    // Above the ground, the buildings and the player, under the daylight tint.
    actor_ = world_.add_actor([] { return OVERLAY_LAYER; },
                              [this](engine::Canvas& c) { view->draw(c); });

    CityHUD& hud = hud_;
    // Solid, so nothing of the world shows through its text.
    strip = CityHUD::panel(STRIP, theme::STATUS_PANEL, hud.root);
    strip->set_name("fishing_strip");
    strip_label = CityHUD::text("", {14, 8}, 22, strip);
    meter = strip->add<ReelMeter>(METER, *this);

    // Where the dispatch button stands, which an activity never shows.
    stop = CityHUD::button(
        "结束活动", CityHUD::DISPATCH_BOX, [this] { handle({Command::activity_cancel}); },
        hud.root);
    // Both stay with their edges of a wide screen, as the HUD's own groups do.
    hud.pin(strip, CityHUD::Edge::left);
    hud.pin(stop, CityHUD::Edge::right);

    // Hidden until tick finds an activity running; from then on tick decides their visibility in
    // every frame.
    strip->set_visible(false);
    stop->set_visible(false);
}

// The world's draw callback captures this object, so it has to be taken out before the view goes,
// and the world must still exist at that point.
CityExplore::~CityExplore() {
    world_.remove_actor(actor_);
}

// The test is strict: standing at exactly REACH is too far. Driving also fails it, so nothing that
// depends on it can be started from the taxi.
bool CityExplore::_at(std::string_view place) const {
    if (state.room || player_.driving()) return false;
    return player_.position().distance_to(place_point(place)) < CityWorld::REACH;
}

void CityExplore::tick(double delta, bool blocked) {
    // The root ticks the economy before calling here, so a midnight passed in this frame reaches
    // the leisure state before its activity moves on.
    state.leisure.sync_day(state.economy.day);
    view->inside = state.room;
    // Its sparkles hold still under a panel, as the street does.
    view->advance(blocked ? 0.0 : delta);

    if (!blocked) {
        // The result is settled before the strip and button are set below, so an activity that
        // ends in this frame disappears from the HUD in the same frame.
        _settle(state.leisure.tick(delta, player_.position()));
        discovery_clock += delta;
        // Inside the shop the clock keeps growing, so the first look after stepping out is
        // at once.
        if (discovery_clock >= STAMP_CHECK_SECONDS && !state.room) {
            // The clock restarts at zero and drops the excess: with frames of 0.1 s the third
            // reaches 0.3, looks, and the next look is again three frames away.
            discovery_clock = 0.0;
            for (std::string_view id : STAMPS) {
                // This asks again on every look while the player stays near, so a stamp already
                // held must come back as an empty result, which _settle ignores; otherwise its
                // message would repeat.
                if (player_.position().distance_to(place_point(id)) < STAMP_RANGE)
                    _settle(state.leisure.discover(id));
            }
        }
    }

    const CityLeisure& s = state.leisure;
    // The root sets walking_speed anew in each frame before this call, so the cap ends by itself
    // once the box is down. Taking the minimum keeps a slower limit: 200 becomes 170, but 145
    // stays 145.
    if (s.mode == Activity::cargo && s.carrying >= 0)
        player_.walking_speed = std::min(player_.walking_speed, CARRY_WALK);

    bool fishing = s.mode == Activity::fish;
    strip->set_visible(fishing && !blocked);
    stop->set_visible((s.mode != Activity::none) && !blocked);
    if (fishing) {
        if (s.phase == "bite")
            strip_label->text = "浮漂下沉了 · 现在提竿！";
        else if (s.phase == "wait")
            strip_label->text = "静候咬钩 · 看河面的浮漂";
        else
            strip_label->text = strf("指针在绿色区时收线 · %d/2次 · 失误%lld/2", s.hits,
                                     static_cast<long long>(s.mistakes));
    }
    if (s.mode == Activity::race) {
        if (hud_.dispatch != nullptr) hud_.dispatch->set_visible(false);
        if (hud_.careful != nullptr) hud_.careful->set_visible(false);
    }
}

// Gives an empty string when no activity is running.
std::string CityExplore::objective() const {
    const CityLeisure& s = state.leisure;
    if (s.mode == Activity::fish)
        return strf("河边钓鱼 · 今日第%lld/6竿 · 可随时走开",
                    static_cast<long long>(s.attempts.fish));
    if (s.mode == Activity::cargo) {
        // Whole seconds, rounded down: 59.9 left shows as 59, and the last second shows as 0. A
        // clock past the shift's end also shows 0 instead of a negative time.
        long long left = std::max<long long>(
            0, static_cast<long long>(std::trunc(CityLeisure::CARGO_SHIFT - s.clock)));
        // A negative carrying means empty hands. It is tested first because the other branch uses
        // the box's kind as an index into GOODS.
        std::string hands =
            s.carrying < 0
                ? std::string("去取纸箱，按名称分拣")
                : "正搬着" + std::string(GOODS[static_cast<size_t>(s.cargo_kind(s.carrying))]) +
                      "，送往同名卸货区";
        return strf("搬货分拣 · %zu/6箱 · 余%lld秒\n%s", s.delivered.size(), left, hands.c_str());
    }
    // step counts from zero, so step 0 is shown as gate 1. The minimum stops the display at the
    // course's size once the last gate is passed.
    if (s.mode == Activity::race)
        return strf("绕桩挑战 · 路标%d/%zu · %.1f秒\n碰撞加%s秒，%s秒内拿最高档奖励",
                    std::min(s.step + 1, static_cast<int>(COURSE.size())), COURSE.size(), s.clock,
                    figure(CityLeisure::RACE_BUMP_PENALTY).c_str(),
                    figure(CityLeisure::RACE_TOP_TIME).c_str());
    return "";
}

// The order of the tests follows interact: a running activity first, then scrap within reach, then
// the place. Change both together, or the button will name something other than what the press
// does.
std::string CityExplore::context() const {
    const CityLeisure& s = state.leisure;
    if (s.mode == Activity::fish) {
        if (s.phase == "reel") return "收线";
        if (s.phase == "bite") return "提竿！";
        if (s.phase == "wait") return "等待咬钩";
        return "";
    }
    if (s.mode == Activity::cargo) return s.carrying < 0 ? "搬起货箱" : "卸下货箱";
    if (s.mode == Activity::race) return "按顺序穿过路标";
    if ((s.mode != Activity::none) || state.room || player_.driving()) return "";
    if (s.nearby_scrap(player_.position()) >= 0) return "拾取旧物";
    const std::string& at = state.nearest;
    if (is_bus_stop(at)) return "乘坐跨区公交";
    if (at == "pier") return "河边钓一竿";
    if (at == "riverside") return "河边歇脚";
    if (at == "market") return "逛逛夜市";
    if (at == "recycle") return "交售回收旧物";
    if (at == "depot") return "参加搬货分拣";
    if (at == "driving_school") return "试试绕桩挑战";
    return "";
}

bool CityExplore::interact() {
    Vec2 pos = player_.position();
    // A running activity takes the press even when its action yields nothing, so no menu or place
    // dialog can open in the middle of it.
    if (state.leisure.mode != Activity::none) {
        _settle(state.leisure.action(pos));
        return true;
    }
    if (state.room || player_.driving()) return false;
    const std::string& at = state.nearest;
    // The job flow takes the key at its own stop, scrap or not.
    if (!state.delivery.empty() && at == state.delivery) return false;
    if (state.jobs.errand && at == state.jobs.errand_target()) return false;
    if (state.leisure.nearby_scrap(pos) >= 0) {
        _settle(state.leisure.collect(pos));
        return true;
    }
    if (is_bus_stop(at)) {
        _bus_menu();
        return true;
    }
    return _place_dialog(at);
}

// The dialogs for paid or limited activities only describe the offer; energy and attempts are not
// touched until the chosen command arrives. False means the place has no dialog here and the press
// is still free for others.
bool CityExplore::_place_dialog(const std::string& at) {
    CityHUD& hud = hud_;
    CityLeisure& s = state.leisure;
    // Brings the counts up to date before the dialogs quote what is left for today.
    s.sync_day(state.economy.day);
    if (at == "pier") {
        // Both iterators are dereferenced below, so SPECIES must not be empty. Prices are in
        // hundredths of a yuan, hence the division by 100 for the lower one: 300 would print as 3.
        const auto [cheapest, dearest] = std::minmax_element(
            CityLeisure::SPECIES.begin(), CityLeisure::SPECIES.end(),
            [](const FishSpecies& a, const FishSpecies& b) { return a.price < b.price; });
        hud.dialog("河湾钓鱼台",
                   strf("鱼竿免费借用，每抛一竿消耗%s体力，今天还能钓%lld竿。\n"
                        "浮漂下沉时提竿，再趁指针进入绿色区收线两次。\n"
                        "鱼铺按鱼种收购，每条%s到%s；鱼类图鉴共%zu种，已收集%zu种。\n"
                        "随时可以走开结束，没钓到不收任何费用。",
                        figure(START_ENERGY).c_str(), left_today("fish", s),
                        figure(cheapest->price / 100.0).c_str(), yuan(dearest->price).c_str(),
                        CityLeisure::SPECIES.size(), s.fish_album.size()),
                   {{"借竿开始", "fun_fish"}, {"继续散步", "continue"}});
        return true;
    }
    if (at == "depot") {
        hud.dialog(
            "货站临时工",
            strf("用摇杆搬运：走到纸箱旁点一下搬起，送到同名的卸货区。\n"
                 "每班%s秒，共6箱，每箱%s。\n"
                 "六箱全部送完另加%s，%s秒内送完再加%s。\n"
                 "没做完也按已送箱数结算。\n"
                 "开工消耗%s体力，今天还能上%lld班。",
                 figure(CityLeisure::CARGO_SHIFT).c_str(), yuan(CityLeisure::CARGO_PER_BOX).c_str(),
                 yuan(CityLeisure::CARGO_ALL_BONUS).c_str(),
                 figure(CityLeisure::CARGO_QUICK_TIME).c_str(),
                 yuan(CityLeisure::CARGO_QUICK_BONUS).c_str(), figure(START_ENERGY).c_str(),
                 left_today("cargo", s)),
            {{"开工搬货", "fun_cargo"}, {"先看看场地", "continue"}});
        return true;
    }
    if (at == "driving_school") {
        hud.dialog(
            "老马的绕桩挑战",
            strf("训练车免费借用，按顺序穿过%zu个金色路标。\n"
                 "%s秒内完成得%s，%s秒内%s，%s秒内%s；每次碰撞加%s秒。\n"
                 "同一天再挑战，只补发更高档奖励的差额。\n"
                 "挑战消耗%s体力，不耗出租车油，今天还能挑战%lld次。",
                 COURSE.size(), figure(CityLeisure::RACE_TOP_TIME).c_str(),
                 yuan(CityLeisure::RACE_TOP_TIER).c_str(),
                 figure(CityLeisure::RACE_MID_TIME).c_str(),
                 yuan(CityLeisure::RACE_MID_TIER).c_str(), figure(CityLeisure::RACE_LIMIT).c_str(),
                 yuan(CityLeisure::RACE_LOW_TIER).c_str(),
                 figure(CityLeisure::RACE_BUMP_PENALTY).c_str(), figure(START_ENERGY).c_str(),
                 left_today("race", s)),
            {{"借车挑战", "fun_race"}, {"再练练再来", "continue"}});
        return true;
    }
    if (at == "recycle") {
        hud.dialog("老周回收铺",
                   strf("街上的旧物每天刷新，每件收%s。\n"
                        "背包里现有%lld件，可卖%s。\n"
                        "旧物放在背包里不会坏，改天再来卖也行。",
                        yuan(CityLeisure::SCRAP_PRICE).c_str(), static_cast<long long>(s.scrap),
                        yuan(s.scrap * CityLeisure::SCRAP_PRICE).c_str()),
                   {{"交售全部旧物", "fun_sell"}, {"继续寻找", "continue"}});
        return true;
    }
    if (at == "market") {
        // Opening the dialog is what collects the clue, whichever button is pressed afterwards.
        // The save is queued further down only if the outcome is done.
        Outcome clue = state.economy.collect_clue("market");
        hud.dialog("灯火夜市",
                   "白天摆摊，入夜亮灯；热饭、补给和干活的装备这里也有卖。\n\n" + text(clue),
                   {{"看看补给货架", "shop"}, {"继续逛街", "continue"}});
        if (clue.done()) saver_.queue_save();  // the clue is in the phone's notes now
        return true;
    }
    if (at == "riverside") {
        hud.dialog("河滨茶歇",
                   strf("沿河往东走就是钓鱼台。\n"
                        "走遍%zu个地点就能集齐城市手账（已集%zu/%zu），奖励%s。\n"
                        "街上捡到的旧物，可以拿到夜市的回收铺去卖。\n"
                        "在这里坐一个小时，免费恢复%s体力。",
                        STAMPS.size(), s.stamps.size(), STAMPS.size(),
                        yuan(CityLeisure::PASSPORT_REWARD).c_str(), figure(REST_ENERGY).c_str()),
                   {{"坐一会儿", "fun_rest"}, {"继续探索", "continue"}});
        return true;
    }
    return false;
}

// True means the command belongs here, not that it succeeded: selling scrap out of reach changes
// nothing and still returns true.
bool CityExplore::handle(const GameCommand& command) {
    switch (command.kind) {
        case Command::goals: {
            // In the kitchen the player is, on the city's map, at the noodle shop.
            Vec2 pos = state.room ? place_point("restaurant") : player_.position();
            CityAtlas::open(hud_, state.economy, state.leisure, pos,
                            district_tables::district_at(pos));
            return true;
        }
        // This only asks. The activity goes on until the dialog's choice comes back as
        // activity_stop, and without an activity nothing is shown.
        case Command::activity_cancel:
            if (state.leisure.mode != Activity::none)
                hud_.dialog("结束这次活动？",
                            "搬货会按已完成箱数结算；钓鱼和绕桩中途结束没有奖金。\n\n"
                            "本次次数已计入今天的活动。",
                            {{"结束并返回", "fun_stop"}, {"继续活动", "continue"}});
            return true;
        case Command::activity_stop:
            // An early stop is settled like a normal end, so pay in the result is still booked and
            // a result that ends the race still returns the car.
            _settle(state.leisure.finish(false, Msg::activity_stopped));
            return true;
        case Command::bus:
            _ride(command.name);
            return true;
        case Command::sell_scrap:
            if (_at("recycle")) _settle(state.leisure.sell_scrap());
            return true;
        case Command::riverside_rest:
            _rest();
            return true;
        case Command::activity_start:
            _start(command.name);
            return true;
        default:
            return false;
    }
}

// The checks run before anything is charged, and the model has the last word in start. Energy is
// taken only after it accepts, so a refusal costs nothing. Exactly 8 energy is enough and leaves
// 0.
void CityExplore::_start(const std::string& kind) {
    const char* place = activity_place(kind);
    if (place == nullptr || !_at(place)) return;
    CityEconomy& e = state.economy;
    if (state.working()) {
        toaster_.toast("先完成手上的订单或活动，再来参加。");
        return;
    }
    if (e.energy < START_ENERGY) {
        toaster_.toast("需要" + figure(START_ENERGY) + "体力，回家或去河滨茶歇休息。");
        return;
    }
    // The attempt must count toward the current day, so the day is synced before start checks it.
    state.leisure.sync_day(e.day);
    Outcome started = state.leisure.start(kind);
    if (started.refused()) {
        toaster_.toast(text(started));
        return;
    }
    hud_.close_panel();
    e.energy -= START_ENERGY;
    if (kind == "race") {
        CityPlayer& body = player_;
        body.heading = std::numbers::pi / 2.0;  // facing south, toward the gate
        body.set_driving(true);
        // y grows to the south, so the negative offset is north: a first gate at y = 1000 would
        // put the car at 850, facing it.
        body.jump_to(COURSE[0] + Vec2{0, -COURSE_RUN_UP});
        body.snap_camera();
    }
    toaster_.toast(text(started));
    saver_.queue_save();
}

void CityExplore::_rest() {
    if (!_at("riverside")) return;
    if (state.working()) {
        toaster_.toast("先完成手上的活，再坐下来休息。");
        return;
    }
    CityEconomy& e = state.economy;
    // Day and minute are kept from before the hour passes, because the scene is given the time at
    // which the rest began.
    int64_t before_day = e.day;
    double before_minute = e.minute;
    e.advance_minutes(REST_MINUTES);
    // Energy stops at 100: 92 + 15 gives 100, not 107.
    e.energy = std::min(100.0, e.energy + REST_ENERGY);
    // By now the rest is complete in the state. The scene that follows only presents it, so
    // cutting it short loses nothing.
    saver_.queue_save();
    scenes_.play({"rest", "在河边喘口气", "一个小时过去了，体力恢复" + figure(REST_ENERGY) + "。",
                  before_day, before_minute});
}

void CityExplore::_bus_menu() {
    CityHUD& hud = hud_;
    if (state.working()) {
        hud.toast("手上有订单或活动，请先完成再坐公交。");
        return;
    }
    engine::Panel* p =
        hud.base_panel("跨区公交 · 每程" + yuan(BUS_FARE) + " / " + figure(BUS_MINUTES) + "分钟");
    CityHUD::text("选择下车地点。乘车期间游戏时间与股市正常推进。", {24, 92}, 24, p);
    Vec2 pos = player_.position();
    double y = 150;
    for (std::string_view id : BUS_STOPS) {
        // The callback runs after this loop has ended, so it captures a string of its own.
        std::string stop_id(id);
        engine::Button* b = CityHUD::button(
            title(id), {24, y, 682, 70},
            [this, stop_id] {
                hud_.close_panel();
                handle({Command::bus, stop_id});
            },
            p);
        // The stop where the player stands stays in the list but cannot be chosen.
        b->set_disabled(pos.distance_to(place_point(id)) < BUS_STOP_RANGE);
        // Rows are 70 high with a gap of 13, so they start at 150, 233, 316 and so on.
        y += 83;
    }
}

void CityExplore::_ride(const std::string& target) {
    // The menu has tested some of this already, but the command is checked on its own so that no
    // fare is taken for a ride that cannot happen.
    if (!is_bus_stop(target) || state.working() || player_.driving() || state.room) return;
    std::string_view from;
    for (std::string_view id : BUS_STOPS)
        if (_at(id)) from = id;
    // The player must be within reach of a stop, and the ride must lead to a different one.
    if (from.empty() || from == target) return;
    CityEconomy& e = state.economy;
    // Cash already reserved cannot pay the fare: with 1000 in cash and 800 reserved, 200 is free,
    // which is less than 300, and the ride is refused.
    if (e.cash - e.reserved_cash() < BUS_FARE) {
        toaster_.toast("可用现金不足" + yuan(BUS_FARE) + "，步行仍可到达所有街区。");
        return;
    }
    int64_t before_day = e.day;
    double before_minute = e.minute;
    // The fare is paid on boarding, before the ride's minutes pass (and any midnight).
    e.cash -= BUS_FARE;
    // Cash, the expense total and the ledger entry all carry the same fare, so a change to one has
    // to be made in the other two.
    e.expenses += BUS_FARE;
    e.add_entry("跨区公交", -BUS_FARE);
    e.advance_minutes(BUS_MINUTES);
    player_.jump_to(place_point(target) + Vec2{0, DROP_SOUTH});  // stopped, camera on it
    saver_.queue_save();
    scenes_.play(
        {"bus", "公交到站 · " + title(target),
         "车费" + yuan(BUS_FARE) + " · " + figure(BUS_MINUTES) + "分钟后到达，继续逛逛新街区。",
         before_day, before_minute});
}

void CityExplore::_settle(const LeisureResult& r) {
    // tick passes the model's result here in every unblocked frame, so an empty one must leave
    // without a save or a toast.
    if (r.empty()) return;
    CityEconomy& e = state.economy;
    int64_t amount = r.pay;
    // A result without a name is booked under a general label, so the income still has a
    // description.
    if (amount > 0) e.earn(amount, r.name.empty() ? std::string("街区活动") : r.name);
    if (r.ended == Activity::race) {
        // The training car goes back to the yard; the player walks on from its gate.
        CityPlayer& body = player_;
        // This happens whether the race was won, lost or stopped, since it depends on what ended
        // and not on success.
        body.set_driving(false);
        body.jump_to(place_point("driving_school") + Vec2{0, DROP_SOUTH});
        body.snap_camera();
    }
    // The depot clue needs a shift that paid something; one ended without pay does not give it.
    if (r.ended == Activity::cargo && amount > 0) e.collect_clue("depot");  // to the phone's notes
    const std::string message = text(r.outcome);
    // The tests before offer short-circuit, so an offer is made only for a successful, paid cargo
    // shift. The message goes along with it, which is why the toast below is skipped when the
    // offer is accepted.
    bool offered = r.ended == Activity::cargo && r.success && amount > 0 &&
                   settlements_.offer(amount, "搬货结算", message);
    // Queued after both the pay and the offer are in place and before the settlement page opens.
    if (r.outcome.done() || amount > 0) saver_.queue_save();
    if (offered)
        settlements_.open_settlement();
    else if (!message.empty())
        toaster_.toast(message);
}
