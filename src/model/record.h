#pragma once
// Saved records, each described once. A record's fields are a table, one row per key: the
// key, the member it holds, the kind of value with its bounds, and whether a record may lack
// it. The same table writes the record (`write`) and reads one back (`read`), checking every
// value and naming the first one that does not pass:
//
//     constexpr auto FIELDS = std::tuple{
//         record::whole("cash", &CityEconomy::cash, 0, jsonr::MAX_MONEY),
//         record::real("energy", &CityEconomy::energy, 0.0, 100.0),
//         record::flag("home_improved", &CityProgress::home_improved).optional(),
//     };
//
// Kinds nest: a list of records, a list of lists, a map of fixed keys. A reader fills the
// object it is given; restore code reads into a fresh object and keeps it only when the
// whole record has passed.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json_util.h"

namespace record {

using jsonr::Fraction;

// Where a value sits in a record, for a refusal to name it: "ledger[3].amount". A chain of
// the keys and list places on the way in, turned into text only when something is refused.
class Where {
  public:
    Where() = default;
    Where(const Where& outer, std::string_view key) : outer_(&outer), key_(key) {}
    Where(const Where& outer, size_t index) : outer_(&outer), index_(index), is_index_(true) {}
    std::string text() const;

  private:
    const Where* outer_ = nullptr;
    std::string_view key_;
    size_t index_ = 0;
    bool is_index_ = false;
};

// What reading a record gave: accepted, or why it was refused, as one line for the log:
// "energy: 100.5 is above 100", "ledger[3].amount: missing". True when accepted.
class Verdict {
  public:
    Verdict() = default;
    static Verdict refuse(const Where& at, std::string what);
    explicit operator bool() const { return what_.empty(); }
    // The path of the value and what is wrong with it, "" when accepted.
    std::string reason() const;
    // The same refusal as seen from the record that holds this one under `key`.
    Verdict within(std::string_view key) const;

  private:
    std::string path_;
    std::string what_;
};

// A value made from a saved record, or the refusal that stopped it.
template <class T>
class Outcome {
  public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(Verdict refusal) : refusal_(std::move(refusal)) {}
    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    std::string reason() const { return refusal_.reason(); }

  private:
    std::optional<T> value_;
    Verdict refusal_;
};

// "1 entry", "3 entries".
std::string entries(size_t n);
// Characters of UTF-8 text; nothing when the bytes are not well-formed UTF-8 (which the
// save's writer could not store).
std::optional<size_t> utf8_length(std::string_view text);

// ---- kinds of value ----------------------------------------------------------------------
// A kind reads one saved value into a member (`read`) and gives the value to save (`write`).

// A whole number from `lo` to `hi`; the file gives it back as a real, whose fraction is
// dropped or refused.
struct Whole {
    int64_t lo, hi;
    Fraction fraction = Fraction::drop;

    Verdict check(const json& v, int64_t& out, const Where& at) const;
    template <class Int>
    Verdict read(const json& v, Int& out, const Where& at) const {
        int64_t n = 0;
        Verdict verdict = check(v, n, at);
        if (verdict) out = static_cast<Int>(n);
        return verdict;
    }
    template <class Int>
    json write(const Int& v) const {
        return v;
    }
};

// A real from `lo` to `hi`; with `below_hi` the top itself is out (a minute of the day is
// below 1440).
struct Real {
    double lo, hi;
    bool below_hi = false;

    Verdict read(const json& v, double& out, const Where& at) const;
    json write(double v) const { return v; }
};

// A whole number of fen kept from a real: the real itself from `lo` to `hi`, its fraction
// dropped.
struct WholePart {
    double lo, hi;

    Verdict read(const json& v, int64_t& out, const Where& at) const;
    json write(int64_t v) const { return v; }
};

struct Flag {
    Verdict read(const json& v, bool& out, const Where& at) const;
    json write(bool v) const { return v; }
};

// Text: any, one of `allowed`, one that `valid` takes (named `valid_words` in a refusal),
// and at most `max_chars` characters when that is set.
struct Text {
    std::span<const std::string_view> allowed = {};
    bool (*valid)(std::string_view) = nullptr;
    const char* valid_words = "";
    size_t max_chars = 0;

    Verdict read(const json& v, std::string& out, const Where& at) const;
    json write(const std::string& v) const { return v; }

    static constexpr Text one_of(std::span<const std::string_view> choices) { return {choices}; }
    static constexpr Text that(bool (*test)(std::string_view), const char* words) {
        return {{}, test, words};
    }
    static constexpr Text up_to(size_t chars) { return {{}, nullptr, "", chars}; }
};

// An enum saved by name: `names[i]` names the value i.
template <class E>
struct Named {
    std::span<const std::string_view> names;

    Verdict read(const json& v, E& out, const Where& at) const {
        std::string name;
        if (Verdict bad = Text::one_of(names).read(v, name, at); !bad) return bad;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) out = static_cast<E>(i);
        return {};
    }
    json write(E v) const { return std::string(names[static_cast<size_t>(v)]); }
};

// A list of values of one kind, from `min` to `max` entries; into a std::array it must have
// the array's size. With `unique` no value may be listed twice.
template <class Kind>
struct List {
    Kind item;
    size_t min = 0;
    size_t max = SIZE_MAX;
    bool unique = false;

    template <class V>
    Verdict read(const json& v, std::vector<V>& out, const Where& at) const {
        if (Verdict bad = shape(v, min, max, at); !bad) return bad;
        std::vector<V> list;
        list.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            Where here(at, i);
            V value{};
            if (Verdict bad = item.read(v[i], value, here); !bad) return bad;
            if constexpr (std::equality_comparable<V>) {
                if (unique)
                    for (const V& seen : list)
                        if (seen == value) return Verdict::refuse(here, "listed twice");
            }
            list.push_back(std::move(value));
        }
        out = std::move(list);
        return {};
    }
    template <class V, size_t N>
    Verdict read(const json& v, std::array<V, N>& out, const Where& at) const {
        if (Verdict bad = shape(v, N, N, at); !bad) return bad;
        for (size_t i = 0; i < N; ++i)
            if (Verdict bad = item.read(v[i], out[i], Where(at, i)); !bad) return bad;
        return {};
    }
    template <class Container>
    json write(const Container& list) const {
        json out = json::array();
        for (const auto& value : list) out.push_back(item.write(value));
        return out;
    }

    // A list of `lo` to `hi` entries, or the refusal.
    static Verdict shape(const json& v, size_t lo, size_t hi, const Where& at);
};

// A list of the companies' values: six, or four in the records of before the last two
// companies, who then keep what they had.
template <class Kind>
struct Companies {
    Kind item;

    template <class V, size_t N>
    Verdict read(const json& v, std::array<V, N>& out, const Where& at) const {
        if (!v.is_array()) return Verdict::refuse(at, "not a list");
        if (v.size() != N && v.size() != 4)
            return Verdict::refuse(at, "has " + entries(v.size()) + ", not 4 or 6");
        for (size_t i = 0; i < v.size(); ++i)
            if (Verdict bad = item.read(v[i], out[i], Where(at, i)); !bad) return bad;
        return {};
    }
    template <class Container>
    json write(const Container& list) const {
        return List<Kind>{item}.write(list);
    }
};

// A map with exactly these keys, each holding a value of one kind.
template <class Kind>
struct Keys {
    std::span<const std::string_view> keys;
    Kind item;

    template <class V>
    Verdict read(const json& v, std::map<std::string, V>& out, const Where& at) const {
        if (!v.is_object()) return Verdict::refuse(at, "not a map");
        if (v.size() != keys.size())
            return Verdict::refuse(
                at, "has " + entries(v.size()) + ", not " + std::to_string(keys.size()));
        std::map<std::string, V> read;
        for (std::string_view key : keys) {
            Where here(at, key);
            auto it = v.find(std::string(key));
            if (it == v.end()) return Verdict::refuse(here, "missing");
            if (Verdict bad = item.read(*it, read[std::string(key)], here); !bad) return bad;
        }
        out = std::move(read);
        return {};
    }
    template <class V>
    json write(const std::map<std::string, V>& map) const {
        json out = json::object();
        for (const auto& [key, value] : map) out[key] = item.write(value);
        return out;
    }
};

// A value the record saves for its readers and never reads back.
struct AsIs {
    template <class V>
    Verdict read(const json&, V&, const Where& at) const {
        return Verdict::refuse(at, "not read back");
    }
    template <class V>
    json write(const V& v) const {
        return v;
    }
};

// ---- fields and tables -------------------------------------------------------------------

enum class Presence {
    required,  // a record without the key is refused
    optional,  // a record without it keeps the member's start value
    written,   // saved for the record's readers, never read back (the game rebuilds it)
};

template <class T, class M, class Kind>
struct Field {
    const char* key;
    M T::*member;
    Kind kind;
    Presence presence = Presence::required;

    constexpr Field optional() const { return with(Presence::optional); }
    constexpr Field written() const { return with(Presence::written); }

    Verdict read(const json& record, T& out, const Where& at) const {
        if (presence == Presence::written) return {};
        Where here(at, key);
        auto it = record.find(key);
        if (it == record.end())
            return presence == Presence::required ? Verdict::refuse(here, "missing") : Verdict{};
        return kind.read(*it, out.*member, here);
    }
    void write(json& record, const T& from) const { record[key] = kind.write(from.*member); }

  private:
    constexpr Field with(Presence p) const {
        Field f = *this;
        f.presence = p;
        return f;
    }
};

// Reads the fields of `table` in order into `out`; the first value that does not pass
// stops it. Keys the table does not name are left alone.
template <class T, class... Fields>
Verdict read(const std::tuple<Fields...>& table, const json& record, T& out, const Where& at = {}) {
    if (!record.is_object()) return Verdict::refuse(at, "not a map");
    Verdict verdict;
    // Stops at the first refusal.
    std::apply(
        [&](const auto&... f) {
            (void)(static_cast<bool>(verdict = f.read(record, out, at)) && ...);
        },
        table);
    return verdict;
}

// Adds the fields of `table` to `record`.
template <class T, class... Fields>
void write(const std::tuple<Fields...>& table, const T& from, json& record) {
    std::apply([&](const auto&... f) { (f.write(record, from), ...); }, table);
}

template <class T, class... Fields>
json write(const std::tuple<Fields...>& table, const T& from) {
    json record = json::object();
    write(table, from, record);
    return record;
}

// A record inside a record, read with its own table. `finish`, when given, runs once the
// table has passed: the checks that look at several fields, and what a record rebuilds
// from the game's tables rather than from the file.
template <class Item, class Table>
struct Record {
    Table table;
    Verdict (*finish)(Item&, const Where&) = nullptr;

    Verdict read(const json& v, Item& out, const Where& at) const {
        Item item{};
        if (Verdict bad = record::read(table, v, item, at); !bad) return bad;
        if (finish)
            if (Verdict bad = finish(item, at); !bad) return bad;
        out = std::move(item);
        return {};
    }
    json write(const Item& item) const { return record::write(table, item); }
};

// A record that may be absent, saved as an empty map: an order, a ride.
template <class Inner>
struct Maybe {
    Inner inner;

    template <class Item>
    Verdict read(const json& v, std::optional<Item>& out, const Where& at) const {
        if (v.is_object() && v.empty()) {
            out.reset();
            return {};
        }
        Item item{};
        if (Verdict bad = inner.read(v, item, at); !bad) return bad;
        out = std::move(item);
        return {};
    }
    template <class Item>
    json write(const std::optional<Item>& item) const {
        return item ? inner.write(*item) : json::object();
    }
};

// The same for a record whose own `empty()` says that it is none.
template <class Inner>
struct Blank {
    Inner inner;

    template <class Item>
    Verdict read(const json& v, Item& out, const Where& at) const {
        if (v.is_object() && v.empty()) {
            out = Item{};
            return {};
        }
        return inner.read(v, out, at);
    }
    template <class Item>
    json write(const Item& item) const {
        return item.empty() ? json::object() : inner.write(item);
    }
};

// ---- rows of a table ---------------------------------------------------------------------

template <class T, class M, class Kind>
constexpr Field<T, M, Kind> field(const char* key, M T::*member, Kind kind) {
    return {key, member, kind};
}
template <class T, class Int>
constexpr auto whole(const char* key, Int T::*member, int64_t lo, int64_t hi,
                     Fraction fraction = Fraction::drop) {
    return field(key, member, Whole{lo, hi, fraction});
}
template <class T>
constexpr auto real(const char* key, double T::*member, double lo, double hi) {
    return field(key, member, Real{lo, hi});
}
// A real from `lo` up to, not including, `hi`.
template <class T>
constexpr auto real_below(const char* key, double T::*member, double lo, double hi) {
    return field(key, member, Real{lo, hi, true});
}
template <class T>
constexpr auto flag(const char* key, bool T::*member) {
    return field(key, member, Flag{});
}
template <class T>
constexpr auto text(const char* key, std::string T::*member, Text kind = {}) {
    return field(key, member, kind);
}

template <class T, class E>
constexpr auto named(const char* key, E T::*member, std::span<const std::string_view> names) {
    return field(key, member, Named<E>{names});
}

// Saved as it is, never read back: the game rebuilds it from its own tables.
template <class T, class M>
constexpr auto written(const char* key, M T::*member) {
    return field(key, member, AsIs{}).written();
}

template <class Kind>
constexpr List<Kind> list(Kind item, size_t min = 0, size_t max = SIZE_MAX) {
    return {item, min, max};
}
template <class Kind>
constexpr List<Kind> unique_list(Kind item, size_t max) {
    return {item, 0, max, true};
}
template <class Kind>
constexpr Companies<Kind> companies(Kind item) {
    return {item};
}
template <class Kind>
constexpr Keys<Kind> keys(std::span<const std::string_view> names, Kind item) {
    return {names, item};
}
template <class Inner>
constexpr Maybe<Inner> maybe(Inner inner) {
    return {inner};
}
template <class Inner>
constexpr Blank<Inner> blank(Inner inner) {
    return {inner};
}
template <class Item, class Table>
constexpr Record<Item, Table> nested(Table table,
                                     Verdict (*finish)(Item&, const Where&) = nullptr) {
    return {table, finish};
}

// ---- out of line -------------------------------------------------------------------------

template <class Kind>
Verdict List<Kind>::shape(const json& v, size_t lo, size_t hi, const Where& at) {
    if (!v.is_array()) return Verdict::refuse(at, "not a list");
    size_t n = v.size();
    if (lo == hi && n != lo)
        return Verdict::refuse(at, "has " + entries(n) + ", not " + std::to_string(lo));
    if (n < lo)
        return Verdict::refuse(
            at, n == 0 ? "empty"
                       : "has " + entries(n) + ", at least " + std::to_string(lo) + " needed");
    if (n > hi) return Verdict::refuse(at, "has " + entries(n) + ", at most " + std::to_string(hi));
    return {};
}

}  // namespace record
