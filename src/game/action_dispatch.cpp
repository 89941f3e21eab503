#include <algorithm>
#include <charconv>

#include "game/city_game.h"
#include "model/city_places.h"
#include "ui/supplies_panel.h"
#include "ui/work_panel.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A whole number of fen and nothing else.
std::optional<int64_t> whole_number(const std::string& text) {
    if (text.empty() || text[0] == '-') return std::nullopt;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

constexpr const char* HELP_BODY =
    "用摇杆自由走动，靠近地点时按右侧的互动键。\n"
    "现实每秒流逝 4.5 分钟游戏时间，打开菜单和看广告时暂停。\n"
    "每两天自动还款 1000 元，留下 100 元饭钱，不足部分从之后的收入里补扣。\n"
    "饱食 100 为饱，低于 20 时走得慢、累得快。\n"
    "便利店和夜市卖食物、补给和装备，背包按钮可以使用它们。\n"
    "面馆提供送餐和洗碗的活；松开摇杆或按刹车，出租车就会停下。\n"
    "手机里有行情、公司、委托、跑腿、账本和还款计划。\n"
    "每完成三单有奖励；回家休息能恢复体力，但也会消耗饱食。\n"
    "目标按钮打开四个城区的地图，跨区坐公交 3 元。\n"
    "钓鱼、理货、绕桩练车和捡废品都能挣点零花钱。\n"
    "手柄：左摇杆或方向键走动和开车，A 互动，B 返回，Y 手机，X 目标，RT 刹车，"
    "Start 暂停菜单。按键和音量在暂停菜单的“设置”里。";

}  // namespace

void CityGame::on_action(const std::string& id) {
    // Nothing moves behind a closed gate, during a video or while a scene plays.
    if (!compliance->state.can_play() || compliance->locked) return;
    if (ads->busy()) return;
    if (transition != nullptr) return;
    if (id == "phone" || id == "life" || id == "goals" || id == "pack") {
        if (wash != nullptr || (player->driving() && player->velocity.length() > 5.0)) {
            hud->toast("先停稳，再查看手机和目标。");
            return;
        }
    }
    if (ads->handle_action(id)) return;
    if (explore->handle_action(id)) return;
    if (_handle_supplies(id)) return;

    if (starts_with(id, "track_")) {
        std::string place = id.substr(6);
        if (place == "auto" || city_places::find_place(place) != nullptr) {
            tracked_destination = place == "auto" ? "" : place;
            _queue_save();
        }
        return;
    }
    if (starts_with(id, "repay_")) {
        if (auto amount = whole_number(id.substr(6))) {
            std::string message = economy->progress.repay(*economy, *amount);
            hud->phone(*economy, "life");
            hud->toast(message);
            _queue_save();
        }
        return;
    }
    if (starts_with(id, "upgrade_")) {
        std::string message = economy->progress.upgrade(*economy, id.substr(8));
        hud->phone(*economy, "life");
        hud->toast(message);
        _queue_save();
        return;
    }
    if (id.find(':') != std::string::npos) {
        _accept_job(id);
        return;
    }

    bool driving = player->driving();
    if (id == "account") {
        compliance->open_account();
    } else if (id == "life") {
        hud->phone(*economy, "life");
    } else if (id == "careful") {
        careful_mode = !careful_mode;
        _queue_save();
    } else if (id == "intro") {
        intro_seen = true;
        _queue_save();
    } else if (id == "phone") {
        hud->phone(*economy, "stocks");
    } else if (id == "help") {
        hud->dialog(
            "在街区里生活", HELP_BODY,
            {{"知道了，继续走", "continue"},
             {reduced_motion ? "过场：简短 → 完整" : "过场：完整 → 简短", "toggle_motion"}});
    } else if (id == "toggle_motion") {
        reduced_motion = !reduced_motion;
        _queue_save();
        hud->toast(reduced_motion ? "已改为简短过场。" : "已开启完整过场动画。");
    } else if (id == "save") {
        hud->toast(_save() ? "进度已保存" : "存档未写入，请保留当前应用数据。");
    } else if (id == "sleep") {
        _rest(true);
    } else if (id == "rest") {
        _rest(false);
    } else if (id == "taxi_menu") {
        if (!driving) return;
        if (player->velocity.length() > 5.0)
            hud->toast("停稳后查看调度。");
        else if (!jobs->trip)
            CityWorkPanel::offers(*hud, *economy, *jobs, "taxi");
        else
            hud->dialog("当前载客订单",
                        "先完成当前订单。\n\n如果车辆被卡住，可以呼叫道路救援。\n"
                        "救援会取消本单，收费 40 元；不足部分记入欠款。",
                        {{"继续行程", "continue"}, {"救援回到车站", "recover"}});
    } else if (id == "recover_help") {
        if (driving)
            hud->dialog("道路救援",
                        "救援会取消当前订单，把车送回出租车站。\n\n收费 40 元，不足部分记入欠款。",
                        {{"救援回车站", "recover"}, {"继续开车", "continue"}});
    } else if (id == "recover") {
        if (driving) _recover_car();
    } else if (id == "refuel") {
        _refuel();
    } else if (id == "quit") {
        _close_with_save(false);  // a save that fails asks before anything is lost
    } else if (id == "save_retry") {
        _close_with_save(app.termination_requested());
    } else if (id == "quit_unsaved") {
        _quit_unsaved();
    } else if (id == "interact") {
        if (!hud->panel_open && wash == nullptr) _interact();
    }
}

bool CityGame::_handle_supplies(const std::string& id) {
    if (id == "pack") {
        hud->phone(*economy, "pack");
        return true;
    }
    if (id == "shop" || id == "shop_gear" || starts_with(id, "buy_")) {
        if (!_at_supply_shop() || wash != nullptr) {
            hud->toast("请步行到便利店或夜市，再购买补给和装备。");
            return true;
        }
        if (id == "shop" || id == "shop_gear") {
            CitySuppliesPanel::shop(*hud, *economy, id == "shop_gear");
            return true;
        }
        std::string item = id.substr(4);
        std::string message = economy->supplies.purchase(*economy, item);
        const auto& gear = CitySupplies::GEAR_IDS;
        bool is_gear = std::find(gear.begin(), gear.end(), item) != gear.end();
        CitySuppliesPanel::shop(*hud, *economy, is_gear);
        hud->toast(message);
        _queue_save();  // a refused purchase saves too
        return true;
    }
    if (starts_with(id, "use_")) {
        if (wash != nullptr) return true;
        std::string message =
            economy->supplies.use_item(*economy, *jobs, id.substr(4), player->driving(),
                                       player->velocity.length(), explore->state->mode == "race");
        hud->phone(*economy, "pack");
        hud->toast(message);
        _queue_save();
        return true;
    }
    return false;
}

bool CityGame::_at_supply_shop() const {
    if (room || player->driving()) return false;
    Vec2 at = player->position();
    for (const char* place : {"shop", "market"}) {
        const city_places::Place* p = city_places::find_place(place);
        if (p != nullptr && at.distance_to(p->pos) < CityWorld::REACH) return true;
    }
    return false;
}

// The stock pages can only be pressed while the phone is open, so these check the gate only.
void CityGame::_trade(int index, int quantity, bool buying) {
    if (!compliance->state.can_play() || compliance->locked) return;
    std::string error = economy->trade(index, quantity, buying);
    hud->phone(*economy, "stocks");
    hud->toast(error.empty() ? "交易完成，已记入账本。" : error);
    if (error.empty()) _queue_save();
}

void CityGame::_order(int index, int quantity, int64_t price, const std::string& kind) {
    if (!compliance->state.can_play() || compliance->locked) return;
    std::string error = economy->place_order(index, quantity, price, kind);
    hud->phone(*economy, "stocks");
    hud->toast(error.empty() ? "委托已提交，可在委托页查看或撤销。" : error);
    if (error.empty()) _queue_save();
}

void CityGame::_cancel_order(int64_t id) {
    if (!compliance->state.can_play() || compliance->locked) return;
    if (!economy->cancel_order(id)) return;
    hud->phone(*economy, "stocks");
    hud->toast("委托已撤销，冻结的资金或持仓已释放。");
    _queue_save();
}
