#include "game/sound_cues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/strf.h"
#include "model/district_tables.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "ui/wash_game.h"
#include "world/player.h"

namespace {

using engine::Bus;

// The beds' own levels, so that the busy market is louder than the quiet kitchen.
constexpr std::array<double, CitySoundCues::BEDS.size()> BED_GAIN{0.75, 0.8, 0.85, 0.75, 0.6};
constexpr size_t KITCHEN = CitySoundCues::BEDS.size() - 1;
constexpr double BIRDS_GAIN = 0.55;
constexpr double THEME_GAIN = 0.45;

double ease(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    double u = (x - a) / (b - a);
    return u * u * (3.0 - 2.0 * u);
}

double approach(double value, double target, double step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

std::string entry_key(const LedgerEntry& e) {
    return strf("%lld|%s|%s|%lld", static_cast<long long>(e.day), e.time.c_str(), e.label.c_str(),
                static_cast<long long>(e.amount));
}

bool starts_with(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool has_named(const engine::Control& c, std::string_view name, int depth = 4) {
    if (c.name() == name) return true;
    if (depth == 0) return false;
    for (const auto& child : c.children())
        if (has_named(*child, name, depth - 1)) return true;
    return false;
}

}  // namespace

CitySoundCues::CitySoundCues(engine::App& app, Watched watched)
    : app_(app), w_(std::move(watched)), audio_(app.audio()) {}

CitySoundCues::~CitySoundCues() {
    for (auto [root, id] : press_links_) root->button_presses().disconnect(id);
    for (engine::Audio::Loop loop : bed_loops_) audio_.stop_loop(loop);
    for (engine::Audio::Loop loop : {engine_, theme_, birds_}) audio_.stop_loop(loop);
}

double CitySoundCues::daylight(double minute) {
    return ease(300, 420, minute) * (1.0 - ease(1020, 1260, minute));
}

void CitySoundCues::setup() {
    engine::App& app = app_;
    for (std::string_view id : SOUNDS) {
        std::string name(id);
        audio_.load(name, app.platform().find_resource("assets/sounds/" + name + ".ogg"));
    }
    // Every bed runs from the start, silent but the one under the player: a change of
    // district is then a cross-fade, never a start from the top.
    for (size_t i = 0; i < BEDS.size(); ++i)
        bed_loops_[i] = audio_.start_loop(std::string(BEDS[i]), Bus::ambient, 0.0);
    birds_ = audio_.start_loop("amb_birds", Bus::ambient, 0.0);
    theme_ = audio_.start_loop("theme", Bus::music, THEME_GAIN);

    // A press of any button clicks, on the interface and on the gate's layer alike.
    for (engine::Control* root : {&app.interface_layer().root(), &app.top_layer().root()}) {
        size_t id = root->button_presses().connect(
            [this](const engine::Button&) { cue("button", Bus::effects, 0.6); });
        press_links_.emplace_back(root, id);
    }
    w_.player.bumped.connect([this](double speed) {
        cue("bump", Bus::effects, std::clamp(speed / ENGINE_TOP, 0.45, 1.0));
    });

    // What is there at the start is no news.
    ledger_size_ = w_.state.economy.ledger.size();
    if (!w_.state.economy.ledger.empty()) ledger_top_ = entry_key(w_.state.economy.ledger.front());
    room_ = w_.state.room;
    overlay_ = w_.hud.overlay;
    phone_ = false;
    toast_ = w_.hud.toast_text();
    toast_seconds_ = w_.hud.toast_seconds;
    app.add_processor(*this, &w_.owner);
}

void CitySoundCues::cue(std::string_view id, Bus bus, double volume) {
    std::string name(id);
    if (std::find(played_.begin(), played_.end(), name) != played_.end()) return;
    played_.push_back(name);
    audio_.play(name, bus, volume);
}

void CitySoundCues::process(double delta) {
    const bool blocked = w_.blocked();
    watch_ledger();
    watch_scene();
    watch_wash(delta);
    watch_activity();
    watch_car(blocked);
    watch_steps(blocked);
    if (w_.state.room != room_) {
        room_ = w_.state.room;
        cue("door");
    }
    // Last: a panel or a toast that came with something else says nothing of its own.
    watch_panels();
    beds(delta, blocked);
    played_.clear();
}

void CitySoundCues::watch_ledger() {
    const auto& ledger = w_.state.economy.ledger;
    if (ledger.empty()) {
        ledger_size_ = 0;
        ledger_top_.clear();
        return;
    }
    std::string top = entry_key(ledger.front());
    if (top == ledger_top_ && ledger.size() == ledger_size_) return;
    // The new entries are the ones above the last frame's newest.
    size_t fresh = 0;
    while (fresh < ledger.size() && entry_key(ledger[fresh]) != ledger_top_) ++fresh;
    if (fresh == ledger.size()) fresh = ledger.size() - std::min(ledger.size(), ledger_size_);
    fresh = std::max<size_t>(fresh, 1);
    bool traded = false, earned = false, spent = false, washed = false;
    for (size_t i = 0; i < fresh && i < ledger.size(); ++i) {
        const LedgerEntry& e = ledger[i];
        traded |= starts_with(e.label, "买入 ") || starts_with(e.label, "卖出 ");
        earned |= e.amount > 0;
        spent |= e.amount < 0;
        washed |= e.label == "后厨洗碗";
    }
    if (washed) cue("rinse");
    if (traded)
        cue("trade");
    else if (earned)
        cue("coin");
    else if (spent)
        cue("pay");
    ledger_top_ = top;
    ledger_size_ = ledger.size();
}

void CitySoundCues::watch_panels() {
    CityHUD& hud = w_.hud;
    const engine::Control* overlay = hud.overlay;
    const bool phone = overlay != nullptr && has_named(*overlay, "phone_page");
    if (overlay != overlay_) {
        if (phone) {
            if (!phone_)
                cue("phone_open");
            else if (hud.phone_page != phone_page_)
                cue("phone_page");
        } else if (overlay != nullptr && played_.empty()) {
            cue("button", Bus::effects, 0.6);  // a panel opened from a key
        }
    } else if (phone && hud.stock_tab != stock_tab_) {
        cue("phone_page");
    }
    overlay_ = overlay;
    phone_ = phone;
    phone_page_ = hud.phone_page;
    stock_tab_ = hud.stock_tab;

    // A new toast chimes unless what it tells of already made its own sound.
    const std::string& text = hud.toast_text();
    const bool fresh = !text.empty() && (text != toast_ || hud.toast_seconds > toast_seconds_);
    if (fresh && played_.empty()) cue("toast", Bus::effects, 0.7);
    toast_ = text;
    toast_seconds_ = hud.toast_seconds;
}

void CitySoundCues::watch_car(bool blocked) {
    CityPlayer& p = w_.player;
    if (p.driving() && engine_ == 0) engine_ = audio_.start_loop("engine", Bus::effects, 0.0, 0.7);
    if (!p.driving() && engine_ != 0) {
        audio_.stop_loop(engine_);
        engine_ = 0;
    }
    if (engine_ != 0) {
        // Idle low and soft; up to nearly three times the pitch at the top speed.
        double x = std::clamp(p.car_speed / ENGINE_TOP, 0.0, 1.0);
        audio_.set_loop(engine_, blocked ? 0.0 : 0.3 + 0.45 * x, 0.7 + 1.2 * x);
    }
    const bool braking = p.driving() && p.braking && !blocked;
    if (braking && !braking_ && p.car_speed > BRAKE_SPEED) cue("brake", Bus::effects, 0.8);
    braking_ = braking;
}

void CitySoundCues::watch_wash(double delta) {
    const CityWash* w = w_.wash();
    scrub_wait_ = std::max(0.0, scrub_wait_ - delta);
    if (w == nullptr) {
        wash_ = nullptr;
        return;
    }
    double dirt = 0.0;
    for (double d : w->dirt) dirt += d;
    if (w == wash_ && w->plate >= plate_) {
        if (w->plate > plate_)
            cue("rinse");
        else if (dirt < dirt_ - 1e-9 && scrub_wait_ <= 0.0) {
            cue("scrub", Bus::effects, 0.8);
            scrub_wait_ = 0.18;  // the rub's strokes, not every mouse move
        }
    }
    wash_ = w;
    plate_ = w->plate;
    dirt_ = dirt;
}

void CitySoundCues::watch_activity() {
    const CityLeisure& s = w_.state.leisure;
    const std::string& phase = s.mode == Activity::fish ? s.phase : std::string();
    if (phase == "bite" && phase_ == "wait") cue("bite");
    if (phase == "reel" && (phase_ == "bite" || (phase_ == "reel" && s.hits > hits_))) cue("reel");
    phase_ = phase;
    hits_ = s.hits;
}

void CitySoundCues::watch_scene() {
    const CityTransition* t = w_.scene();
    if (t != nullptr && t != scene_) {
        if (t->kind == "bus")
            cue("bus");
        else if (t->kind == "night")
            cue("night");
        else if (t->kind == "rest")
            cue("night", Bus::effects, 0.6);
    }
    scene_ = t;
}

void CitySoundCues::watch_steps(bool blocked) {
    const CityPlayer& p = w_.player;
    if (blocked || p.driving() || p.velocity.length() < 30.0) {
        step_ = -1;
        return;
    }
    // Two frames of the walk sheet to a step.
    int step = static_cast<int>(std::floor(p.pace / 2.0));
    if (step != step_ && step_ >= 0) cue("step", Bus::effects, 0.35);
    step_ = step;
}

void CitySoundCues::beds(double delta, bool blocked) {
    const size_t here =
        w_.state.room ? KITCHEN
                      : static_cast<size_t>(district_tables::district_at(w_.player.position()));
    const double day = daylight(w_.state.economy.minute);
    // Quieter at night, but never gone; the kitchen's fan does not care for the hour.
    const double night = 0.45 + 0.55 * day;
    duck_ = approach(duck_, blocked ? BLOCKED_BED : 1.0, delta / 0.3);
    const double step = delta / CROSSFADE;
    for (size_t i = 0; i < BEDS.size(); ++i) {
        bed_levels_[i] = approach(bed_levels_[i], i == here ? 1.0 : 0.0, step);
        // Equal power: the two beds of a change add up to a steady level.
        double gain = std::sin(bed_levels_[i] * std::numbers::pi / 2.0);
        audio_.set_loop(bed_loops_[i], gain * BED_GAIN[i] * (i == KITCHEN ? 1.0 : night) * duck_);
    }
    // Birds sing by day in the districts that have them (the old town, the river), never in
    // the kitchen.
    const bool green = here != KITCHEN && district_tables::DISTRICTS[here].birds;
    birds_level_ = approach(birds_level_, green ? day : 0.0, step);
    audio_.set_loop(birds_, birds_level_ * BIRDS_GAIN * duck_);
}
