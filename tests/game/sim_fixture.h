#pragma once
// A whole game "on Android" with the simulated TapTap services, and ways to read the
// compliance gate's screen and the open panel as a player sees them.
#include <string>
#include <vector>

#include "engine/sim_plugins.h"
#include "game_harness.h"

namespace simfx {

inline engine::sim::Scenario scenario(const std::string& text) {
    std::string error;
    auto s = engine::sim::parse_scenario(json::parse(text), error);
    EXPECT_TRUE(s.has_value()) << error;
    return s.value_or(engine::sim::Scenario{});
}

inline GameOptions android(const std::string& dir, const engine::sim::Scenario& s) {
    GameOptions o{dir, 42};
    o.before_start = [s](engine::App& app) { engine::sim::install(app, s); };
    return o;
}

inline GameOptions android_without_services(const std::string& dir) {
    GameOptions o{dir, 42};
    o.before_start = [](engine::App& app) { app.platform().set_os_name("Android"); };
    return o;
}

inline engine::sim::SimComplianceService& gate_service(GameRun& run) {
    return *run.app.plugins().find<engine::sim::SimComplianceService>(
        engine::TapComplianceBridge::NAME);
}

inline engine::sim::SimRewardService& ad_service(GameRun& run) {
    return *run.app.plugins().find<engine::sim::SimRewardService>(engine::TapRewardBridge::NAME);
}

inline void collect(const engine::Control& c, std::vector<const engine::Control*>& out) {
    if (!c.visible()) return;
    out.push_back(&c);
    for (const auto& child : c.children()) collect(*child, out);
}

template <typename T>
std::vector<const T*> all_of(const engine::Control& top) {
    std::vector<const engine::Control*> every;
    collect(top, every);
    std::vector<const T*> out;
    for (const engine::Control* c : every)
        if (auto* t = dynamic_cast<const T*>(c)) out.push_back(t);
    return out;
}

// The gate screen, as shown on the top layer; none when the gate is not up.
inline const engine::Control* gate(GameRun& run) {
    for (const auto& child : run.app.top_layer().root().children())
        if (child->name() == "gate" && child->visible()) return child.get();
    return nullptr;
}

// The heading under the title; "" when no gate screen is up.
inline std::string gate_heading(GameRun& run) {
    const engine::Control* g = gate(run);
    if (g == nullptr) return "";
    for (const engine::Label* l : all_of<engine::Label>(*g))
        if (l->size == 30 && dynamic_cast<const engine::Paragraph*>(l) == nullptr) return l->text;
    return "";
}

inline std::string gate_body(GameRun& run) {
    const engine::Control* g = gate(run);
    if (g == nullptr) return "";
    auto paragraphs = all_of<engine::Paragraph>(*g);
    return paragraphs.empty() ? "" : paragraphs.front()->text;
}

inline std::vector<std::string> gate_buttons(GameRun& run) {
    std::vector<std::string> out;
    if (const engine::Control* g = gate(run))
        for (const engine::Button* b : all_of<engine::Button>(*g)) out.push_back(b->caption);
    return out;
}

// The open panel's title (the first label on it), or "" when none is open.
inline std::string panel_title(GameRun& run) {
    CityHUD& hud = run.game.hud();
    if (!hud.panel_open || hud.overlay == nullptr) return "";
    for (const auto& panel : hud.overlay->children())
        for (const auto& child : panel->children())
            if (auto* l = dynamic_cast<engine::Label*>(child.get())) return l->text;
    return "";
}

// Every text on the open panel, labels and paragraphs alike.
inline std::vector<std::string> panel_texts(GameRun& run) {
    std::vector<std::string> out;
    if (run.game.hud().overlay != nullptr)
        for (const engine::Label* l : all_of<engine::Label>(*run.game.hud().overlay))
            out.push_back(l->text);
    return out;
}

inline bool panel_shows(GameRun& run, const std::string& text) {
    for (const std::string& t : panel_texts(run))
        if (t == text) return true;
    return false;
}

// Frames until the condition holds, at most `seconds` of them.
template <typename F>
bool play_until(GameRun& run, F done, double seconds = 20.0) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        run.app.step(1.0 / 60.0);
    }
    return done();
}

}  // namespace simfx
