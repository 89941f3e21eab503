#include "model/reward_state.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "core/secure_random.h"

namespace {

bool known_kind(const std::string& kind) {
    return kind == "sponsor" || kind == "settlement";
}

bool known_next(const std::string& next) {
    return next == "continue" || next == "taxi_menu";
}

// Characters of UTF-8 text, or nothing when the bytes are not well-formed UTF-8 (which the
// save writer could not store).
std::optional<size_t> utf8_length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        auto b = static_cast<unsigned char>(text[i]);
        size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + extra >= text.size()) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        i += extra + 1;
    }
    return count;
}

bool fits(const std::string& text, size_t max_chars) {
    auto n = utf8_length(text);
    return n && *n <= max_chars;
}

// A whole number from 0 to hi; whole-valued reals are taken as integers.
std::optional<int64_t> count_of(const json& v, int64_t hi) {
    return jsonr::whole(v, 0, hi, jsonr::Fraction::refuse);
}

// Each reader leaves `out` alone when the key is absent and fails on a value of the wrong
// kind.
bool read_count(const json& data, const char* key, int64_t hi, int64_t& out) {
    const json* v = jsonr::get(data, key);
    if (!v) return true;
    auto n = count_of(*v, hi);
    if (!n) return false;
    out = *n;
    return true;
}

bool read_bool(const json& data, const char* key, bool& out) {
    const json* v = jsonr::get(data, key);
    if (!v) return true;
    if (!v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}

bool read_string(const json& data, const char* key, std::string& out) {
    const json* v = jsonr::get(data, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

// A saved offer; every key must be there.
std::optional<SettlementOffer> offer_of(const json& o) {
    SettlementOffer offer;
    const json* id = jsonr::get(o, "id");
    const json* amount = jsonr::get(o, "amount");
    const json* claimed = jsonr::get(o, "claimed");
    const json* title = jsonr::get(o, "title");
    const json* detail = jsonr::get(o, "detail");
    const json* next = jsonr::get(o, "next_action");
    if (!id || !amount || !claimed || !title || !detail || !next) return std::nullopt;
    if (!id->is_string() || !CityRewardState::valid_id(id->get<std::string>())) return std::nullopt;
    auto fen = count_of(*amount, CityRewardState::MAX_SETTLEMENT);
    if (!fen || *fen <= 0) return std::nullopt;
    if (!claimed->is_boolean()) return std::nullopt;
    if (!title->is_string() || !detail->is_string() || !next->is_string()) return std::nullopt;
    offer.id = id->get<std::string>();
    offer.amount = *fen;
    offer.claimed = claimed->get<bool>();
    offer.title = title->get<std::string>();
    offer.detail = detail->get<std::string>();
    offer.next_action = next->get<std::string>();
    if (!fits(offer.title, CityRewardState::MAX_TITLE)) return std::nullopt;
    if (!fits(offer.detail, CityRewardState::MAX_DETAIL)) return std::nullopt;
    if (!known_next(offer.next_action)) return std::nullopt;
    return offer;
}

}  // namespace

void CityRewardState::sync_day(int64_t value) {
    if (value <= day) return;
    day = value;
    claimed = 0;
    settlement_claimed = 0;
}

int64_t CityRewardState::_left(int64_t value, const std::string& kind) const {
    bool new_day = value > day;
    if (kind == "settlement")
        return std::max<int64_t>(0, SETTLEMENT_LIMIT - (new_day ? 0 : settlement_claimed));
    return std::max<int64_t>(0, DAILY_LIMIT - (new_day ? 0 : claimed));
}

int64_t CityRewardState::remaining(int64_t value, const std::string& kind) {
    sync_day(value);
    return _left(value, kind);
}

bool CityRewardState::make_offer(int64_t amount, const std::string& title,
                                 const std::string& detail, const std::string& next_action) {
    // A request under way may be doubling the current offer.
    if (!pending.empty()) return false;
    if (amount <= 0 || amount > MAX_SETTLEMENT || !known_next(next_action)) return false;
    // An offer the save could not take back would make the whole save unusable.
    if (!fits(title, MAX_TITLE) || !fits(detail, MAX_DETAIL)) return false;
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
    std::string id = make_request_id();
    if (id.empty()) return {};
    sync_day(value);
    pending = id;
    pending_day = value;
    pending_kind = kind;
    pending_amount = settlement ? offer.amount : CASH;
    pending_offer = settlement ? offer.id : std::string();
    return id;
}

bool CityRewardState::eligible(const std::string& id) const {
    if (id.empty() || id != pending || has_receipt(id)) return false;
    if (pending_kind == "settlement")
        return !offer.empty() && offer.id == pending_offer && !offer.claimed &&
               offer.amount == pending_amount;
    return true;
}

bool CityRewardState::commit(const std::string& id, int64_t current_day) {
    if (!eligible(id)) return false;
    sync_day(current_day);
    // A request begun on an earlier day does not use up a claim of the new one.
    bool settlement = pending_kind == "settlement";
    if (pending_day == day) ++(settlement ? settlement_claimed : claimed);
    if (settlement) offer.claimed = true;
    receipts.push_back(id);
    if (receipts.size() > MAX_RECEIPTS)
        receipts.erase(receipts.begin(), receipts.end() - MAX_RECEIPTS);
    cancel(id);
    return true;
}

void CityRewardState::cancel(const std::string& id) {
    if (id != pending) return;
    pending.clear();
    pending_day = 0;
    pending_kind = "sponsor";
    pending_amount = CASH;
    pending_offer.clear();
}

json CityRewardState::dump() const {
    json o = json::object();
    if (!offer.empty()) {
        o["id"] = offer.id;
        o["amount"] = offer.amount;
        o["title"] = offer.title;
        o["detail"] = offer.detail;
        o["next_action"] = offer.next_action;
        o["claimed"] = offer.claimed;
    }
    return json{{"consent", consent},
                {"day", day},
                {"claimed", claimed},
                {"settlement_claimed", settlement_claimed},
                {"pending", pending},
                {"pending_day", pending_day},
                {"pending_kind", pending_kind},
                {"pending_amount", pending_amount},
                {"pending_offer", pending_offer},
                {"offer", o},
                {"receipts", receipts}};
}

bool CityRewardState::restore(const json& data) {
    if (!data.is_object()) return false;
    CityRewardState next;  // missing keys keep the start values

    if (!read_bool(data, "consent", next.consent)) return false;
    const json* receipts_v = jsonr::get(data, "receipts");
    if (receipts_v && !receipts_v->is_array()) return false;
    const json* offer_v = jsonr::get(data, "offer");
    if (offer_v && !offer_v->is_object()) return false;

    if (!read_count(data, "day", jsonr::MAX_DAY, next.day) ||
        !read_count(data, "claimed", DAILY_LIMIT, next.claimed) ||
        !read_count(data, "pending_day", jsonr::MAX_DAY, next.pending_day) ||
        !read_count(data, "settlement_claimed", SETTLEMENT_LIMIT, next.settlement_claimed) ||
        !read_count(data, "pending_amount", MAX_SETTLEMENT, next.pending_amount))
        return false;
    if (next.day < 1) return false;
    if (receipts_v && receipts_v->size() > MAX_RECEIPTS) return false;

    if (!read_string(data, "pending", next.pending) ||
        !read_string(data, "pending_kind", next.pending_kind) ||
        !read_string(data, "pending_offer", next.pending_offer))
        return false;

    if (receipts_v) {
        std::unordered_set<std::string> seen;
        for (const json& r : *receipts_v) {
            if (!r.is_string()) return false;
            std::string id = r.get<std::string>();
            if (!valid_id(id) || !seen.insert(id).second) return false;
            next.receipts.push_back(std::move(id));
        }
    }

    if (offer_v && !offer_v->empty()) {
        auto o = offer_of(*offer_v);
        if (!o) return false;
        next.offer = std::move(*o);
    }

    if (!known_kind(next.pending_kind)) return false;
    if (next.pending_amount <= 0 || next.pending_amount > MAX_SETTLEMENT) return false;

    if (!next.pending.empty()) {
        if (!valid_id(next.pending) || next.has_receipt(next.pending) || next.pending_day < 1)
            return false;
        if (next.pending_kind == "settlement") {
            if (next.offer.empty() || next.offer.id != next.pending_offer || next.offer.claimed ||
                next.offer.amount != next.pending_amount)
                return false;
        } else if (next.pending_amount != CASH || !next.pending_offer.empty()) {
            return false;
        }
    }

    *this = std::move(next);
    return true;
}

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
