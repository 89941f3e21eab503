#include "model/debt_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/arith.h"
#include "core/strf.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

// A saved amount or moment beyond this is no game state we ever write.
constexpr int64_t RECORD_LIMIT = 100000000000;

constexpr auto FIELDS = std::tuple{
    record::whole("next_due", &CityDebtPlan::next_due, 0, RECORD_LIMIT, jsonr::Fraction::refuse),
    record::whole("prepaid", &CityDebtPlan::prepaid, 0, RECORD_LIMIT, jsonr::Fraction::refuse),
    record::whole("arrears", &CityDebtPlan::arrears, 0, RECORD_LIMIT, jsonr::Fraction::refuse),
};

// Whole minutes of a moment, rounded up; a non-finite clock counts as the start of the game.
int64_t ceil_minutes(double now) {
    return std::isfinite(now) ? static_cast<int64_t>(std::ceil(now)) : 0;
}

}  // namespace

void CityDebtPlan::sync(CityEconomy& e) {
    if (e.debt <= 0) {
        next_due = 0;
        prepaid = 0;
        arrears = 0;
        return;
    }
    arrears = std::clamp<int64_t>(arrears, 0, e.debt);
    if (next_due == 0) next_due = ceil_minutes(e.total_minutes()) + PERIOD;
}

int64_t CityDebtPlan::upcoming(const CityEconomy& e) const {
    return std::max<int64_t>(0, std::min(INSTALLMENT, e.debt + prepaid - arrears) - prepaid);
}

void CityDebtPlan::settle(CityEconomy& e) {
    sync(e);
    // Every due time that has passed is charged, one installment each, also when a restored
    // record left the schedule millions of periods behind. A run of installments that charge
    // and pay alike is booked at once up to its last, which is charged like any other: the
    // catch-up costs the same for a million periods as for two.
    for (int64_t due = _due_count(e); due > 0; due = _due_count(e)) {
        Run run = _run(e, due);
        if (run.count > 1) _book(e, run.kind, run.count - 1);
        _charge(e);
    }
    collect(e);
}

int64_t CityDebtPlan::_due_count(const CityEconomy& e) const {
    if (next_due <= 0) return 0;
    // Far more periods than the calendar holds: the count never runs past 64 bits.
    constexpr int64_t MOST = 1'000'000'000'000;
    const double now = e.total_minutes() + 0.000001;
    auto passed = [&](int64_t k) { return now >= static_cast<double>(next_due + k * PERIOD); };
    if (!passed(0)) return 0;
    double periods = (now - static_cast<double>(next_due)) / PERIOD;
    int64_t n = static_cast<int64_t>(std::min(periods, static_cast<double>(MOST))) + 1;
    // The division may round either way at the edge: the same test as one by one decides.
    while (n > 1 && !passed(n - 1)) --n;
    while (n < MOST && passed(n)) ++n;
    return n;
}

CityDebtPlan::Run CityDebtPlan::_run(const CityEconomy& e, int64_t due) const {
    // Whole installments only: the last, smaller one is charged on its own.
    int64_t count = std::min(due, (e.debt + prepaid - arrears) / INSTALLMENT);
    if (count < 2) return {Run::single, count};
    // The credit pays them and nothing is overdue: nothing is collected.
    if (arrears == 0 && prepaid >= INSTALLMENT)
        return {Run::credit, std::min(count, prepaid / INSTALLMENT)};
    bool buy_orders = std::any_of(e.orders.begin(), e.orders.end(),
                                  [](const StockOrder& o) { return o.kind == "buy"; });
    // No cash above the food money and no buy order left to give way: nothing is paid, the
    // installments go to the arrears or come from the credit.
    if (e.cash <= FOOD_RESERVE && !buy_orders) {
        if (prepaid == 0) return {Run::unpaid, count};
        if (prepaid >= INSTALLMENT) return {Run::credit, std::min(count, prepaid / INSTALLMENT)};
    }
    // The free cash pays each in full, with no buy order giving way.
    if (arrears == 0 && prepaid == 0)
        return {Run::paid,
                std::min(count, (e.cash - e.reserved_cash() - FOOD_RESERVE) / INSTALLMENT)};
    return {Run::single, 1};
}

void CityDebtPlan::_book(CityEconomy& e, Run::Kind kind, int64_t count) {
    next_due += count * PERIOD;
    const int64_t amount = count * INSTALLMENT;
    switch (kind) {
        case Run::credit:
            prepaid -= amount;
            break;
        case Run::unpaid:
            arrears += amount;
            break;
        case Run::paid:
            e.cash -= amount;
            e.debt -= amount;
            e.progress.repaid += amount;
            // One entry per installment, all alike: only the newest of them stay.
            for (int64_t i = 0; i < std::min<int64_t>(count, CityEconomy::MAX_LEDGER); ++i)
                e.add_entry("到期欠款自动偿还", -INSTALLMENT);
            break;
        case Run::single:
            break;
    }
}

void CityDebtPlan::_charge(CityEconomy& e) {
    int64_t scheduled = std::min(INSTALLMENT, e.debt + prepaid - arrears);
    int64_t credit = std::min(prepaid, scheduled);
    prepaid -= credit;
    arrears += scheduled - credit;
    next_due += PERIOD;
    int64_t paid = collect(e);
    _installment_notice(e, paid, credit);
    if (next_due > 0 && e.debt + prepaid - arrears <= 0) {
        // Everything is overdue already and the cash is drained: the remaining due times of
        // a schedule left in the past would each charge nothing and take nothing.
        if (int64_t left = _due_count(e); left > 0) {
            next_due += PERIOD * left;
            _installment_notice(e, 0, 0);
        }
    }
}

void CityDebtPlan::_installment_notice(const CityEconomy& e, int64_t paid, int64_t credit) {
    if (e.debt <= 0) {
        notice = "欠款已全部还清！可以开始攒备用金。";
    } else if (arrears > 0) {
        notice = "到期已扣" + CityEconomy::money(paid) + "，逾期" + CityEconomy::money(arrears) +
                 "；后续收入自动补还，留" + yuan(FOOD_RESERVE) + "饭钱。";
    } else {
        notice = strf("本期还款已完成%s，下期在第%lld天。", credit > 0 ? "（已抵扣提前还款）" : "",
                      static_cast<long long>(next_due / 1440 + 1));
    }
}

int64_t CityDebtPlan::collect(CityEconomy& e) {
    if (arrears <= 0) return 0;
    if (e.cash - e.reserved_cash() - FOOD_RESERVE < arrears) {
        // Reserved cash is locked away from collection; the plan never sells shares, so buy
        // orders give way instead.
        std::vector<int64_t> buys;
        for (auto it = e.orders.rbegin(); it != e.orders.rend(); ++it)
            if (it->kind == "buy") buys.push_back(it->id);
        for (int64_t id : buys) {
            if (e.cancel_order(id).done()) e.add_entry("还款优先 · 撤销买入委托", 0);
        }
    }
    int64_t paid = std::min(arrears, std::max<int64_t>(0, e.cash - FOOD_RESERVE));
    if (paid > 0) {
        e.cash -= paid;
        e.debt -= paid;
        arrears -= paid;
        e.progress.repaid += paid;
        e.add_entry("到期欠款自动偿还", -paid);
        notice =
            "自动还款 " + CityEconomy::money(paid) + " · 逾期剩余 " + CityEconomy::money(arrears);
        e.progress.observe(e);
    }
    sync(e);
    return paid;
}

void CityDebtPlan::record_manual(CityEconomy& e, int64_t paid) {
    if (paid > 0) {
        int64_t overdue_paid = std::min(arrears, paid);
        arrears -= overdue_paid;
        prepaid += paid - overdue_paid;
    }
    sync(e);
}

std::string CityDebtPlan::brief(const CityEconomy& e) const {
    if (e.debt <= 0) return "欠款已清 · 开始攒备用金";
    if (arrears > 0)
        return strf("逾期 ¥%lld · 收入自动补还", static_cast<long long>(arrears / 100));
    double gap = static_cast<double>(next_due) - e.total_minutes();
    int64_t left =
        std::isfinite(gap) ? std::max<int64_t>(0, static_cast<int64_t>(std::ceil(gap))) : 0;
    return strf("还款 ¥%lld · 余%lld天%02lld时%02lld分", static_cast<long long>(upcoming(e) / 100),
                static_cast<long long>(left / 1440), static_cast<long long>(left % 1440 / 60),
                static_cast<long long>(left % 60));
}

std::string CityDebtPlan::due_text() const {
    return strf("第%lld天 %02lld:%02lld", static_cast<long long>(next_due / 1440 + 1),
                static_cast<long long>(next_due % 1440 / 60),
                static_cast<long long>(next_due % 60));
}

json CityDebtPlan::dump() const {
    return record::write(FIELDS, *this);
}

record::Verdict CityDebtPlan::restore(const json& data, int64_t debt, double now) {
    using record::Verdict;
    const record::Where top;
    if (debt < 0 || !std::isfinite(now))
        return Verdict::refuse(top, "no debt or moment to check it against");
    CityDebtPlan next;
    if (Verdict verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    auto refuse = [&top](const char* key, const std::string& what) {
        return Verdict::refuse(record::Where(top, key), what);
    };
    if (next.arrears > debt)
        return refuse("arrears", jsonr::number_text(next.arrears) + " is above the debt of " +
                                     jsonr::number_text(debt));
    if (debt > 0 && next.next_due == 0) return refuse("next_due", "0 while a debt is owed");
    if (debt > 0 && static_cast<double>(next.next_due) > now + PERIOD + 60)
        return refuse("next_due", jsonr::number_text(next.next_due) +
                                      " is more than two days and an hour after the moment " +
                                      jsonr::number_text(now));
    if (debt == 0) {
        const std::pair<const char*, int64_t> held[] = {
            {"next_due", next.next_due}, {"prepaid", next.prepaid}, {"arrears", next.arrears}};
        for (auto [key, value] : held)
            if (value != 0)
                return refuse(key, jsonr::number_text(value) + " while no debt is owed");
    }
    next_due = next.next_due;
    prepaid = next.prepaid;
    arrears = next.arrears;
    return {};
}
