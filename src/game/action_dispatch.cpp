#include <charconv>

#include "game/city_game.h"
#include "model/city_places.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A whole number of fen and nothing else.
std::optional<int64_t> whole_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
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
    "钓鱼、理货、绕桩练车和捡废品都能挣点零花钱。";

}  // namespace

void CityGame::on_action(const std::string& id) {
    // 1-3: the gate, a video in progress, a running scene.
    if (!compliance->state.can_play()) return;
    // 4.
    if (id == "phone" || id == "life" || id == "goals" || id == "pack") {
        if (player->driving() && player->velocity.length() > 5.0) {
            hud->toast("先停稳，再查看手机和目标。");
            return;
        }
    }
    // 8.
    if (starts_with(id, "track_")) {
        std::string place = id.substr(6);
        if (place == "auto" || city_places::find_place(place) != nullptr) {
            tracked_destination = place == "auto" ? "" : place;
            _save();
        }
        return;
    }
    // 9.
    if (starts_with(id, "repay_")) {
        if (auto amount = whole_number(id.substr(6))) {
            hud->toast(economy->progress.repay(*economy, *amount));
            _save();
        }
        return;
    }
    // 10.
    if (starts_with(id, "upgrade_")) {
        hud->toast(economy->progress.upgrade(*economy, id.substr(8)));
        _save();
        return;
    }
    // 12: the plain ids.
    if (id == "careful") {
        careful_mode = !careful_mode;
        _save();
    } else if (id == "intro") {
        intro_seen = true;
        _save();
    } else if (id == "help") {
        hud->dialog(
            "在街区里生活", HELP_BODY,
            {{"知道了，继续走", "continue"},
             {reduced_motion ? "过场：简短 → 完整" : "过场：完整 → 简短", "toggle_motion"}});
    } else if (id == "toggle_motion") {
        reduced_motion = !reduced_motion;
        _save();
        hud->toast(reduced_motion ? "已改为简短过场。" : "已开启完整过场动画。");
    } else if (id == "save") {
        hud->toast(_save() ? "进度已保存" : "存档未写入，请保留当前应用数据。");
    } else if (id == "quit") {
        _save();
        app.quit();
    }
}

void CityGame::_trade(int index, int quantity, bool buying) {
    (void)index, (void)quantity, (void)buying;
}
void CityGame::_order(int index, int quantity, int64_t price, const std::string& kind) {
    (void)index, (void)quantity, (void)price, (void)kind;
}
void CityGame::_cancel_order(int64_t id) {
    (void)id;
}
bool CityGame::_handle_supplies(const std::string& id) {
    (void)id;
    return false;
}
bool CityGame::_at_supply_shop() const {
    return false;
}
