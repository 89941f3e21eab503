/*
 * Exercises the whole life of a reward request in CityRewardState and its saved form. make_offer
 * sets a settlement that may be doubled, begin opens a request for a sponsor reward or a doubling
 * and returns its id, and commit pays it, leaving a receipt, or cancel drops it. One request at
 * most is under way at a time, and claims are counted per kind and per day. Refusals are checked
 * by comparing dump() before and after, so a call that fails must not touch any saved field. The
 * restore tests hold a loaded record to the same rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/secure_random.h"
#include "model/reward_state.h"

namespace {

using S = CityRewardState;

// Here n counts pieces, not bytes: 80 times a Chinese character is 240 bytes but 80 characters,
// which is how the title and detail limits are measured.
std::string repeat(const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Without consent begin returns an empty id, so the tests that need a request start from here.
S agreed() {
    S s;
    s.consent = true;
    return s;
}

// Begins and pays one request of `kind` on `day`; a doubling gets a fresh offer first.
std::string pay(S& s, int64_t day, const std::string& kind) {
    // An offer can be doubled only once, so a second settlement payment needs a new one.
    // make_offer refuses while a request runs, hence nothing may be under way when this is called.
    if (kind == "settlement") {
        EXPECT_TRUE(s.make_offer(1500, "外卖结算", "送达 · 准时"));
    }
    std::string id = s.begin(day, kind);
    EXPECT_TRUE(is_request_id(id)) << kind << " on day " << day;
    EXPECT_TRUE(s.commit(id, day));
    return id;
}

// Reached by play: day 3 with one claim of each kind, two receipts and a doubling under way.
S used() {
    // Moving to day 3 resets the daily counts but not the receipts: all three payments leave
    // theirs, while claimed and settlement_claimed stand at 1 each. The last request stays
    // pending, with the offer's id and 2380 copied into the pending fields.
    S s = agreed();
    pay(s, 2, "sponsor");
    pay(s, 3, "sponsor");
    pay(s, 3, "settlement");
    EXPECT_TRUE(s.make_offer(2380, "载客结算", "车费 ¥23.80\n准时送达", "taxi_menu"));
    EXPECT_FALSE(s.begin(3, "settlement").empty());
    return s;
}

TEST(RewardState, DailyLimitsHoldPerDayAndResetOnALaterDay) {
    struct Case {
        const char* kind;
        const char* other;
        int64_t limit;
    };
    for (const Case& c : {Case{"sponsor", "settlement", S::DAILY_LIMIT},
                          Case{"settlement", "sponsor", S::SETTLEMENT_LIMIT}}) {
        S s = agreed();
        for (int64_t i = 0; i < c.limit; ++i) {
            EXPECT_EQ(s.remaining(1, c.kind), c.limit - i) << c.kind;
            pay(s, 1, c.kind);
        }
        EXPECT_EQ(s.remaining(1, c.kind), 0) << c.kind;
        // The offers paid in the loop are all claimed, so without a new one begin would refuse for
        // that reason and the limit would go untested.
        if (std::string(c.kind) == "settlement") s.make_offer(900, "洗碗结算", "");
        json before = s.dump();
        EXPECT_EQ(s.begin(1, c.kind), "") << c.kind << ": one past the limit";
        EXPECT_EQ(s.dump(), before);
        // The kinds are counted apart: using up one leaves the other its full 3 or 6.
        EXPECT_EQ(s.remaining(1, c.other), std::string(c.other) == "sponsor" ? 3 : 6);

        // Asking about a later day is not a plain read: it moves the state to day 2 and clears the
        // counts, as the next line shows.
        EXPECT_EQ(s.remaining(2, c.kind), c.limit) << c.kind << ": a new day";
        EXPECT_EQ(s.day, 2);
        pay(s, 2, c.kind);
        s.sync_day(1);  // an earlier day changes nothing
        EXPECT_EQ(s.day, 2);
        // Asked about day 1, the state stays on day 2 and answers from that day's count, where one
        // claim is used.
        EXPECT_EQ(s.remaining(1, c.kind), c.limit - 1) << c.kind;
    }
}

TEST(RewardState, RequestBegunYesterdayIsPaidWithoutUsingTodaysClaim) {
    for (const char* kind : {"sponsor", "settlement"}) {
        S s = agreed();
        // The offer is made for both kinds. The sponsor run then shows that its payment leaves the
        // offer unclaimed.
        ASSERT_TRUE(s.make_offer(4200, "街坊委托结算", "跑腿"));
        std::string id = s.begin(4, kind);
        ASSERT_FALSE(id.empty());
        // The commit moves the state to day 5, but the request belongs to day 4. It is paid and
        // gets its receipt, while both of today's counts stay at 0.
        EXPECT_TRUE(s.commit(id, 5)) << kind;
        EXPECT_EQ(s.day, 5);
        EXPECT_EQ(s.claimed, 0) << kind;
        EXPECT_EQ(s.settlement_claimed, 0) << kind;
        EXPECT_EQ(s.remaining(5, kind), std::string(kind) == "sponsor" ? 3 : 6);
        EXPECT_TRUE(s.has_receipt(id));
        EXPECT_EQ(s.offer.claimed, std::string(kind) == "settlement");
    }
}

TEST(RewardState, ReceiptsKeepOnlyTheNewestHundred) {
    S s = agreed();
    std::vector<std::string> ids;
    // i / 3 puts three payments on each day, the sponsor limit, so 101 of them run from day 1 to
    // day 34.
    for (int i = 0; i < 101; ++i) ids.push_back(pay(s, 1 + i / 3, "sponsor"));
    ASSERT_EQ(s.receipts.size(), 100u);
    // Receipts are in order of payment, oldest first, and the 101st pushes out the first.
    EXPECT_EQ(s.receipts, std::vector<std::string>(ids.begin() + 1, ids.end()));
    S back;
    EXPECT_TRUE(back.restore(s.dump())) << "a full list still restores";
}

TEST(RewardState, OfferIsReplacedOnlyWhileNoRequestRuns) {
    S s = agreed();
    ASSERT_TRUE(s.make_offer(1500, "外卖结算", "一单"));
    // A copy is taken because s.offer changes below: its claimed flag is set on payment and a
    // later offer replaces it.
    SettlementOffer first = s.offer;
    EXPECT_TRUE(S::valid_id(first.id));
    EXPECT_EQ(first.amount, 1500);
    EXPECT_EQ(first.next_action, "continue");
    EXPECT_FALSE(first.claimed);

    std::string id = s.begin(1, "settlement");
    // begin copies the offer's id and amount, and eligible later holds the offer to that copy.
    EXPECT_EQ(s.pending_offer, first.id);
    EXPECT_EQ(s.pending_amount, 1500);
    EXPECT_FALSE(s.make_offer(999, "载客结算", "", "taxi_menu"));
    EXPECT_EQ(s.offer, first) << "the offer under doubling stays";
    ASSERT_TRUE(s.commit(id, 1));
    EXPECT_TRUE(s.offer.claimed);
    // Nothing is under way here and the daily limit is far off, so only the claimed flag can
    // refuse.
    EXPECT_EQ(s.begin(1, "settlement"), "") << "each offer doubles once";

    // A sponsor request under way blocks a new offer as well.
    std::string sponsor = s.begin(1, "sponsor");
    EXPECT_FALSE(s.make_offer(999, "载客结算", ""));
    // Without this the sponsor request would still be running and the next offer would be refused
    // too.
    s.cancel(sponsor);

    ASSERT_TRUE(s.make_offer(999, "载客结算", "", "taxi_menu"));
    EXPECT_NE(s.offer.id, first.id);
    EXPECT_FALSE(s.offer.claimed) << "the claimed offer is gone";
    EXPECT_EQ(s.offer.next_action, "taxi_menu");
    EXPECT_FALSE(s.begin(1, "settlement").empty());
    EXPECT_EQ(s.pending_amount, 999);
}

TEST(RewardState, MakeOfferChecksAmountTextAndNextStep) {
    struct Case {
        int64_t amount;
        std::string title, detail, next;
        bool made;
    };
    // Allowed are amounts from 1 to MAX_SETTLEMENT, titles up to 80 characters, details up to
    // 2000, and "continue" or "taxi_menu" as the next step. The second row sits on three of these
    // limits at once, and the refused rows each break one rule.
    const Case cases[] = {
        {1, "外卖结算", "", "continue", true},
        {S::MAX_SETTLEMENT, repeat("字", 80), repeat("单", 2000), "taxi_menu", true},
        {0, "外卖结算", "", "continue", false},
        {-500, "外卖结算", "", "continue", false},
        {S::MAX_SETTLEMENT + 1, "外卖结算", "", "continue", false},
        {1500, "外卖结算", "", "taxi", false},
        {1500, "外卖结算", "", "", false},
        {1500, repeat("字", 81), "", "continue", false},
        {1500, "外卖结算", repeat("单", 2001), "continue", false},
        {1500, "\xE5\xA4", "", "continue", false},  // cut-off character
    };
    for (const Case& c : cases) {
        S s = agreed();
        // An older offer is in place, so a refused one that overwrote even part of it would show
        // in the dump.
        ASSERT_TRUE(s.make_offer(700, "洗碗结算", "旧单"));
        json before = s.dump();
        EXPECT_EQ(s.make_offer(c.amount, c.title, c.detail, c.next), c.made) << c.amount;
        if (c.made) {
            EXPECT_EQ(s.offer.amount, c.amount);
            S back;
            // make_offer and restore must agree on the limits. If restore were the stricter, a
            // state reached by play could be saved but not loaded.
            EXPECT_TRUE(back.restore(s.dump())) << "whatever is offered can be saved";
        } else {
            EXPECT_EQ(s.dump(), before) << c.amount << " " << c.next;
        }
    }
}

TEST(RewardState, BeginRefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(S&)> prepare;
        const char* kind;
    };
    const Case cases[] = {
        {"unknown kind", [](S&) {}, "bonus"},
        {"no consent", [](S& s) { s.consent = false; }, "sponsor"},
        {"request under way", [](S& s) { s.begin(1, "sponsor"); }, "sponsor"},
        {"doubling while a sponsor request runs", [](S& s) { s.begin(1, "sponsor"); },
         "settlement"},
        {"sponsor limit",
         [](S& s) {
             for (int i = 0; i < 3; ++i) pay(s, 1, "sponsor");
         },
         "sponsor"},
        {"no offer", [](S& s) { s.offer = SettlementOffer(); }, "settlement"},
        {"offer already doubled", [](S& s) { pay(s, 1, "settlement"); }, "settlement"},
    };
    for (const Case& c : cases) {
        S s = agreed();
        // An unclaimed offer is there from the start, so a doubling is refused for the reason the
        // case names and not for want of an offer.
        ASSERT_TRUE(s.make_offer(1500, "外卖结算", ""));
        c.prepare(s);
        // Taken after prepare, whose own begin and pay calls do change the state.
        json before = s.dump();
        EXPECT_EQ(s.begin(1, c.kind), "") << c.name;
        EXPECT_EQ(s.dump(), before) << c.name;
    }
}

TEST(RewardState, OnlyTheRequestUnderWayIsEligibleAndPaysOnce) {
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(S&)> tamper;
    };
    // Each change is made after begin, while the request is pending. Eligibility therefore has to
    // be worked out anew from the offer and the receipts at payment time, not remembered from when
    // the request began.
    const Case cases[] = {
        {"offer replaced", "settlement", [](S& s) { s.offer.id = make_request_id(); }},
        {"offer gone", "settlement", [](S& s) { s.offer = SettlementOffer(); }},
        {"offer claimed", "settlement", [](S& s) { s.offer.claimed = true; }},
        {"amount changed", "settlement", [](S& s) { s.offer.amount += 1; }},
        {"already a receipt", "sponsor", [](S& s) { s.receipts.push_back(s.pending); }},
    };
    for (const Case& c : cases) {
        S s = agreed();
        ASSERT_TRUE(s.make_offer(1500, "外卖结算", ""));
        std::string id = s.begin(1, c.kind);
        ASSERT_TRUE(s.eligible(id)) << c.name;
        c.tamper(s);
        json before = s.dump();
        EXPECT_FALSE(s.eligible(id)) << c.name;
        // The day is part of the dump, so a refused commit must not even move the state from day 1
        // to day 2.
        EXPECT_FALSE(s.commit(id, 2)) << c.name;
        EXPECT_EQ(s.dump(), before) << c.name;
    }

    S s = agreed();
    std::string id = s.begin(1, "sponsor");
    EXPECT_FALSE(s.eligible(""));
    EXPECT_FALSE(s.eligible(make_request_id()));
    EXPECT_FALSE(s.commit(make_request_id(), 1));
    ASSERT_TRUE(s.commit(id, 1));
    EXPECT_EQ(s.claimed, 1);
    EXPECT_EQ(s.pending, "");
    // The payment emptied pending and put the id among the receipts, so a repeated commit finds
    // nothing to pay and claimed stays at 1.
    EXPECT_FALSE(s.eligible(id));
    EXPECT_FALSE(s.commit(id, 1)) << "a receipt is never paid again";
    EXPECT_EQ(s.claimed, 1);
}

TEST(RewardState, CancelDropsOnlyTheRequestUnderWay) {
    S s = agreed();
    ASSERT_TRUE(s.make_offer(2600, "搬货结算", ""));
    std::string id = s.begin(1, "settlement");
    json running = s.dump();
    // A late cancel for some other request, or one with no id, must not drop the one that is
    // running.
    s.cancel(make_request_id());
    s.cancel("");
    EXPECT_EQ(s.dump(), running);

    s.cancel(id);
    EXPECT_EQ(s.pending, "");
    // These are the idle values, the same that restore fills in when a record has no pending keys.
    EXPECT_EQ(s.pending_day, 0);
    EXPECT_EQ(s.pending_kind, "sponsor");
    EXPECT_EQ(s.pending_amount, S::CASH);
    EXPECT_EQ(s.pending_offer, "");
    // A claim is counted at commit, not at begin, so there is nothing to give back here.
    EXPECT_EQ(s.settlement_claimed, 0) << "a dropped request uses no claim";
    EXPECT_TRUE(s.receipts.empty());
    EXPECT_FALSE(s.offer.claimed);
    EXPECT_FALSE(s.commit(id, 1));
    EXPECT_FALSE(s.begin(1, "settlement").empty()) << "the offer can still be doubled";
}

TEST(RewardState, WholeAndValidId) {
    // A real without a fraction passes as whole, since a save file may give integers back as
    // reals. Booleans, text, infinity and NaN do not.
    for (const json& v : {json(0), json(7), json(3.0), json(-2.0), json(1e18)})
        EXPECT_TRUE(S::whole(v)) << v.dump();
    for (const json& v :
         {json(1.5), json(-0.25), json("3"), json(true), json(nullptr), json::array(),
          json(std::numeric_limits<double>::infinity()), json(std::nan(""))})
        EXPECT_FALSE(S::whole(v)) << v.dump();
    EXPECT_TRUE(S::valid_id(make_request_id()));
    // The length of 32 is right; the upper-case digits are what make it invalid.
    EXPECT_FALSE(S::valid_id("0123456789ABCDEF0123456789abcdef"));
}

// Well formed, so the case using it fails because the id differs from the offer's and not because
// of its shape.
const std::string kOther = "0123456789abcdef0123456789abcdef";

TEST(RewardState, RestoreRefusesABadRecordWholeAndChangesNothing) {
    const json good = used().dump();
    // The doubling cases below spoil a pending settlement, so they would test nothing if used()
    // ended in another state.
    ASSERT_EQ(good["pending_kind"], "settlement");
    const std::string receipt = good["receipts"][0];
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
    };
    // The key and value are captured by copy, because the returned function runs long after this
    // call has ended.
    auto set = [](const char* key, json v) { return [key, v](json& d) { d[key] = v; }; };
    auto set_offer = [](const char* key, json v) {
        return [key, v](json& d) { d["offer"][key] = v; };
    };
    // Makes the pending request a consistent sponsor one, so that the single change made after it
    // is the only thing wrong with the record.
    auto as_sponsor = [](json& d) {
        d["pending_kind"] = "sponsor";
        d["pending_amount"] = S::CASH;
        d["pending_offer"] = "";
    };
    const Case cases[] = {
        {"not a map", [](json& d) { d = json::array({1}); }},
        {"null", [](json& d) { d = nullptr; }},
        {"consent as text", set("consent", "true")},
        {"consent as number", set("consent", 1)},
        {"receipts as map", set("receipts", json::object())},
        {"offer as list", set("offer", json::array())},
        {"offer as null", set("offer", nullptr)},
        {"day 0", set("day", 0)},
        {"day negative", set("day", -1)},
        {"day fraction", set("day", 2.5)},
        {"day as text", set("day", "3")},
        {"day infinite", set("day", std::numeric_limits<double>::infinity())},
        {"day too large", set("day", 1e300)},
        {"claimed 4", set("claimed", 4)},
        {"claimed fraction", set("claimed", 0.5)},
        {"settlement_claimed 7", set("settlement_claimed", 7)},
        {"pending_day negative", set("pending_day", -1)},
        {"pending_amount fraction", set("pending_amount", 2380.5)},
        {"101 receipts",
         [](json& d) {
             d["receipts"] = json::array();
             for (int i = 0; i < 101; ++i) d["receipts"].push_back(make_request_id());
         }},
        {"receipt not text", [](json& d) { d["receipts"].push_back(5); }},
        {"receipt upper case", [](json& d) { d["receipts"].push_back(std::string(32, 'A')); }},
        {"receipt repeated", [&](json& d) { d["receipts"].push_back(receipt); }},
        {"pending not text", set("pending", 5)},
        {"pending_kind not text", set("pending_kind", 1)},
        {"pending_offer not text", set("pending_offer", json::array())},
        {"offer without id", [](json& d) { d["offer"].erase("id"); }},
        {"offer without detail", [](json& d) { d["offer"].erase("detail"); }},
        {"offer of a stranger key", set("offer", json{{"note", 1}})},
        {"offer id not an id", set_offer("id", "abc")},
        {"offer amount 0", set_offer("amount", 0)},
        {"offer amount over the cap", set_offer("amount", S::MAX_SETTLEMENT + 1)},
        {"offer amount fraction", set_offer("amount", 2380.5)},
        {"offer amount as text", set_offer("amount", "2380")},
        {"offer claimed as text", set_offer("claimed", "no")},
        {"offer title 81 characters", set_offer("title", repeat("载", 81))},
        {"offer title not text", set_offer("title", 5)},
        {"offer detail 2001 characters", set_offer("detail", repeat("x", 2001))},
        {"offer next step unknown", set_offer("next_action", "menu")},
        {"pending_kind unknown", set("pending_kind", "bonus")},
        {"pending_amount 0 with nothing under way",
         [](json& d) {
             // The amount has to be valid even when no request is pending: idle means S::CASH, not
             // 0.
             d["pending"] = "";
             d["pending_amount"] = 0;
         }},
        {"pending_amount over the cap", set("pending_amount", S::MAX_SETTLEMENT + 1)},
        {"pending not an id", set("pending", "abc")},
        {"pending already paid", [&](json& d) { d["pending"] = receipt; }},
        {"pending_day 0 while under way", set("pending_day", 0)},
        {"doubling of another offer", set("pending_offer", kOther)},
        {"doubling of a claimed offer", set_offer("claimed", true)},
        {"doubling of another amount", set("pending_amount", 2000)},
        {"doubling without an offer", set("offer", json::object())},
        {"sponsor request of 40000",
         [&](json& d) {
             as_sponsor(d);
             d["pending_amount"] = 40000;
         }},
        {"sponsor request naming an offer",
         [&](json& d) {
             as_sponsor(d);
             d["pending_offer"] = d["offer"]["id"];
         }},
    };
    for (const Case& c : cases) {
        json bad = good;
        c.spoil(bad);
        S s = agreed();
        // The target differs from the record in day, receipts and offer, so a field taken over
        // before the refusal would show in the dump.
        pay(s, 9, "sponsor");
        ASSERT_TRUE(s.make_offer(700, "洗碗结算", "旧单"));
        json before = s.dump();
        EXPECT_FALSE(s.restore(bad)) << c.name;
        EXPECT_EQ(s.dump(), before) << c.name;
    }
}

TEST(RewardState, RestoreTakesMissingKeysRealsAndFullTexts) {
    S s = used();
    // Missing keys take their defaults instead of keeping what was there, so the pending request
    // and the receipts of used() are gone.
    EXPECT_TRUE(s.restore(json::object()));
    EXPECT_EQ(s, S()) << "an empty map is a fresh state";

    json record = used().dump();
    // With the five pending keys left out, the record loads as one with nothing under way,
    // although its offer is still unclaimed.
    record.erase("pending");
    record.erase("pending_kind");
    record.erase("pending_amount");
    record.erase("pending_offer");
    record.erase("pending_day");
    // 3.0 and 2380.0 are taken as whole numbers and stored as integers, and the dump at the end
    // writes the amount as an integer again.
    record["day"] = 3.0;
    record["offer"]["amount"] = 2380.0;
    record["offer"]["title"] = repeat("载", 80);
    record["offer"]["detail"] = repeat("单", 2000);
    ASSERT_TRUE(s.restore(record));
    EXPECT_EQ(s.day, 3);
    EXPECT_EQ(s.offer.amount, 2380);
    EXPECT_EQ(s.pending, "");
    EXPECT_EQ(s.pending_amount, S::CASH);
    EXPECT_TRUE(s.dump()["offer"]["amount"].is_number_integer());
}

// Every number turned into a real, as the save file may give it back.
void all_reals(json& v) {
    // Booleans are not numbers to the JSON library, so consent and claimed keep their type, which
    // restore insists on.
    if (v.is_number()) v = v.get<double>();
    if (v.is_structured())
        for (json& child : v) all_reals(child);
}

TEST(RewardState, SavedAsTextAndReadBackIsTheSameState) {
    const S original = used();
    // The first dump builds the JSON value and the second turns it into text, so the newline in
    // the offer's detail goes through escaping and back.
    const std::string text = original.dump().dump();
    for (bool reals : {false, true}) {
        json parsed = json::parse(text);
        if (reals) all_reals(parsed);
        S back;
        ASSERT_TRUE(back.restore(parsed)) << reals;
        EXPECT_EQ(back, original) << reals;
        EXPECT_EQ(back.dump(), original.dump()) << reals;
        // The doubling interrupted by the restart is still paid, once.
        EXPECT_TRUE(back.commit(original.pending, 3));
        EXPECT_TRUE(back.offer.claimed);
        // One doubling was paid on day 3 inside used() and the resumed one is the second, both
        // counted on the same day.
        EXPECT_EQ(back.settlement_claimed, 2);
    }
}

}  // namespace
