// Every message's words, pinned to the text the player reads.
#include <gtest/gtest.h>

#include <set>

#include "model/messages.h"

// Renders each row with text() and compares the result with the pinned words, then walks the enum
// to see that no message went without a row. A new message therefore needs a row here, and a
// changed wording has to be changed here too.
TEST(Messages, EachMessageFormatsToItsText) {
    struct Case {
        // Carries the message id and the arguments its words need. Their order matters: repaid
        // takes the sum paid and then the sum left, stamp_found takes the name, the number found
        // and the total.
        Outcome outcome;
        const char* text;
    };
    using O = Outcome;
    // Money goes in as whole fen, 100 to the yuan: repaid with 10000 and 290050 reads ¥100.00 and
    // ¥2900.50. activity_ended takes another message's id as its first argument, opens with that
    // message's words and adds figures that differ with the kind string. For the race, 16.04
    // seconds shows as 16.0 and 4000 fen as +40元; for the cargo shift, a reward of 0 leaves the
    // closing sum out.
    const Case cases[] = {
        {O::refusal(Msg::none), ""},
        {O::refusal(Msg::no_debt), "没有需要偿还的欠款。"},
        {O::refusal(Msg::repay_living_money), "还款后需留下500元生活费，挂单资金不能用于还款。"},
        {O::success(Msg::debt_cleared), "欠款还清了！下一步攒下2000元备用金。"},
        {O::success(Msg::repaid, 10000, 290050), "已还款 ¥100.00 · 剩余 ¥2900.50"},
        {O::refusal(Msg::upgrade_arrears), "先补齐逾期欠款，再改善住处或购买装备。"},
        {O::refusal(Msg::upgrade_unknown), "暂时没有这项改善。"},
        {O::refusal(Msg::upgrade_owned), "已经拥有，无需重复购买。"},
        {O::refusal(Msg::home_needs_reserve), "先还清欠款，再攒到2000元备用金。"},
        {O::refusal(Msg::bag_needs_deliveries), "先完成3单外卖，熟悉路线后再添置保温箱。"},
        {O::refusal(Msg::upgrade_cash), "资金不足，购买后还需保留500元生活费。"},
        {O::success(Msg::home_improved), "小院整修好了！短休恢复40体力，门前也亮起了灯。"},
        {O::success(Msg::bag_fitted), "保温箱已装好！新接外卖的准时期限延长15秒。"},
        {O::refusal(Msg::market_closed), "休市：工作日 09:00—15:00 可以交易。"},
        {O::refusal(Msg::trade_invalid), "交易数量无效。"},
        {O::refusal(Msg::trade_arrears), "有逾期欠款：先补齐还款，再买入股票。"},
        {O::refusal(Msg::trade_cash), "可用资金不足：需预留 500 元，挂单资金也已冻结。"},
        {O::refusal(Msg::trade_shares), "可卖持仓不足，部分股数可能已被委托冻结。"},
        {O::success(Msg::traded), "交易完成，已记入账本。"},
        {O::refusal(Msg::order_arrears), "先补齐逾期欠款，再提交买入委托。"},
        {O::refusal(Msg::order_invalid), "委托参数无效。"},
        {O::refusal(Msg::order_limit), "最多保留 8 笔委托，请先撤销不需要的订单。"},
        {O::refusal(Msg::order_cash), "无法冻结足够资金，需保留 500 元生活费。"},
        {O::refusal(Msg::order_shares), "没有足够的可用持仓。"},
        {O::success(Msg::order_placed), "委托已提交，可在委托页查看或撤销。"},
        {O::success(Msg::order_cancelled), "委托已撤销，冻结的资金或持仓已释放。"},
        {O::refusal(Msg::no_such_item), "没有这件商品。"},
        {O::refusal(Msg::gear_owned), "已经装备，无需重复购买。"},
        {O::refusal(Msg::gear_arrears), "先补齐逾期欠款，再购买长期装备。"},
        {O::refusal(Msg::stack_full), "这件道具已有9份，先用掉一些。"},
        {O::refusal(Msg::already_full), "已经吃饱了，不用再花钱。"},
        {O::refusal(Msg::gear_cash), "现金不足，装备购买后需留500元。"},
        {O::refusal(Msg::shop_cash), "可用现金不足，可以先打工或撤销买入委托。"},
        {O::success(Msg::gear_fitted, "轻便跑鞋"), "轻便跑鞋已装备，立即生效。"},
        {O::success(Msg::packed, "应急口粮"), "应急口粮已放入背包，点右上方背包使用。"},
        {O::success(Msg::ate, "热包子", 20, 0), "热包子 · 饱食 +20 / 体力 +0"},
        {O::refusal(Msg::not_in_pack), "背包里没有这件道具。"},
        {O::refusal(Msg::stop_first), "先停车，再使用补给。"},
        {O::refusal(Msg::fuel_needs_taxi), "请坐上出租车并停稳，再使用油桶。"},
        {O::refusal(Msg::tank_full), "油量已满，油桶留着下次用。"},
        {O::success(Msg::refuelled, 50), "使用便携油桶，油量 +50%。"},
        {O::refusal(Msg::ration_kept), "已经吃饱了，口粮留着下次用。"},
        {O::refusal(Msg::drink_kept), "体力已满，饮料留着下次用。"},
        {O::success(Msg::taxi_accepted, "北街站牌"), "去北街站牌接人。松手即刹车，转弯自动减速。"},
        {O::success(Msg::delivery_accepted, "社区诊所"), "送往社区诊所 · 准时可得额外奖励"},
        {O::success(Msg::errand_accepted, "报刊亭", "文件袋"), "先去报刊亭取文件袋。"},
        {O::success(Msg::contact_called), "已联系顾客，对方正走到门口，约3秒。"},
        {O::refusal(Msg::contact_unneeded), "顾客就在交餐点。"},
        {O::refusal(Msg::customer_coming), "顾客正走来，请稍等。"},
        {O::refusal(Msg::customer_at_door), "顾客已到门口，可以交餐了。"},
        {O::success(Msg::errand_collected, "一袋杂货"), "已取到一袋杂货，送到指定地点。"},
        {O::success(Msg::errand_done), "帮忙完成，酬劳已到账。"},
        {O::refusal(Msg::clue_heard), "今天已经聊过了，明天再来听听新消息。"},
        {O::success(Msg::clue_newsstand, "甲", "乙"), "报摊今日公告：甲。乙"},
        {O::success(Msg::clue_park),
         "公园里的老股民说：新闻出来时价格可能早就涨过了；生活费别拿去押注，先看风险和估值。"},
        {O::success(Msg::clue_market, "甲"),
         "夜市摊主压低声音：听说明天要出“甲”的消息。不过人多不等于能赚钱，明天记得对照正式公告。"},
        {O::success(Msg::clue_depot, "甲"),
         "货站工友边搬货边说：仓库里都在传“甲”。可一个货站说明不了整个行业，别急着下注。"},
        {O::success(Msg::clue_office, "甲", "科技"),
         "写字楼职员小声透露：会议室里在议论“甲”。这关系到科技板块，明天看公告是否证实。"},
        {O::success(Msg::clue_delivery, "甲"),
         "送餐时顾客随口提到：“甲”。对方也只是转述，可能落空，股价未必跟着走。"},
        {O::success(Msg::clue_passenger, "甲"),
         "出租车上乘客聊起：“甲”。对方也只是转述，可能落空，股价未必跟着走。"},
        {O::refusal(Msg::activity_busy), "先完成当前活动。"},
        {O::refusal(Msg::activity_spent), "今天的次数已用完，明天再来。"},
        {O::success(Msg::activity_started), "活动开始，按左上方提示操作。"},
        {O::success(Msg::stamp_found, "报刊亭", 1, 8, 0), "发现报刊亭 · 城市手账 1/8"},
        {O::success(Msg::scrap_picked, 2), "捡到可回收旧物 · 背包2件，夜市回收铺每件12元。"},
        {O::refusal(Msg::no_scrap), "背包还没有旧物。街上闪着金光的旧物可以拾取，每天刷新。"},
        {O::success(Msg::scrap_sold, 3, 3600), "交售3件旧物，收入36元。"},
        {O::success(Msg::gate_passed, 2, 6), "通过路标 2/6，前往下一个金色圈。"},
        {O::refusal(Msg::float_still), "浮漂还没下沉，稍等鱼咬钩。"},
        {O::success(Msg::fish_hooked), "咬住了！指针进入绿色区时点收线，连续成功两次。"},
        {O::success(Msg::line_held), "收稳一段线，还差一次。"},
        {O::success(Msg::fish_slipped), "险些脱钩，还能补救一次。"},
        {O::success(Msg::box_lifted, "玩具"), "搬起玩具箱，送到同名卸货区。"},
        {O::refusal(Msg::no_box_near), "靠近地面的纸箱，再点搬起。"},
        {O::success(Msg::box_sorted, 1, 6), "分拣正确 · 1/6箱。"},
        {O::refusal(Msg::wrong_bin), "这是另一类卸货区，看箱上的名称，沿金线继续走。"},
        {O::refusal(Msg::bin_far), "把货搬到金圈内再卸下。"},
        {O::success(Msg::activity_ended, static_cast<int64_t>(Msg::course_done), 4000,
                    std::string("race"), O::Real{16.04}, 2),
         "绕桩完成！ 用时16.0秒 · 碰撞2次。当天只补发更高档奖励。 +40元"},
        {O::success(Msg::activity_ended, static_cast<int64_t>(Msg::shift_over), 0,
                    std::string("cargo"), 0, 6),
         "本班时间到了，已送货物照常结算。 完成0/6箱。"},
        {O::success(Msg::activity_ended, static_cast<int64_t>(Msg::fish_landed), 6500,
                    std::string("fish"), std::string("金鲤")),
         "鱼上岸了！ 钓到金鲤，鱼铺已收购。 +65元"},
        {O::refusal(Msg::activity_stopped), "本次活动已结束。"},
        {O::refusal(Msg::fish_left_spot), "离开了钓位，这一竿结束。"},
        {O::refusal(Msg::fish_got_away), "鱼溜走了，下次看到浮漂下沉就提竿。"},
        {O::refusal(Msg::reel_too_slow), "收线太慢，鱼挣脱了。"},
        {O::refusal(Msg::fish_landed), "鱼上岸了！"},
        {O::refusal(Msg::fish_pulled_off), "拉得太急，鱼跑掉了。绿色区再收线。"},
        {O::refusal(Msg::shift_over), "本班时间到了，已送货物照常结算。"},
        {O::refusal(Msg::boxes_all_sorted), "六箱全部分拣完成！"},
        {O::refusal(Msg::race_timeout), "挑战超时。转弯提前松手，重来更容易。"},
        {O::refusal(Msg::course_done), "绕桩完成！"},
    };
    // Holds message ids, not outcomes, so the three activity_ended rows count once. An id passed
    // as an argument isn't counted: course_done, shift_over and fish_landed appear inside
    // activity_ended rows and still need rows of their own.
    std::set<Msg> seen;
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The id is
        // printed as a number, to be looked up in the enum.
        EXPECT_EQ(text(c.outcome), c.text) << static_cast<int>(c.outcome.msg);
        // Runs even when the words differ, so a wrong text isn't also reported as a missing row.
        // The check below counts from 0 up to Msg::count, so the ids must run without gaps and
        // count must stay last.
        seen.insert(c.outcome.msg);
    }
    // A message added without its words here is caught.
    for (int m = 0; m < static_cast<int>(Msg::count); ++m)
        EXPECT_TRUE(seen.count(static_cast<Msg>(m))) << "message " << m << " has no case";
}

// Arguments missing or of the wrong kind give blanks, never a crash.
TEST(Messages, MissingArgumentsFormatAsZeroAndBlank) {
    // repaid takes two sums and gets none, so both read as 0 fen.
    EXPECT_EQ(text(Outcome::success(Msg::repaid)), "已还款 ¥0.00 · 剩余 ¥0.00");
    // Three cases at once. The 5 stands where a name belongs and gives nothing, which is why the
    // expected text begins with a space; "x" stands where a number belongs and gives 0; the third
    // argument is absent and gives 0 as well.
    EXPECT_EQ(text(Outcome::success(Msg::ate, 5, "x")), " · 饱食 +0 / 体力 +0");
}

TEST(Messages, FiguresTakeTheFormsTheTextsWriteThemIn) {
    struct Case {
        std::string made;
        const char* text;
    };
    // Sums are in fen. yuan leaves out the decimals of a whole sum and otherwise writes both: 300
    // gives 3元 and 50 gives 0.50元. The sign stays in front, so -4000 gives -40元. figure likewise
    // writes 15.0 as 15 but keeps 4.5. clock_figure takes minutes after midnight: 540 is 9 × 60,
    // hence 09:00.
    const Case cases[] = {
        {yuan(300), "3元"},     {yuan(200000), "2000元"},     {yuan(50), "0.50元"},
        {yuan(-4000), "-40元"}, {spaced_yuan(4000), "40 元"}, {price_tag(80000), "¥800"},
        {figure(4.5), "4.5"},   {figure(15.0), "15"},         {clock_figure(540), "09:00"},
    };
    // made is a std::string, so this compares characters, not the address of the literal.
    for (const Case& c : cases) EXPECT_EQ(c.made, c.text);
}
