#pragma once
// The three paid jobs out in the city: food delivery from the noodle shop, taxi rides and
// neighbourhood errands, with the taxi's fuel and the day's job counter. No display here:
// the game root shows the messages and pays the amounts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/json_util.h"
#include "model/outcome.h"
#include "model/record.h"

class CityEconomy;

// Where the taxi is in its job: free, on its way to the passenger, with the passenger
// aboard, or paid and on its way back to the stand.
enum class TaxiStage { none, pickup, passenger, returning };
// The name the save file uses: "", "pickup", "passenger" or "return".
std::string_view taxi_stage_name(TaxiStage stage);
std::optional<TaxiStage> taxi_stage_named(std::string_view name);

// Rows of the offer tables. Every row's id equals its index; the rules read a row's own
// properties (fragile, hot_soup), never its id.
struct TaxiOffer {
    int64_t id = 0;
    std::string_view name;  // the passenger
    std::string_view from;  // stop ids
    std::string_view to;
    int64_t fare = 0;      // fen, the full fare
    double seconds = 0.0;  // allowed from boarding to arrival
    int64_t tip = 0;       // fen, at full comfort before the skill bonus
    std::string_view request;
    bool fragile = false;  // the passenger loses comfort when driven fast
};

struct DeliveryOffer {
    int64_t id = 0;
    std::string_view name;
    std::array<std::string_view, 2> stop_ids{};  // delivered in this order
    int64_t stop_count = 0;
    int64_t pay = 0;       // fen, always paid
    double seconds = 0.0;  // allowed from acceptance to the last stop
    int64_t tip = 0;       // fen, on time at full integrity before the skill bonus
    std::string_view request;
    bool hot_soup = false;  // spills on sharp turns unless carried in the slow mode
};

struct ErrandOffer {
    int64_t id = 0;
    std::string_view name;
    std::string_view pickup;  // where the item is collected
    std::string_view target;  // where it is brought
    int64_t pay = 0;          // fen; no time limit and no tip
    std::string_view item;
    std::string_view story;
};

struct StopName {
    std::string_view id;
    std::string_view name;
};

// The active ride: its row's columns, tip raised by the skill bonus, and the ride's own state.
// The row's properties are not saved: a restore takes them from the row again.
struct TaxiTrip {
    int64_t id = 0;
    std::string name, from, to;
    int64_t fare = 0;
    double seconds = 0.0;
    int64_t tip = 0;
    std::string request;
    bool fragile = false;
    double elapsed = 0.0;  // seconds with the passenger aboard (the game root resets it)
    double comfort = 100.0;
    double distance = 0.0;  // units driven with the passenger aboard
    int64_t tip_bonus = 0;
};

// The active delivery order; `seconds` includes the insulated-box extension.
struct FoodOrder {
    int64_t id = 0;
    std::string name;
    std::vector<std::string> stops;
    int64_t pay = 0;
    double seconds = 0.0;
    int64_t tip = 0;
    std::string request;
    bool hot_soup = false;  // from the row, as for a ride
    double elapsed = 0.0;
    int64_t step = 0;  // index of the current stop
    double extra_seconds = 0.0;
    int64_t tip_bonus = 0;
    double integrity = 100.0;
    bool contact_called = false;
    double contact_wait = 0.0;  // until the called customer reaches the door
};

struct Errand {
    int64_t id = 0;
    std::string name, pickup, target;
    int64_t pay = 0;
    std::string item, story;
    std::string stage;  // "pickup" or "deliver"
};

// What handing food over did. Empty: wrong place or no order.
struct DeliveryResult {
    bool happened = false;
    bool finished = false;
    bool blocked = false;  // the gated customer is not at the door yet
    int64_t pay = 0;
    int64_t tip = 0;
    bool late = false;
    std::string name;
    int64_t integrity = 0;
    int64_t tip_bonus = 0;
    Outcome outcome;  // when blocked: the call to the customer
    bool empty() const { return !happened; }
};

// The settled fare of the active ride. Empty without a ride.
struct FareResult {
    bool happened = false;
    int64_t base = 0;
    int64_t tip = 0;
    int64_t total = 0;
    bool late = false;
    int64_t comfort = 0;
    bool empty() const { return !happened; }
};

// One step of an errand. Empty: wrong place or no errand. Paid (pay > 0) when done.
struct ErrandResult {
    bool happened = false;
    Outcome outcome;
    int64_t pay = 0;
    std::string name;
    bool empty() const { return !happened; }
};

class CityJobs {
  public:
    static constexpr std::array<TaxiOffer, 9> TAXI{{
        {0, "上班族通勤", "pickup", "dropoff", 14000, 35.0, 2500, "普通订单 · 及时送达有小费"},
        {1, "老人去复诊", "west_stop", "clinic", 18000, 65.0, 5000, "平稳优先 · 少碰撞可获较高小费",
         /*fragile=*/true},
        {2, "旅客赶车", "north_stop", "east_stop", 21000, 16.0, 6000, "时间紧 · 绕行前先看路线"},
        {3, "护士下班", "clinic", "west_stop", 19000, 55.0, 3500, "长途接送 · 平稳到达",
         /*fragile=*/true},
        {4, "采购员拜访工厂", "east_stop", "north_stop", 17000, 30.0, 4000,
         "商务订单 · 完成可听行业闲聊"},
        {5, "带行李的房客", "dropoff", "pickup", 15000, 35.0, 3000, "普通订单 · 不必急转猛冲"},
        {6, "河滨垂钓客", "west_stop", "river_stop", 24000, 34.0, 5000,
         "跨区单 · 沿主街向东到河滨"},
        {7, "夜市收摊回家", "market_stop", "north_stop", 25000, 38.0, 5500,
         "跨区单 · 沿南北主街返回老城"},
        {8, "货站工友换班", "river_stop", "freight_stop", 23000, 30.0, 5000,
         "货运区接送 · 走东侧纵向道路"},
    }};

    static constexpr std::array<DeliveryOffer, 8> DELIVERY{{
        {0, "写字楼午餐", {"office", ""}, 1, 6500, 40.0, 1500, "普通单 · 熟悉街区"},
        {1,
         "诊所的热汤",
         {"clinic", ""},
         1,
         8500,
         20.0,
         3000,
         "加急单 · 赶在热汤变凉前送达",
         /*hot_soup=*/true},
        {2, "街坊顺路双拼", {"shop", "home"}, 2, 14000, 45.0, 4000, "两站单 · 便利店后送合租小院"},
        {3, "公园野餐", {"park", ""}, 1, 7500, 35.0, 2000, "休闲单 · 送到公园长椅旁"},
        {4,
         "加班晚餐双拼",
         {"office", "newsstand"},
         2,
         15000,
         45.0,
         3500,
         "两站单 · 提前看好下一站"},
        {5,
         "河畔钓友拼餐",
         {"riverside", "pier"},
         2,
         18000,
         65.0,
         4500,
         "跨区两站 · 沿河岸送到钓鱼台"},
        {6, "夜市摊主晚饭", {"market", ""}, 1, 12500, 50.0, 3000, "跨区单 · 送到夜市摊前"},
        {7,
         "货站夜班热饭",
         {"depot", "driving_school"},
         2,
         19500,
         70.0,
         5000,
         "货运区两站 · 顺路送练车师傅"},
    }};

    static constexpr std::array<ErrandOffer, 6> ERRANDS{{
        {0, "给老人捎杂货", "shop", "park", 7000, "一袋杂货",
         "公园里的王奶奶腿脚不便，托你去街角便利店买一袋杂货，送到她常坐的长椅旁。"},
        {1, "替邻居取常用药", "clinic", "home", 9500, "密封药袋",
         "隔壁的李叔走路困难，他的常用药已在社区诊所付过钱，请帮他取回合租小院。"},
        {2, "送资料到公司", "newsstand", "office", 8000, "文件袋",
         "报刊亭代收了一个文件袋，请送到远航写字楼，交给楼下的门卫。"},
        {3, "给钓友送饵料", "shop", "pier", 16500, "鱼饵盒",
         "河湾的钓友出门忘了带饵料，便利店已经备好一盒。请穿过河滨，送到钓鱼台。"},
        {4, "夜市旧电扇", "market", "recycle", 8500, "旧电扇",
         "夜市摊主有台旧电扇想请回收铺老板修一修。请亲手送过去，别混进废品里。"},
        {5, "货站补货单", "depot", "market", 17000, "补货清单",
         "南站货运站有一份补货清单，要夜市的摊主当面确认，请帮忙送到夜市。"},
    }};

    // Display names of the taxi stops; the key order is the order the stop labels are drawn.
    static constexpr std::array<StopName, 9> STOP_NAMES{{
        {"pickup", "东街路口"},
        {"dropoff", "南街路口"},
        {"north_stop", "北街站牌"},
        {"west_stop", "西街路口"},
        {"east_stop", "东街终点"},
        {"clinic", "社区诊所"},
        {"river_stop", "河滨路口"},
        {"market_stop", "夜市南口"},
        {"freight_stop", "货运区路口"},
    }};

    static constexpr int64_t DAILY_BONUS = 8000;  // fen, for the third job of a day
    static constexpr int64_t DAILY_BONUS_JOBS = 3;
    // Every SKILL_JOBS jobs of a kind raise its tips by SKILL_STEP, up to SKILL_MAX.
    static constexpr int64_t SKILL_JOBS = 3;
    static constexpr double SKILL_STEP = 0.1;
    static constexpr double SKILL_MAX = 0.2;
    static constexpr double CONTACT_SECONDS = 3.0;  // the gated customer's walk to the door
    static constexpr int64_t OLD_ORDER_PAY = 6500;  // an order from before orders were recorded
    static constexpr int64_t WASH_PAY = 9000;       // a sink of bowls washed
    static constexpr int64_t REFUEL_PRICE = 3000;   // at the filling station
    static constexpr double REFUEL_AMOUNT = 50.0;   // percent of the tank
    static constexpr int64_t RESCUE_FEE = 4000;     // the tow back to the stand
    static constexpr double WASH_ENERGY = 12.0;     // energy the sink asks for
    static constexpr double TAXI_ENERGY = 10.0;     // energy a taxi shift asks for
    static constexpr double INSULATED_EXTRA = 15.0;
    static constexpr double MAX_TIP_BONUS = 10000.0;
    // The saved bounds of a job's clock (seconds, about 116 days of play) and a ride's
    // distance (units), which the running model also keeps to, so that a save always loads.
    // Every time limit is far below the one, and the distance feeds no rule.
    static constexpr double CLOCK_MAX = 10000000.0;
    static constexpr double DISTANCE_MAX = 10000000000.0;

    // Saved state. The game root writes `trip->elapsed` at boarding, empties `trip`, and
    // changes the fuel (use set_fuel, which keeps it in 0..100).
    std::optional<TaxiTrip> trip;
    double fuel = 100.0;
    std::optional<Errand> errand;
    std::vector<int64_t> completed_errands;  // ids completed on `day_stamp`
    int64_t errands_count = 0;
    int64_t day_stamp = 1;
    int64_t today_jobs = 0;
    bool daily_bonus = false;
    std::optional<FoodOrder> food;
    // Not saved.
    Vec2 food_direction{};
    double spill_cooldown = 0.0;

    // The stop's display name, or "" when the id is no taxi stop.
    static std::string_view stop_name(std::string_view id);

    // Offers and acceptance.
    static std::array<DeliveryOffer, 3> delivery_offers(int64_t day, int64_t delivered);
    static std::array<TaxiOffer, 3> taxi_offers(int64_t day, int64_t rides);
    static double skill_bonus(int64_t completed);
    // Refused, telling nothing, while a job of the kind runs or for no offer of ours.
    Outcome accept_delivery(int64_t id, int64_t completed = 0, bool insulated = false);
    Outcome accept_taxi(int64_t id, int64_t completed = 0);
    Outcome accept_errand(int64_t id);

    // Delivery.
    std::string food_target() const;
    bool needs_contact() const;
    Outcome contact_customer();
    bool handle_food_motion(Vec2 direction, double speed, bool careful, bool rack = false);
    void tick_food(double delta);
    DeliveryResult deliver_food(const std::string& place);

    // Taxi.
    void handle_taxi_speed(double speed, double delta);
    void drive(double distance, double delta, bool carrying = true);
    void bump(bool cushion = false);
    FareResult fare() const;
    void set_fuel(double value);

    // Errands.
    std::string errand_target() const;
    ErrandResult advance_errand(const std::string& place);

    // Day and counters.
    void sync_day(int64_t day);
    std::string register_job(CityEconomy& e);

    json dump() const;
    record::Verdict restore(const json& d);
};
