// The root's dispatch: an action id of the HUD is parsed once into a command, checked against
// what stops play (the gate, a video, a scene), and handed to the controller it belongs to.
#include <algorithm>

#include "core/strf.h"
#include "game/city_game.h"
#include "game/commands.h"
#include "game/compliance.h"
#include "game/explore_controller.h"
#include "game/job_flow.h"
#include "game/reward_ads.h"
#include "game/saving.h"
#include "game/scenes.h"
#include "model/city_places.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/supplies_panel.h"
#include "ui/work_panel.h"
#include "world/player.h"
#include "world/world.h"

namespace {

// The minutes a second passes; where adverts can be watched, they stop the clock too; the
// installment and the food money it leaves; hunger's mark; the bus's fare.
constexpr const char* HELP_BODY =
    "用摇杆自由走动，靠近地点时按右侧的互动键。\n"
    "现实每秒流逝 %s 分钟游戏时间，打开菜单%s时暂停。\n"
    "每两天自动还款 %s，留下 %s饭钱，不足部分从之后的收入里补扣。\n"
    "饱食 100 为饱，低于 %s 时走得慢、累得快。\n"
    "便利店和夜市卖食物、补给和装备，背包按钮可以使用它们。\n"
    "面馆提供送餐和洗碗的活；松开摇杆或按刹车，出租车就会停下。\n"
    "手机里有行情、公司、委托、跑腿、账本和还款计划。\n"
    "每完成三单有奖励；回家休息能恢复体力，但也会消耗饱食。\n"
    "目标按钮打开四个城区的地图，跨区坐公交 %s。\n"
    "钓鱼、理货、绕桩练车和捡废品都能挣点零花钱。\n"
    "手柄：左摇杆或方向键走动和开车，A 互动，B 返回，Y 手机，X 目标，RT 刹车，"
    "Start 暂停菜单。按键和音量在暂停菜单的“设置”里。";

}  // namespace

void CityGame::on_action(const std::string& id) {
    std::optional<GameCommand> command = parse_command(id);
    if (!command) return;  // no id of ours: nothing happens
    dispatch(*command);
}

// A command passes three sieves: what stops all play, what needs the player standing still, and
// the advert and explore controllers, which are asked first and end the dispatch by returning
// true. Only what they leave reaches the second switch. A new command therefore needs either a
// case there or a controller that claims it, or it ends in the default and does nothing.
void CityGame::dispatch(const GameCommand& command) {
    // Nothing moves behind a closed gate, during a video or while a scene plays.
    if (!compliance_->state.can_play() || compliance_->locked) return;
    // This stands before ads_->handle, so while an advert is busy even the advert commands are
    // dropped.
    if (ads_->busy()) return;
    if (transition() != nullptr) return;
    CityHUD& hud = *hud_;
    CityPlayer& player = *player_;
    CityEconomy& economy = state.economy;
    switch (command.kind) {
        case Command::phone:
        case Command::life:
        case Command::goals:
        case Command::pack:
            // The check has to come before the handoffs below, because goals has no case in the
            // second switch and would otherwise get past it. A driver at exactly 5.0 may open the
            // pages; at 5.1 the toast appears instead. A running wash refuses them at any speed.
            if (wash() != nullptr || (player.driving() && player.velocity.length() > 5.0)) {
                hud.toast("先停稳，再查看手机和目标。");
                return;
            }
            break;
        default:
            break;
    }
    if (ads_->handle(command)) return;
    if (explore_->handle(command)) return;

    // The taxi's dispatch and rescue are the taxi's: the course's training car has none.
    const bool taxi = jobs_->taxi_driving();
    switch (command.kind) {
        case Command::cont:
            break;
        case Command::interact:
            // With a panel open or the wash running the press is dropped without a toast.
            if (!hud.panel_open && wash() == nullptr) interact();
            break;
        case Command::track:
            // "track_auto" clears the chosen destination, while "track_shop" stores "shop" if the
            // place table knows it. An unknown name changes nothing and queues no save, so a
            // stored destination is always empty or was a known place when it was set.
            if (command.name == "auto" || city_places::find_place(command.name) != nullptr) {
                state.tracked_destination = command.name == "auto" ? "" : command.name;
                saving_->queue_save();
            }
            break;
        case Command::repay:
        // Both change the economy and report the same way, so they share one case: "repay_1000"
        // passes 1000 fen, which is 10 yuan, and an upgrade passes its name. The life page is
        // redrawn after the change, even on a refusal, but only a finished change queues a save.
        case Command::upgrade: {
            Outcome outcome = command.kind == Command::repay
                                  ? economy.progress.repay(economy, command.number)
                                  : economy.progress.upgrade(economy, command.name);
            hud.toast(text(outcome));
            hud.phone(economy, "life");
            if (outcome.done()) saving_->queue_save();
            break;
        }
        case Command::accept_job:
            // For "food:2" the name is "food" and the number is 2.
            jobs_->accept_job(command.name, command.number);
            break;
        case Command::account:
            compliance_->open_account();
            break;
        case Command::life:
            hud.phone(economy, "life");
            break;
        case Command::phone:
            hud.phone(economy, "stocks");
            break;
        case Command::pack:
            hud.phone(economy, "pack");
            break;
        case Command::careful:
            state.careful_mode = !state.careful_mode;
            saving_->queue_save();
            break;
        case Command::intro:
            // Saved so that show_intro stays quiet on later starts.
            state.intro_seen = true;
            saving_->queue_save();
            break;
        case Command::help:
            // The six arguments must keep the order of the %s marks in HELP_BODY: minutes, advert
            // wording, installment, food money, hunger mark, fare. The temporary strings behind
            // c_str() live until the whole call ends, so strf can still read them.
            hud.dialog("在街区里生活",
                       strf(HELP_BODY, figure(CityEconomy::TIME_RATE).c_str(),
                            ads_->has_service() ? "和看广告" : "",
                            spaced_yuan(CityDebtPlan::INSTALLMENT).c_str(),
                            spaced_yuan(CityDebtPlan::FOOD_RESERVE).c_str(),
                            figure(CitySupplies::HUNGRY).c_str(),
                            spaced_yuan(CityExplore::BUS_FARE).c_str()),
                       {{"知道了，继续走", "continue"},
                        {state.reduced_motion ? "过场：简短 → 完整" : "过场：完整 → 简短",
                         "toggle_motion"}});
            break;
        case Command::toggle_motion:
            state.reduced_motion = !state.reduced_motion;
            saving_->queue_save();
            // Read after the flip, so the toast names the mode now in force, while the dialog's
            // button shows the current mode and the one it changes to.
            hud.toast(state.reduced_motion ? "已改为简短过场。" : "已开启完整过场动画。");
            break;
        case Command::save:
            // save_now is used here instead of queue_save because the toast has to tell whether
            // the write worked.
            hud.toast(saving_->save_now() ? "进度已保存" : "存档未写入，请保留当前应用数据。");
            break;
        case Command::sleep:
            jobs_->rest(true);
            break;
        case Command::rest:
            jobs_->rest(false);
            break;
        case Command::taxi_menu:
            // Outside the taxi the id is ignored. In it there are three answers: a toast above
            // speed 5.0, the list of offers when no trip is running, and otherwise a dialog whose
            // only other way on is the rescue.
            if (!taxi) return;
            if (player.velocity.length() > 5.0)
                hud.toast("停稳后查看调度。");
            else if (!state.jobs.trip)
                CityWorkPanel::offers(hud, economy, state.jobs, "taxi");
            else
                hud.dialog("当前载客订单",
                           "先完成当前订单。\n\n如果车辆被卡住，可以呼叫道路救援。\n"
                           "救援会取消本单，收费 " +
                               spaced_yuan(CityJobs::RESCUE_FEE) + "；不足部分记入欠款。",
                           {{"继续行程", "continue"}, {"救援回到车站", "recover"}});
            break;
        case Command::recover_help:
            if (taxi)
                hud.dialog("道路救援",
                           "救援会取消当前订单，把车送回出租车站。\n\n收费 " +
                               spaced_yuan(CityJobs::RESCUE_FEE) + "，不足部分记入欠款。",
                           {{"救援回车站", "recover"}, {"继续开车", "continue"}});
            break;
        case Command::recover:
            // The dialogs' "recover" button comes back through on_action as a command of its own,
            // so the taxi is checked again here and not taken from the dialog that offered it.
            if (taxi) jobs_->recover_car();
            break;
        case Command::refuel:
            jobs_->refuel();
            break;
        case Command::quit:
            saving_->close_with_save(false);  // a save that fails asks before anything is lost
            break;
        case Command::save_retry:
            // Unlike a plain quit, which passes false, the retry passes on whether the app itself
            // has been asked to end.
            saving_->close_with_save(app_.termination_requested());
            break;
        case Command::quit_unsaved:
            saving_->quit_unsaved();
            break;
        case Command::restart:
            // Nothing is changed yet. The confirm button sends "restart_confirm" through the whole
            // dispatch again, so the gate, advert and scene checks apply to it as well.
            hud.dialog("重新开始",
                       "从第 1 天重新开始：现金 " + spaced_yuan(CityEconomy::START_CASH) +
                           "，欠款 " + spaced_yuan(CityEconomy::START_DEBT) +
                           "。\n现在的进度会另存为 city-save.previous.json，放在存档旁边。",
                       {{"确定重新开始", "restart_confirm"}, {"取消", "continue"}});
            break;
        case Command::restart_confirm:
            restart();
            break;
        case Command::shop:
        case Command::shop_gear:
        case Command::buy: {
            // All three commands need the player at a shop. Testing buy as well means a purchase
            // cannot go through after the player has left, even if its id still arrives.
            if (!at_supply_shop() || wash() != nullptr) {
                hud.toast("请步行到便利店或夜市，再购买补给和装备。");
                break;
            }
            if (command.kind != Command::buy) {
                CitySuppliesPanel::shop(hud, economy, command.kind == Command::shop_gear);
                break;
            }
            // The purchase comes first so that the redrawn page shows its result. Looking the item
            // up in GEAR_IDS keeps the player on the same half of the shop: gear reopens the gear
            // page, anything else the supplies page.
            Outcome outcome = economy.supplies.purchase(economy, command.name);
            const auto& gear = CitySupplies::GEAR_IDS;
            bool is_gear = std::find(gear.begin(), gear.end(), command.name) != gear.end();
            CitySuppliesPanel::shop(hud, economy, is_gear);
            hud.toast(text(outcome));
            if (outcome.done()) saving_->queue_save();
            break;
        }
        case Command::use: {
            if (wash() != nullptr) break;
            // Whether the item may be used now is left to use_item, which gets the jobs, the
            // driving flag, the speed and the training flag to judge by. The pack page is redrawn
            // after it so that it shows what is left.
            Outcome outcome =
                economy.supplies.use_item(economy, state.jobs, command.name, player.driving(),
                                          player.velocity.length(), state.training());
            hud.toast(text(outcome));
            hud.phone(economy, "pack");
            if (outcome.done()) saving_->queue_save();
            break;
        }
        default:
            break;  // the settings page's and the other controllers' own
    }
}

void CityGame::interact() {
    // Looked up afresh, so state.nearest fits where the player stands at this press before any
    // controller runs. The jobs come last and get only what adverts and exploring did not take.
    state.nearest = world_->nearest(player_->position(), player_->driving());
    if (ads_->interact()) return;
    if (explore_->interact()) return;
    jobs_->interact();
}

// True only on foot, outside any room, and strictly nearer than REACH to the shop or the market;
// standing at exactly REACH does not count.
bool CityGame::at_supply_shop() const {
    if (state.room || player_->driving()) return false;
    Vec2 at = player_->position();
    for (const char* place : {"shop", "market"}) {
        const city_places::Place* p = city_places::find_place(place);
        if (p != nullptr && at.distance_to(p->pos) < CityWorld::REACH) return true;
    }
    return false;
}

// The stock pages can only be pressed while the phone is open, so these check the gate only.
void CityGame::trade(int index, int quantity, bool buying) {
    if (!compliance_->state.can_play() || compliance_->locked) return;
    Outcome outcome = state.economy.trade(index, quantity, buying);
    // The page is redrawn and the toast shown for a refusal too; only a finished trade queues a
    // save.
    hud_->phone(state.economy, "stocks");
    hud_->toast(text(outcome));
    if (outcome.done()) saving_->queue_save();
}

// Takes its values directly and not as an action id, so neither parse_command nor dispatch sees
// it. The outcome is handled as in trade.
void CityGame::order(int index, int quantity, int64_t price, const std::string& kind) {
    if (!compliance_->state.can_play() || compliance_->locked) return;
    Outcome outcome = state.economy.place_order(index, quantity, price, kind);
    hud_->phone(state.economy, "stocks");
    hud_->toast(text(outcome));
    if (outcome.done()) saving_->queue_save();
}

void CityGame::cancel_order(int64_t id) {
    if (!compliance_->state.can_play() || compliance_->locked) return;
    Outcome outcome = state.economy.cancel_order(id);
    // Unlike trade and order, a refused cancel leaves the page as it is and shows no toast. Every
    // other outcome redraws, reports and saves.
    if (outcome.refused()) return;
    hud_->phone(state.economy, "stocks");
    hud_->toast(text(outcome));
    saving_->queue_save();
}
