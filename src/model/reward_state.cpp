/*
 * Keeps the state of reward claims: the day's counts, the current settlement offer, the one
 * request under way and the receipts of those paid. A settlement goes through `make_offer`,
 * `begin` and then `commit` or `cancel`; a sponsor reward starts at `begin`. `begin` notes the
 * day, kind and amount under a new id, and `commit` holds them against the state once more before
 * it counts the claim and files the receipt. No money moves here: the result of `commit` tells the
 * caller whether the request was accepted. `dump` and `restore` share one table of fields, and
 * `restore` adds the checks that span several of them.
 */
#include "model/reward_state.h"

#include <algorithm>
#include <cmath>

#include "core/secure_random.h"

namespace {

bool known_kind(const std::string& kind) {
    return kind == "sponsor" || kind == "settlement";
}

bool known_next(const std::string& next) {
    return next == "continue" || next == "taxi_menu";
}

// Text that is not well-formed UTF-8 has no length and so does not fit, just as the saved record's
// `up_to` refuses it.
bool fits(const std::string& text, size_t max_chars) {
    auto n = record::utf8_length(text);
    return n && *n <= max_chars;
}

// ---- the saved record ----

using record::Verdict;
using record::Where;

// A count, day or amount of 2.5 is refused rather than read as 2.
constexpr auto strict = jsonr::Fraction::refuse;
// These lists must agree with `known_kind` and `known_next`: a word accepted there but absent here
// would be saved and then refused on reading.
constexpr std::array<std::string_view, 2> KINDS{"sponsor", "settlement"};
constexpr std::array<std::string_view, 2> NEXT_ACTIONS{"continue", "taxi_menu"};

// Bridges `Text::valid`, a plain function pointer taking a string_view, to `valid_id`, which takes
// a string.
bool request_id(std::string_view id) {
    return CityRewardState::valid_id(std::string(id));
}

constexpr auto ID = record::Text::that(request_id, "no request id");

// A saved offer holds every key.
constexpr auto OFFER = record::nested<SettlementOffer>(std::tuple{
    record::text("id", &SettlementOffer::id, ID),
    record::whole("amount", &SettlementOffer::amount, 1, CityRewardState::MAX_SETTLEMENT, strict),
    record::text("title", &SettlementOffer::title, record::Text::up_to(CityRewardState::MAX_TITLE)),
    record::text("detail", &SettlementOffer::detail,
                 record::Text::up_to(CityRewardState::MAX_DETAIL)),
    record::text("next_action", &SettlementOffer::next_action, record::Text::one_of(NEXT_ACTIONS)),
    record::flag("claimed", &SettlementOffer::claimed),
});

// A missing key keeps its start value, so an empty map is a fresh state.
constexpr auto FIELDS = std::tuple{
    record::flag("consent", &CityRewardState::consent).optional(),
    record::whole("day", &CityRewardState::day, 1, jsonr::MAX_DAY, strict).optional(),
    record::whole("claimed", &CityRewardState::claimed, 0, CityRewardState::DAILY_LIMIT, strict)
        .optional(),
    record::whole("settlement_claimed", &CityRewardState::settlement_claimed, 0,
                  CityRewardState::SETTLEMENT_LIMIT, strict)
        .optional(),
    record::text("pending", &CityRewardState::pending).optional(),
    record::whole("pending_day", &CityRewardState::pending_day, 0, jsonr::MAX_DAY, strict)
        .optional(),
    record::text("pending_kind", &CityRewardState::pending_kind, record::Text::one_of(KINDS))
        .optional(),
    record::whole("pending_amount", &CityRewardState::pending_amount, 1,
                  CityRewardState::MAX_SETTLEMENT, strict)
        .optional(),
    record::text("pending_offer", &CityRewardState::pending_offer).optional(),
    record::field("offer", &CityRewardState::offer, record::blank(OFFER)).optional(),
    record::field("receipts", &CityRewardState::receipts,
                  record::unique_list(ID, CityRewardState::MAX_RECEIPTS))
        .optional(),
};

// The request under way must be one that may still be paid.
Verdict pending_request(const CityRewardState& s) {
    // With no request under way, the other pending fields are not compared.
    if (s.pending.empty()) return {};
    const Where top;
    const Where at(top, "pending");
    if (!CityRewardState::valid_id(s.pending))
        return Verdict::refuse(at, jsonr::value_text(s.pending) + " is no request id");
    // `eligible` turns down an id that has a receipt, so such a request could never be committed,
    // yet it would keep `begin` and `make_offer` blocked until cancelled.
    if (s.has_receipt(s.pending)) return Verdict::refuse(at, "already paid: it is a receipt");
    // The table has to let 0 through, as that is the day `cancel` leaves; beside a pending id it
    // is wrong.
    if (s.pending_day < 1)
        return Verdict::refuse(Where(top, "pending_day"), "0 while a request is under way");
    // The same conditions `eligible` sets for a settlement, checked one at a time so that the
    // refusal can name the field.
    if (s.pending_kind == "settlement") {
        if (s.offer.empty())
            return Verdict::refuse(Where(top, "offer"), "none for the settlement request");
        if (s.offer.id != s.pending_offer)
            return Verdict::refuse(Where(top, "pending_offer"), "not the offer's id");
        // The outer `Where` is a temporary that lives to the end of the full expression, long
        // enough for `refuse` to spell out "offer.claimed".
        if (s.offer.claimed)
            return Verdict::refuse(Where(Where(top, "offer"), "claimed"),
                                   "true while its doubling is under way");
        if (s.offer.amount != s.pending_amount)
            return Verdict::refuse(Where(top, "pending_amount"),
                                   std::to_string(s.pending_amount) + " is not the offer's " +
                                       std::to_string(s.offer.amount));
    } else if (s.pending_amount != CityRewardState::CASH) {
        return Verdict::refuse(Where(top, "pending_amount"),
                               std::to_string(s.pending_amount) + " is not the sponsor reward " +
                                   std::to_string(CityRewardState::CASH));
    } else if (!s.pending_offer.empty()) {
        return Verdict::refuse(Where(top, "pending_offer"), "set for a sponsor request");
    }
    return {};
}

}  // namespace

// The day only moves forward. From day 5, a call with 5 or 4 keeps both counts, and a call with 6
// sets them to 0.
void CityRewardState::sync_day(int64_t value) {
    if (value <= day) return;
    day = value;
    claimed = 0;
    settlement_claimed = 0;
}

// Reckons as if the day had been synced, without changing it: for a day after `day` the whole
// limit is left. A kind other than "settlement" is counted as a sponsor one.
int64_t CityRewardState::_left(int64_t value, const std::string& kind) const {
    bool new_day = value > day;
    if (kind == "settlement")
        return std::max<int64_t>(0, SETTLEMENT_LIMIT - (new_day ? 0 : settlement_claimed));
    return std::max<int64_t>(0, DAILY_LIMIT - (new_day ? 0 : claimed));
}

// Unlike `_left`, this moves the state on to the given day.
int64_t CityRewardState::remaining(int64_t value, const std::string& kind) {
    sync_day(value);
    return _left(value, kind);
}

bool CityRewardState::make_offer(int64_t amount, const std::string& title,
                                 const std::string& detail, const std::string& next_action) {
    // A request under way may be doubling the current offer.
    if (!pending.empty()) return false;
    // The same range as the table's row for the offer's amount, from 1 to MAX_SETTLEMENT.
    if (amount <= 0 || amount > MAX_SETTLEMENT || !known_next(next_action)) return false;
    // An offer the save could not take back would make the whole save unusable.
    if (!fits(title, MAX_TITLE) || !fits(detail, MAX_DETAIL)) return false;
    // The offer is replaced only once an id is in hand, so a failure here leaves the former one
    // standing. A new offer starts unclaimed.
    std::string id = make_request_id();
    if (id.empty()) return false;
    offer = SettlementOffer{id, amount, title, detail, next_action, false};
    return true;
}

std::string CityRewardState::begin(int64_t value, const std::string& kind) {
    // Checked without syncing the day, so that a refusal changes nothing.
    if (!known_kind(kind) || !consent || !pending.empty() || _left(value, kind) == 0) return {};
    bool settlement = kind == "settlement";
    if (settlement && (offer.empty() || offer.claimed)) return {};
    // Asked for before the first change, so that an empty id leaves the state as it was.
    std::string id = make_request_id();
    if (id.empty()) return {};
    sync_day(value);
    pending = id;
    pending_day = value;
    pending_kind = kind;
    // The amount and the offer's id are copied so that `eligible` can tell whether the offer is
    // still the one this request began with.
    pending_amount = settlement ? offer.amount : CASH;
    pending_offer = settlement ? offer.id : std::string();
    return id;
}

bool CityRewardState::eligible(const std::string& id) const {
    // The empty id needs its own test: with no request under way `pending` is empty too and would
    // match it.
    if (id.empty() || id != pending || has_receipt(id)) return false;
    if (pending_kind == "settlement")
        return !offer.empty() && offer.id == pending_offer && !offer.claimed &&
               offer.amount == pending_amount;
    return true;
}

bool CityRewardState::commit(const std::string& id, int64_t current_day) {
    if (!eligible(id)) return false;
    // Must come before the days are compared. A request begun on day 5 and committed on day 6
    // first resets the counts, then finds 5 unequal to 6 and leaves them at 0.
    sync_day(current_day);
    // A request begun on an earlier day does not use up a claim of the new one.
    bool settlement = pending_kind == "settlement";
    if (pending_day == day) ++(settlement ? settlement_claimed : claimed);
    if (settlement) offer.claimed = true;
    receipts.push_back(id);
    // New receipts go to the back, so the oldest are erased from the front until MAX_RECEIPTS
    // remain, the most the saved list may hold.
    if (receipts.size() > MAX_RECEIPTS)
        receipts.erase(receipts.begin(), receipts.end() - MAX_RECEIPTS);
    // Returns the pending fields to rest; the count, the claimed offer and the receipt stay.
    cancel(id);
    return true;
}

void CityRewardState::cancel(const std::string& id) {
    // A late cancel of an earlier request must not drop the one now under way.
    if (id != pending) return;
    pending.clear();
    pending_day = 0;
    // Kind and amount go back to sponsor values rather than to "" and 0, which the table would
    // refuse when the save is read.
    pending_kind = "sponsor";
    pending_amount = CASH;
    pending_offer.clear();
}

json CityRewardState::dump() const {
    return record::write(FIELDS, *this);
}

Verdict CityRewardState::restore(const json& data) {
    // Read into a fresh object and moved over only after both checks, so a refusal leaves the
    // current state untouched.
    CityRewardState next;
    if (Verdict verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    // Runs after the whole table, since it compares fields and needs the start values of missing
    // keys in place.
    if (Verdict verdict = pending_request(next); !verdict) return verdict;
    *this = std::move(next);
    return {};
}

// Accepts a real without a fraction: 3.0 is whole, 3.5 is not.
bool CityRewardState::whole(const json& value) {
    if (!numeric(value)) return false;
    if (!value.is_number_float()) return true;
    double v = value.get<double>();
    return v == std::trunc(v);
}

bool CityRewardState::valid_id(const std::string& id) {
    return is_request_id(id);
}

bool CityRewardState::has_receipt(const std::string& id) const {
    return std::find(receipts.begin(), receipts.end(), id) != receipts.end();
}
