/*
 * Turns a model outcome, a message id with a list of arguments, into the Chinese text the player
 * reads. text() picks the sentence by id and fills it through small readers that take an argument
 * by position and fall back to 0 or an empty name when it is absent or of another type. Many
 * limits and prices come straight from the model's constants, so those sentences follow the rules
 * when a constant changes. The end of an activity is assembled separately by ended(), which calls
 * back into text() for the reason.
 */
#include "model/messages.h"

#include "core/strf.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/leisure.h"

namespace {

// The outcome's argument `i`: a number, or 0 where it holds none.
int64_t number(const Outcome& o, size_t i) {
    if (i >= o.args.size()) return 0;
    // get_if gives null when the argument holds another type, so a mismatch reads as 0 instead of
    // throwing.
    const int64_t* n = std::get_if<int64_t>(&o.args[i]);
    return n ? *n : 0;
}

// The outcome's argument `i`: a name, or "" where it holds none.
const std::string& name(const Outcome& o, size_t i) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    if (i >= o.args.size()) return none;
    const std::string* s = std::get_if<std::string>(&o.args[i]);
    return s ? *s : none;
}

std::string money(const Outcome& o, size_t i) {
    return CityEconomy::money(number(o, i));
}

// int64_t is not long long on every platform, and %lld needs exactly that type.
long long whole(const Outcome& o, size_t i) {
    return static_cast<long long>(number(o, i));
}

// The outcome's argument `i`: a real, or 0 where it holds none.
double real(const Outcome& o, size_t i) {
    if (i >= o.args.size()) return 0.0;
    // Reals have their own wrapper type, so a whole number stored as int64_t is not converted: an
    // argument of 12 reads here as 0.0.
    const Outcome::Real* r = std::get_if<Outcome::Real>(&o.args[i]);
    return r ? r->value : 0.0;
}

// The words of an activity's end: its reason, what the kind tells, the pay.
std::string ended(const Outcome& o) {
    // Argument 0 is the reason's message id, 1 the pay in fen and 2 the kind; the meaning of 3 and
    // 4 depends on the kind. The id is checked against Msg::count before the cast, and one out of
    // range leaves the reason at its default.
    const int64_t id = number(o, 0);
    Outcome reason;
    if (id >= 0 && id < static_cast<int64_t>(Msg::count)) reason.msg = static_cast<Msg>(id);
    if (reason.msg == Msg::activity_ended) reason.msg = Msg::none;  // never its own reason
    // The reason is passed on without arguments, so a message used as a reason must read none; a
    // number in it would show as 0.
    std::string words = text(reason);
    const std::string& kind = name(o, 2);
    // Cargo reads boxes done and total, fish reads the name of the catch, and race reads the
    // seconds as a real and the bumps as a whole number. Another kind, or an empty one, adds
    // nothing.
    if (kind == "cargo")
        words += strf(" 完成%lld/%lld箱。", whole(o, 3), whole(o, 4));
    else if (kind == "fish")
        words += " 钓到" + name(o, 3) + "，鱼铺已收购。";
    else if (kind == "race")
        words += strf(" 用时%.1f秒 · 碰撞%lld次。当天只补发更高档奖励。", real(o, 3), whole(o, 4));
    // Pay is shown only when above 0: 4000 fen appends " +40元".
    if (number(o, 1) > 0) words += " +" + yuan(number(o, 1));
    return words;
}

// Whole yuan where the amount has no fen, otherwise with its two decimals.
std::string yuan_figure(int64_t fen) {
    // 1800 gives "18" and 1850 gives "18.50". The remainder keeps the sign of the amount, so the
    // test also holds below zero: -150 gives "-1.50".
    if (fen % 100 == 0) return std::to_string(fen / 100);
    return strf("%.2f", static_cast<double>(fen) / 100.0);
}

}  // namespace

// The three public forms differ only in the unit: 1800 fen is "18元" here, "18 元" from
// spaced_yuan() and "¥18" from price_tag().
std::string yuan(int64_t fen) {
    return yuan_figure(fen) + "元";
}

std::string spaced_yuan(int64_t fen) {
    return yuan_figure(fen) + " 元";
}

std::string price_tag(int64_t fen) {
    return "¥" + yuan_figure(fen);
}

// %g drops trailing zeros, so 25.0 prints as "25" and 1.5 stays "1.5". It keeps six significant
// digits and turns to exponents from a million up, so it suits small settings, not amounts of
// money.
std::string figure(double value) {
    return strf("%g", value);
}

// Takes minutes counted from midnight: 570 gives "09:30". Hours do not wrap, so 1440 gives
// "24:00".
std::string clock_figure(int64_t minute) {
    return strf("%02lld:%02lld", static_cast<long long>(minute / 60),
                static_cast<long long>(minute % 60));
}

// The order of arguments is a contract between each case and the code that builds the outcome; a
// swap of two numbers shows up only as wrong text. The switch has no default, so compilers that
// warn about unhandled enumerators can point out a new message without a case.
std::string text(const Outcome& o) {
    switch (o.msg) {
        case Msg::none:
        case Msg::count:
            return {};
        case Msg::no_debt:
            return "没有需要偿还的欠款。";
        case Msg::repay_living_money:
            return "还款后需留下" + yuan(CityProgress::LIVING_MONEY) +
                   "生活费，挂单资金不能用于还款。";
        case Msg::debt_cleared:
            return "欠款还清了！下一步攒下" + yuan(CityProgress::RESERVE_GOAL) + "备用金。";
        case Msg::repaid:
            // Argument 0 is the amount repaid and 1 the debt left, both in fen.
            return "已还款 " + money(o, 0) + " · 剩余 " + money(o, 1);
        case Msg::upgrade_arrears:
            return "先补齐逾期欠款，再改善住处或购买装备。";
        case Msg::upgrade_unknown:
            return "暂时没有这项改善。";
        case Msg::upgrade_owned:
            return "已经拥有，无需重复购买。";
        case Msg::home_needs_reserve:
            return "先还清欠款，再攒到" + yuan(CityProgress::RESERVE_GOAL) + "备用金。";
        case Msg::bag_needs_deliveries:
            return strf("先完成%lld单外卖，熟悉路线后再添置保温箱。",
                        static_cast<long long>(CityProgress::BAG_DELIVERIES));
        case Msg::upgrade_cash:
            return "资金不足，购买后还需保留" + yuan(CityProgress::LIVING_MONEY) + "生活费。";
        case Msg::home_improved:
            return "小院整修好了！短休恢复" + figure(CityEconomy::HOME_REST_ENERGY) +
                   "体力，门前也亮起了灯。";
        case Msg::bag_fitted:
            return "保温箱已装好！新接外卖的准时期限延长" + figure(CityJobs::INSULATED_EXTRA) +
                   "秒。";

        case Msg::market_closed:
            return "休市：工作日 " + clock_figure(CityEconomy::MARKET_OPENS) + "—" +
                   clock_figure(CityEconomy::MARKET_CLOSES) + " 可以交易。";
        case Msg::trade_invalid:
            return "交易数量无效。";
        case Msg::trade_arrears:
            return "有逾期欠款：先补齐还款，再买入股票。";
        case Msg::trade_cash:
            return "可用资金不足：需预留 " + spaced_yuan(CityEconomy::CASH_RESERVE) +
                   "，挂单资金也已冻结。";
        case Msg::trade_shares:
            return "可卖持仓不足，部分股数可能已被委托冻结。";
        case Msg::traded:
            return "交易完成，已记入账本。";
        case Msg::order_arrears:
            return "先补齐逾期欠款，再提交买入委托。";
        case Msg::order_invalid:
            return "委托参数无效。";
        case Msg::order_limit:
            // %zu expects a size_t, so a change to the type of MAX_ORDERS needs a change of format
            // here.
            return strf("最多保留 %zu 笔委托，请先撤销不需要的订单。", CityEconomy::MAX_ORDERS);
        case Msg::order_cash:
            return "无法冻结足够资金，需保留 " + spaced_yuan(CityEconomy::CASH_RESERVE) +
                   "生活费。";
        case Msg::order_shares:
            return "没有足够的可用持仓。";
        case Msg::order_placed:
            return "委托已提交，可在委托页查看或撤销。";
        case Msg::order_cancelled:
            return "委托已撤销，冻结的资金或持仓已释放。";

        case Msg::no_such_item:
            return "没有这件商品。";
        case Msg::gear_owned:
            return "已经装备，无需重复购买。";
        case Msg::gear_arrears:
            return "先补齐逾期欠款，再购买长期装备。";
        case Msg::stack_full:
            return strf("这件道具已有%lld份，先用掉一些。",
                        static_cast<long long>(CitySupplies::MAX_STACK));
        case Msg::already_full:
            return "已经吃饱了，不用再花钱。";
        case Msg::gear_cash:
            return "现金不足，装备购买后需留" + yuan(CitySupplies::GEAR_RESERVE) + "。";
        case Msg::shop_cash:
            return "可用现金不足，可以先打工或撤销买入委托。";
        case Msg::gear_fitted:
            return name(o, 0) + "已装备，立即生效。";
        case Msg::packed:
            return name(o, 0) + "已放入背包，点右上方背包使用。";
        case Msg::ate:
            // Arguments are the item, the satiety gained and the energy gained. %s takes a C
            // string, hence c_str() on the name.
            return strf("%s · 饱食 +%lld / 体力 +%lld", name(o, 0).c_str(), whole(o, 1),
                        whole(o, 2));
        case Msg::not_in_pack:
            return "背包里没有这件道具。";
        case Msg::stop_first:
            return "先停车，再使用补给。";
        case Msg::fuel_needs_taxi:
            return "请坐上出租车并停稳，再使用油桶。";
        case Msg::tank_full:
            return "油量已满，油桶留着下次用。";
        case Msg::refuelled:
            return strf("使用便携油桶，油量 +%lld%%。", whole(o, 0));
        case Msg::ration_kept:
            return "已经吃饱了，口粮留着下次用。";
        case Msg::drink_kept:
            return "体力已满，饮料留着下次用。";

        case Msg::taxi_accepted:
            return "去" + name(o, 0) + "接人。松手即刹车，转弯自动减速。";
        case Msg::delivery_accepted:
            return "送往" + name(o, 0) + " · 准时可得额外奖励";
        case Msg::errand_accepted:
            // Argument 0 is the place to go to and 1 the thing to fetch.
            return "先去" + name(o, 0) + "取" + name(o, 1) + "。";
        case Msg::contact_called:
            return "已联系顾客，对方正走到门口，约" + figure(CityJobs::CONTACT_SECONDS) + "秒。";
        case Msg::contact_unneeded:
            return "顾客就在交餐点。";
        case Msg::customer_coming:
            return "顾客正走来，请稍等。";
        case Msg::customer_at_door:
            return "顾客已到门口，可以交餐了。";
        case Msg::errand_collected:
            return "已取到" + name(o, 0) + "，送到指定地点。";
        case Msg::errand_done:
            return "帮忙完成，酬劳已到账。";

        case Msg::clue_heard:
            return "今天已经聊过了，明天再来听听新消息。";
        case Msg::clue_newsstand:
            return "报摊今日公告：" + name(o, 0) + "。" + name(o, 1);
        case Msg::clue_park:
            return "公园里的老股民说：新闻出来时价格可能早就涨过了；生活费别拿去押注，先看风险和估"
                   "值。";
        case Msg::clue_market:
            return "夜市摊主压低声音：听说明天要出“" + name(o, 0) +
                   "”的消息。不过人多不等于能赚钱，明天记得对照正式公告。";
        case Msg::clue_depot:
            return "货站工友边搬货边说：仓库里都在传“" + name(o, 0) +
                   "”。可一个货站说明不了整个行业，别急着下注。";
        case Msg::clue_office:
            // Besides the headline this clue needs a sector name as argument 1; the market and
            // depot clues read the headline alone.
            return "写字楼职员小声透露：会议室里在议论“" + name(o, 0) + "”。这关系到" + name(o, 1) +
                   "板块，明天看公告是否证实。";
        case Msg::clue_delivery:
        case Msg::clue_passenger:
            // The two sources share their wording apart from the opening. The std::string wrapper
            // is needed because the conditional yields a plain pointer, which cannot be joined to
            // a literal with +.
            return std::string(o.msg == Msg::clue_delivery ? "送餐时顾客随口提到："
                                                           : "出租车上乘客聊起：") +
                   "“" + name(o, 0) + "”。对方也只是转述，可能落空，股价未必跟着走。";

        case Msg::activity_busy:
            return "先完成当前活动。";
        case Msg::activity_spent:
            return "今天的次数已用完，明天再来。";
        case Msg::activity_started:
            return "活动开始，按左上方提示操作。";
        case Msg::stamp_found:
            // Argument 3 is the reward in fen, and the last part stays empty when it is 0; 20000
            // adds "，探索奖励 +200元！". The temporary string behind c_str() lives until the whole
            // expression ends, so strf can still read it.
            return strf(
                "发现%s · 城市手账 %lld/%lld%s", name(o, 0).c_str(), whole(o, 1), whole(o, 2),
                number(o, 3) > 0 ? ("，探索奖励 +" + yuan(number(o, 3)) + "！").c_str() : "");
        case Msg::scrap_picked:
            return strf("捡到可回收旧物 · 背包%lld件，夜市回收铺每件%s。", whole(o, 0),
                        yuan(CityLeisure::SCRAP_PRICE).c_str());
        case Msg::no_scrap:
            return "背包还没有旧物。街上闪着金光的旧物可以拾取，每天刷新。";
        case Msg::scrap_sold:
            // Argument 0 is the number of pieces and 1 the total in fen, not the price of one:
            // three pieces at 1200 arrive as 3 and 3600, shown as "36元".
            return strf("交售%lld件旧物，收入%s。", whole(o, 0), yuan(number(o, 1)).c_str());
        case Msg::gate_passed:
            return strf("通过路标 %lld/%lld，前往下一个金色圈。", whole(o, 0), whole(o, 1));
        case Msg::float_still:
            return "浮漂还没下沉，稍等鱼咬钩。";
        case Msg::fish_hooked:
            // The two successes are written into the words, as is the "one more" of line_held, so
            // both have to change along with CityLeisure::FISH_HITS_TO_LAND.
            return "咬住了！指针进入绿色区时点收线，连续成功两次。";
        case Msg::line_held:
            return "收稳一段线，还差一次。";
        case Msg::fish_slipped:
            return "险些脱钩，还能补救一次。";
        case Msg::box_lifted:
            return "搬起" + name(o, 0) + "箱，送到同名卸货区。";
        case Msg::no_box_near:
            return "靠近地面的纸箱，再点搬起。";
        case Msg::box_sorted:
            return strf("分拣正确 · %lld/%lld箱。", whole(o, 0), whole(o, 1));
        case Msg::wrong_bin:
            return "这是另一类卸货区，看箱上的名称，沿金线继续走。";
        case Msg::bin_far:
            return "把货搬到金圈内再卸下。";
        // The one message built from another: its argument 0 names one of the reasons worded
        // below. Those sentences take no arguments, which is what lets ended() ask for them with a
        // bare outcome.
        case Msg::activity_ended:
            return ended(o);
        case Msg::activity_stopped:
            return "本次活动已结束。";
        case Msg::fish_left_spot:
            return "离开了钓位，这一竿结束。";
        case Msg::fish_got_away:
            return "鱼溜走了，下次看到浮漂下沉就提竿。";
        case Msg::reel_too_slow:
            return "收线太慢，鱼挣脱了。";
        case Msg::fish_landed:
            return "鱼上岸了！";
        case Msg::fish_pulled_off:
            return "拉得太急，鱼跑掉了。绿色区再收线。";
        case Msg::shift_over:
            return "本班时间到了，已送货物照常结算。";
        case Msg::boxes_all_sorted:
            // Six is fixed in this sentence, while box_sorted takes its total from the arguments.
            return "六箱全部分拣完成！";
        case Msg::race_timeout:
            return "挑战超时。转弯提前松手，重来更容易。";
        case Msg::course_done:
            return "绕桩完成！";
    }
    // Reached only by an id that matches no case, which then shows as empty text.
    return {};
}
