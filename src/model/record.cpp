/*
 * Turns refusals into one-line reasons and reads the single values of a saved record: numbers,
 * flags and text. A reader passes the value through its checks in order, and the first that fails
 * returns a `Verdict` made from the value's place and a few words. Places are `Where` objects
 * linked by pointer, so an outer one must live until `Verdict::refuse` has spelled out the path;
 * from then on the Verdict owns plain strings.
 */
#include "model/record.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

// "12 is below 100" and its kin, for a number the file gave.
std::string compared(const json& v, const char* relation, const std::string& bound) {
    return jsonr::value_text(v) + " is " + relation + " " + bound;
}

// Meant for a value already turned down as a number: if its JSON type is still numeric, infinity
// or NaN is what is left to blame.
std::string not_a_number(const json& v) {
    return v.is_number() ? "not finite" : "not a number";
}

}  // namespace

std::string Where::text() const {
    std::vector<const Where*> chain;
    // The walk stops before the root, which has no outer place and adds nothing, so a refusal of
    // the whole record has the path "".
    for (const Where* w = this; w != nullptr && w->outer_ != nullptr; w = w->outer_)
        chain.push_back(w);
    std::string out;
    // The chain was gathered innermost first; reversed, it grows as "ledger", "ledger[3]",
    // "ledger[3].amount".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Where& w = **it;
        if (w.is_index_) {
            out += "[" + std::to_string(w.index_) + "]";
        } else {
            if (!out.empty()) out += '.';
            out += w.key_;
        }
    }
    return out;
}

// `what` must not be empty, since an empty one means accepted.
Verdict Verdict::refuse(const Where& at, std::string what) {
    Verdict v;
    v.path_ = at.text();
    v.what_ = std::move(what);
    return v;
}

std::string Verdict::reason() const {
    if (what_.empty()) return {};
    return path_.empty() ? what_ : path_ + ": " + what_;
}

// Under "ledger", the path "[3].amount" becomes "ledger[3].amount" and "amount" becomes
// "ledger.amount"; an empty path becomes the key alone.
Verdict Verdict::within(std::string_view key) const {
    if (what_.empty()) return *this;
    Verdict v = *this;
    std::string outer(key);
    if (v.path_.empty())
        v.path_ = outer;
    else
        v.path_ = outer + (v.path_.front() == '[' ? "" : ".") + v.path_;
    return v;
}

std::string entries(size_t n) {
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

// Counts one for each lead byte and gathers the code point to check it: E5 85 83 has two bytes to
// follow and gives U+5143, one character. Empty text counts 0.
std::optional<size_t> utf8_length(std::string_view text) {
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
            // A continuation byte with no lead, C0 or C1, which could begin only overlong forms,
            // or F5 and above, past U+10FFFF.
            return std::nullopt;
        }
        // `i + extra` is the sequence's last byte, so text cut off inside a character is refused
        // before the loop reads past the end.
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

Verdict Whole::check(const json& v, int64_t& out, const Where& at) const {
    switch (jsonr::read_whole(v, lo, hi, fraction, out)) {
        case jsonr::Problem::none:
            return {};
        case jsonr::Problem::not_number:
        case jsonr::Problem::not_finite:
            return Verdict::refuse(at, not_a_number(v));
        case jsonr::Problem::below:
            return Verdict::refuse(at, compared(v, "below", jsonr::number_text(lo)));
        case jsonr::Problem::above:
            return Verdict::refuse(at, compared(v, "above", jsonr::number_text(hi)));
        case jsonr::Problem::fraction:
            return Verdict::refuse(at, jsonr::value_text(v) + " is not whole");
    }
    // Reached only if `read_whole` gives a problem that no case names.
    return Verdict::refuse(at, "unreadable");
}

Verdict Real::read(const json& v, double& out, const Where& at) const {
    auto x = jsonr::number(v);
    if (!x) return Verdict::refuse(at, not_a_number(v));
    if (*x < lo) return Verdict::refuse(at, compared(v, "below", jsonr::number_text(lo)));
    // Comes before the plain upper bound so that the words fit: with an open top of 1440, both
    // 1440 and 1500 are "not below" it.
    if (below_hi && *x >= hi)
        return Verdict::refuse(at, compared(v, "not below", jsonr::number_text(hi)));
    if (*x > hi) return Verdict::refuse(at, compared(v, "above", jsonr::number_text(hi)));
    out = *x;
    return {};
}

// The bounds apply before the fraction is dropped: with a top of 100, 99.9 gives 99 but 100.5 is
// refused. They must lie within int64_t, or the cast is undefined.
Verdict WholePart::read(const json& v, int64_t& out, const Where& at) const {
    double x = 0.0;
    if (Verdict bad = Real{lo, hi}.read(v, x, at); !bad) return bad;
    out = static_cast<int64_t>(std::trunc(x));
    return {};
}

Verdict Flag::read(const json& v, bool& out, const Where& at) const {
    if (!v.is_boolean()) return Verdict::refuse(at, "not true or false");
    out = v.get<bool>();
    return {};
}

// The tests that are set must all pass; an unset one is skipped.
Verdict Text::read(const json& v, std::string& out, const Where& at) const {
    if (!v.is_string()) return Verdict::refuse(at, "not text");
    const std::string& s = v.get_ref<const std::string&>();
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
        std::string choices;
        for (std::string_view a : allowed) {
            if (!choices.empty()) choices += ", ";
            choices += json(std::string(a)).dump();
        }
        return Verdict::refuse(at, jsonr::value_text(v) + " is not one of " + choices);
    }
    if (valid && !valid(s)) return Verdict::refuse(at, jsonr::value_text(v) + " is " + valid_words);
    // The limit counts characters, not bytes, so three Chinese characters of three bytes each
    // count 3.
    if (max_chars > 0) {
        auto n = utf8_length(s);
        if (!n) return Verdict::refuse(at, "not UTF-8 text");
        if (*n > max_chars)
            return Verdict::refuse(at, "has " + std::to_string(*n) + " characters, at most " +
                                           std::to_string(max_chars));
    }
    out = s;
    return {};
}

}  // namespace record
