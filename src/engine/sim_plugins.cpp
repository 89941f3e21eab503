/*
 * Plays a scripted compliance service and a scripted advert service in place of real ones. A JSON
 * scenario is parsed strictly into two scripts, and install builds one service from each. A
 * request takes the next entry of its script and puts a series of events on the service's
 * timeline, which posts them as time is advanced. Consent and the last verified reward are also
 * kept in small state files, read when a service is constructed, so they outlast a run. Clearing
 * the timeline is how a service abandons what it had planned.
 */
#include "engine/sim_plugins.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "core/strf.h"
#include "engine/files.h"

namespace engine::sim {

namespace {

constexpr size_t MAX_SCENARIO_BYTES = 64 * 1024;
constexpr size_t MAX_STATE_BYTES = 4096;
// The service's result codes are 32-bit integers (the platform's `int`).
constexpr int64_t MIN_CODE = -(int64_t{1} << 31);
constexpr int64_t MAX_CODE = (int64_t{1} << 31) - 1;

// The names a script may use. SimRewardService::start tests for four of them and plays whatever is
// left as video_error, so a name added here needs its own branch there.
const std::set<std::string> OUTCOMES = {"verified", "rejected", "skipped", "video_error", "error"};

// Reads the keys of one section, refusing any it does not know (a typo would otherwise
// silently play the default).
class Section {
  public:
    Section(const json& data, std::string name, std::string& error)
        : data_(data), name_(std::move(name)), error_(error) {}

    // Call this before the readers below: it is the one check that the section is an object. A
    // misspelt key is reported with its section, as in "unknown key ads.outcome".
    bool known(const std::set<std::string>& keys) {
        if (!data_.is_object()) return fail(name_ + " must be an object");
        for (auto it = data_.begin(); it != data_.end(); ++it)
            if (!keys.count(it.key())) return fail("unknown key " + name_ + "." + it.key());
        return true;
    }
    // The readers share one contract: an absent key leaves out at its default and counts as
    // success, and false means the error text has been set.
    bool flag(const char* key, bool& out) {
        const json* v = jsonr::get(data_, key);
        if (v == nullptr) return true;
        if (!v->is_boolean()) return fail(where(key) + " must be true or false");
        out = v->get<bool>();
        return true;
    }
    bool seconds(const char* key, double& out) {
        const json* v = jsonr::get(data_, key);
        if (v == nullptr) return true;
        auto x = jsonr::number(*v);
        if (!x || *x < 0 || *x > 86400)
            return fail(where(key) + " must be a number of seconds from 0 to 86400");
        out = *x;
        return true;
    }
    bool text(const char* key, std::string& out) {
        const json* v = jsonr::get(data_, key);
        if (v == nullptr) return true;
        if (!v->is_string()) return fail(where(key) + " must be a string");
        out = v->get<std::string>();
        return true;
    }
    // A list, or one value standing for a list of one.
    const json* list(const char* key, json& holder) {
        const json* v = jsonr::get(data_, key);
        if (v == nullptr) return nullptr;
        // The caller owns holder, so the returned pointer stays good while it loops. A lone
        // "verified" becomes ["verified"]; null means the key is absent, not that it is wrong.
        holder = v->is_array() ? *v : json::array({*v});
        return &holder;
    }
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }
    std::string where(const char* key) const { return name_ + "." + key; }

  private:
    const json& data_;
    std::string name_;
    std::string& error_;
};

// On failure out may be partly filled, so the caller must drop it, as parse_scenario does.
bool parse_compliance(const json& data, ComplianceScript& out, std::string& error) {
    Section s(data, "compliance", error);
    if (!s.known({"configured", "consent_stored", "privacy_url", "results", "play_seconds",
                  "step_seconds", "timeout_seconds", "revoke_fails"}))
        return false;
    bool consent = false;
    // Absent and false differ here: absent leaves the optional empty and the saved consent stands,
    // while false makes the service overwrite it with no consent.
    if (jsonr::get(data, "consent_stored") != nullptr) {
        if (!s.flag("consent_stored", consent)) return false;
        out.consent_stored = consent;
    }
    if (!s.flag("configured", out.configured) || !s.text("privacy_url", out.privacy_url) ||
        !s.seconds("play_seconds", out.play_seconds) ||
        !s.seconds("step_seconds", out.step_seconds) ||
        !s.seconds("timeout_seconds", out.timeout_seconds) ||
        !s.flag("revoke_fails", out.revoke_fails))
        return false;
    json holder;
    if (const json* results = s.list("results", holder)) {
        // A list in the scenario replaces the default one instead of adding to it.
        out.results.clear();
        for (const json& r : *results) {
            if (r.is_string() && r.get<std::string>() == "timeout") {
                out.results.push_back({Verdict::Kind::Timeout, 0});
            } else if (r.is_string() && r.get<std::string>() == "error") {
                out.results.push_back({Verdict::Kind::Error, 0});
            } else if (auto code = jsonr::whole(r, MIN_CODE, MAX_CODE, jsonr::Fraction::refuse)) {
                // The order of the tests matters: whole numbers in range are taken first, so a
                // number that reaches the next branch is a fraction or too large, such as 500.5 or
                // 2147483648, and gets the message about the range.
                out.results.push_back({Verdict::Kind::Code, *code});
            } else if (r.is_number()) {
                return s.fail("compliance.results: " + r.dump() +
                              " is no result code (a whole number from -2147483648 to "
                              "2147483647)");
            } else {
                return s.fail("compliance.results takes result codes, \"timeout\" or \"error\"");
            }
        }
        // nth needs at least one entry to repeat, so an empty list is stopped here.
        if (out.results.empty()) return s.fail("compliance.results must not be empty");
    }
    return true;
}

bool parse_ads(const json& data, AdScript& out, std::string& error) {
    Section s(data, "ads", error);
    if (!s.known({"configured", "test_mode", "outcomes", "load_seconds", "show_seconds",
                  "verified_delay", "stop_after_verified"}))
        return false;
    if (!s.flag("configured", out.configured) || !s.flag("test_mode", out.test_mode) ||
        !s.seconds("load_seconds", out.load_seconds) ||
        !s.seconds("show_seconds", out.show_seconds) ||
        !s.seconds("verified_delay", out.verified_delay) ||
        !s.flag("stop_after_verified", out.stop_after_verified))
        return false;
    json holder;
    if (const json* outcomes = s.list("outcomes", holder)) {
        out.outcomes.clear();
        for (const json& o : *outcomes) {
            if (!o.is_string() || !OUTCOMES.count(o.get<std::string>()))
                return s.fail(
                    "ads.outcomes takes \"verified\", \"rejected\", \"skipped\", "
                    "\"video_error\" or \"error\"");
            out.outcomes.push_back(o.get<std::string>());
        }
        if (out.outcomes.empty()) return s.fail("ads.outcomes must not be empty");
    }
    return true;
}

// A file that is unreadable, is not JSON or holds something other than an object counts as no
// saved state, and the service goes on with its defaults.
std::optional<json> read_state(const std::string& path) {
    auto text = files::read_all(path, MAX_STATE_BYTES);
    if (!text) return std::nullopt;
    json data = json::parse(*text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) return std::nullopt;
    return data;
}

// Written beside and renamed into place, so a kill mid-write leaves the old file whole.
void write_state(const std::string& path, const json& data) {
    // A service made without a data directory has an empty path and keeps its state in memory
    // only.
    if (path.empty()) return;
    files::make_dirs(files::parent_dir(path));
    std::string tmp = path + ".tmp";
    // The rename waits for a complete write; if the write fails, the old file stays in use.
    if (files::write_all(tmp, data.dump())) files::rename_over(tmp, path);
}

template <typename T>
const T& nth(const std::vector<T>& list, int index) {
    // Past the end the last entry repeats: with two entries, indexes 0, 1, 2 and 3 give the first,
    // second, second and second. The list must not be empty and the index must not be negative.
    return list[std::min(static_cast<size_t>(index), list.size() - 1)];
}

}  // namespace

std::optional<Scenario> parse_scenario(const json& data, std::string& error) {
    Scenario s;
    Section top(data, "scenario", error);
    if (!top.known({"compliance", "ads"})) return std::nullopt;
    // A section that is left out keeps the defaults of its script.
    if (const json* c = jsonr::get(data, "compliance");
        c && !parse_compliance(*c, s.compliance, error))
        return std::nullopt;
    if (const json* a = jsonr::get(data, "ads"); a && !parse_ads(*a, s.ads, error))
        return std::nullopt;
    return s;
}

std::optional<Scenario> load_scenario(const std::string& path, std::string& error) {
    // The save's rules for a file: a bounded size, one JSON value and nothing after it.
    std::string text;
    if (files::read_file(path, MAX_SCENARIO_BYTES, text) != files::Read::ok) {
        // The size is looked up only after the read has failed, to tell a file that is too large
        // from one that cannot be read.
        auto bytes = files::size(path);
        error =
            bytes && *bytes > static_cast<int64_t>(MAX_SCENARIO_BYTES)
                ? strf("the scenario %s is larger than %zu bytes", path.c_str(), MAX_SCENARIO_BYTES)
                : "cannot read the scenario " + path;
        return std::nullopt;
    }
    auto data = jsonr::parse_whole(text);
    if (!data) {
        error = "the scenario " + path + " is not one JSON value with nothing after it";
        return std::nullopt;
    }
    return parse_scenario(*data, error);
}

// --- Timeline -------------------------------------------------------------------------

void Timeline::at(double delay, std::function<void()> fn) {
    // A negative delay means now. The order number settles ties, so items due at the same moment
    // run in the order they were added.
    items_.push_back({now_ + std::max(0.0, delay), next_order_++, std::move(fn)});
}

void Timeline::advance(double delta) {
    // The clock moves the whole step before anything runs, so a delay set by an item counts from
    // the end of the step. After advancing from 0 to 1.0, an item due at 0.2 that adds another
    // with a delay of 0.5 puts it at 1.5, not 0.7.
    now_ += delta;
    // One due item at a time, earliest first: an item may add or clear items.
    for (;;) {
        // The search starts afresh each round because the item just run may have changed the list.
        // An item added with no delay is due at once and runs within the same advance.
        auto due = items_.end();
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->when <= now_ && (due == items_.end() || std::tie(it->when, it->order) <
                                                                std::tie(due->when, due->order)))
                due = it;
        if (due == items_.end()) return;
        // Taken out of the list before it is called: the function may clear the timeline, which
        // would otherwise destroy it while it runs.
        std::function<void()> fn = std::move(due->fn);
        items_.erase(due);
        fn();
    }
}

// --- compliance ---------------------------------------------------------------------------

SimComplianceService::SimComplianceService(ComplianceScript script, const std::string& data_dir)
    : script_(std::move(script)),
      path_(data_dir.empty() ? std::string() : files::join(data_dir, FILE_NAME)) {
    if (auto saved = read_state(path_)) {
        const json* c = jsonr::get(*saved, "consent");
        // Only a stored true counts as consent; a missing or mistyped value reads as no consent.
        consent_ = c != nullptr && c->is_boolean() && c->get<bool>();
    }
    // The script outranks the saved file, and its choice is written back, so it also holds for
    // later runs that leave consent_stored out.
    if (script_.consent_stored) {
        consent_ = *script_.consent_stored;
        store();
    }
}

void SimComplianceService::store() {
    write_state(path_, {{"consent", consent_}});
}

void SimComplianceService::post(const std::string& kind, const std::string& id, int64_t code) {
    compliance_event.post(kind, id, code);
}

void SimComplianceService::begin(const std::string& id, bool accept) {
    // A new request abandons the one before; its events never come.
    timeline_.clear();
    if (!script_.configured) return;
    if (accept) {
        consent_ = true;
        store();
    }
    // The counter moves only for requests that get this far, so requests to an unconfigured
    // service use up no results.
    Verdict v = nth(script_.results, requests_++);
    // Events come one step apart: with a step of 0.5 they fall at 0.5, 1.0 and 1.5, and a code or
    // an error at 2.0. Each closure holds its own copy of id, since it runs after begin has
    // returned.
    double s = script_.step_seconds;
    timeline_.at(s, [this, id] { post("initializing", id, 0); });
    timeline_.at(2 * s, [this, id] { post("login", id, 0); });
    timeline_.at(3 * s, [this, id] { post("authenticating", id, 0); });
    switch (v.kind) {
        case Verdict::Kind::Code:
            // The end of the session is planned only when the result is delivered. It sits on the
            // same timeline, so a later begin or logout cancels it as well.
            timeline_.at(4 * s, [this, id, v] {
                post("result", id, v.code);
                // The play-time rules end an allowed session when its time is used up.
                if (v.code == 500 && script_.play_seconds > 0)
                    timeline_.at(script_.play_seconds, [this, id] { post("result", id, 1050); });
            });
            break;
        case Verdict::Kind::Timeout:
            // The wait counts from the authenticating event: with a step of 0.5 and a timeout of
            // 10, this comes at 11.5.
            timeline_.at(3 * s + script_.timeout_seconds, [this, id] { post("timeout", id, -1); });
            break;
        case Verdict::Kind::Error:
            timeline_.at(4 * s, [this, id] { post("error", id, -1); });
            break;
    }
}

bool SimComplianceService::logout(bool revoke) {
    // Pending events are dropped even when revoking then fails. Consent changes only after a
    // revoke that succeeds; a plain logout keeps it.
    timeline_.clear();
    if (!revoke) return true;
    if (script_.revoke_fails) return false;
    consent_ = false;
    store();
    return true;
}

// --- adverts ------------------------------------------------------------------------------

SimRewardService::SimRewardService(AdScript script, const std::string& data_dir)
    : script_(std::move(script)),
      path_(data_dir.empty() ? std::string() : files::join(data_dir, FILE_NAME)) {
    if (auto saved = read_state(path_)) {
        const json* v = jsonr::get(*saved, "verified");
        const json* n = jsonr::get(*saved, "verified_count");
        if (v != nullptr && v->is_string()) verified_ = v->get<std::string>();
        if (n != nullptr && n->is_number_integer()) verified_count_ = n->get<int64_t>();
    }
}

void SimRewardService::store() {
    write_state(path_, {{"verified", verified_}, {"verified_count", verified_count_}});
}

void SimRewardService::acknowledge(const std::string& id) {
    // An id that is not the stored one changes nothing, so a late or repeated acknowledgement
    // cannot wipe a newer reward. The count is left alone.
    if (id.empty() || id != verified_) return;
    verified_.clear();
    store();
}

// The script alone decides how an advert ends, so the amount has no effect here or in the
// settlement request.
void SimRewardService::requestReward(const std::string& id, int64_t yuan) {
    (void)yuan;
    start(id);
}

void SimRewardService::requestSettlementReward(const std::string& id, int64_t amount) {
    (void)amount;
    start(id);
}

void SimRewardService::post(const std::string& kind, const std::string& id) {
    ad_event.post(kind, id, std::string());
}

// Posts the last event of an advert and frees the service for the next one. Until this runs,
// current_ keeps the service busy and start answers other requests with an error.
void SimRewardService::finish(const std::string& id, const std::string& kind) {
    post(kind, id);
    if (current_ == id) {
        current_.clear();
        loading_ = false;
    }
}

void SimRewardService::start(const std::string& id) {
    // Offline (no consent), unconfigured or busy with another advert: the request fails.
    if (!script_.configured || !online_ || !current_.empty() || id.empty()) {
        post("error", id);
        return;
    }
    // current_ marks the service busy until finish; loading_ covers only the time before the
    // opening event, which is when cancel is allowed.
    current_ = id;
    loading_ = true;
    // Refused requests returned above, so they use up no outcome from the script.
    const std::string outcome = nth(script_.outcomes, adverts_++);
    const double load = script_.load_seconds;
    const double show = script_.show_seconds;
    if (outcome == "error") {  // nothing to play
        timeline_.at(load, [this, id] { finish(id, "error"); });
        return;
    }
    timeline_.at(load, [this, id] {
        loading_ = false;
        post("opening", id);
    });
    timeline_.at(load + 0.05, [this, id] { post("shown", id); });
    // Closing takes two events, and the service is free only at the second, 0.1 seconds after the
    // first.
    auto close = [this, id](double at) {
        timeline_.at(at, [this, id] { post("closed", id); });
        timeline_.at(at + 0.1, [this, id] { finish(id, "finished"); });
    };
    if (outcome == "verified") {
        // With load 1, show 3 and a delay of 0.5, the reward is stored at 4.0, told at 4.5, closed
        // at 4.8 and finished at 4.9. With no delay, storing and telling fall together, and
        // storing still goes first because it was added first.
        double told = load + show + script_.verified_delay;
        timeline_.at(load + show, [this, id] {
            // Stored before anyone hears of it, so a restart still reports it.
            verified_ = id;
            ++verified_count_;
            store();
        });
        timeline_.at(told, [this, id] {
            post("verified", id);
            // With this flag neither closed nor finished follows, so current_ stays set and later
            // requests are answered with an error.
            if (script_.stop_after_verified) timeline_.clear();
        });
        if (!script_.stop_after_verified) close(told + 0.3);
    } else if (outcome == "rejected") {
        timeline_.at(load + show, [this, id] { post("rejected", id); });
        close(load + show + 0.3);
    } else if (outcome == "skipped") {
        // Skipped a third of the way through: with load 1 and show 3 it comes at 2.0, closed at
        // 2.1 and finished at 2.2.
        timeline_.at(load + show / 3, [this, id] { post("skipped", id); });
        close(load + show / 3 + 0.1);
    } else {  // video_error
        timeline_.at(load + 0.3, [this, id] { post("video_error", id); });
        close(load + 0.4);
    }
}

void SimRewardService::cancel(const std::string& id) {
    // Only a loading advert can be abandoned; it still ends with its event.
    if (id.empty() || id != current_ || !loading_) return;
    // Drops the opening and everything after it, so cancelled is the one event left to come. With
    // loading_ off, a second cancel returns early and does not restart the 0.3 seconds, and
    // current_ stays set until finish.
    timeline_.clear();
    loading_ = false;
    timeline_.at(0.3, [this, id] { finish(id, "cancelled"); });
}

// --- installing ---------------------------------------------------------------------------

void install(App& app, const Scenario& scenario) {
    app.platform().set_os_name("Android");
    std::string dir = app.platform().user_data_dir();
    // Both services read their saved state in the constructor, so the directory must be known by
    // now.
    auto compliance = std::make_unique<SimComplianceService>(scenario.compliance, dir);
    auto ads = std::make_unique<SimRewardService>(scenario.ads, dir);
    // Ticked by the loop like any processor, under no one, so the gate cannot suspend them.
    app.add_processor(*compliance);
    app.add_processor(*ads);
    // The processors were registered by reference above, while these pointers still held the
    // services. Moving a unique_ptr leaves the object where it is, so those references stay good;
    // registering after the move would dereference null.
    app.plugins().add(TapComplianceBridge::NAME, std::move(compliance));
    app.plugins().add(TapRewardBridge::NAME, std::move(ads));
}

}  // namespace engine::sim
