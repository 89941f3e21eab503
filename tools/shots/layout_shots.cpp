// Text as the player reads it: labels that keep clear of the HUD, dialogs sized to their
// text, the fishing strip, the taxi's route on the streets and the privacy link's toast.
#include <SDL.h>

#include "engine/controls.h"
#include "engine/sim_plugins.h"
#include "model/city_places.h"
#include "shots.h"

namespace {

// The id must exist in city_places, as the result is dereferenced at once.
Vec2 place(std::string_view id) {
    return city_places::find_place(id)->pos;
}

// Out of the intro, standing at `at` by day.
void stand(ShotRun& run, Vec2 at) {
    run.press("出门，先挣一笔钱");
    // Minutes count from midnight, so 600 is 10:00. Setting it here keeps the light the same
    // whatever hour a new game starts at.
    run.game.state.economy.minute = 600;
    run.game.player().jump_to(at);
    run.play(1.0);
}

// A key as the keyboard gives it, through SDL's own queue.
void key(ShotRun& run, SDL_Scancode code) {
    // Press and release each get a frame of their own, so the game sees the key go down before it
    // comes up.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = code;
        // The key symbol follows from the scancode through SDL's current layout, so code reading
        // either field sees the same key.
        ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&ev);
        run.app.step(1.0 / 60.0);
    }
}

// Searches depth first and returns the first match, or nullptr when there is none, which the
// caller has to test. A control with the right name but another type does not end the search; its
// children are still looked through.
engine::ScrollBox* scroll_named(engine::Control& c, const std::string& name) {
    if (auto* s = dynamic_cast<engine::ScrollBox*>(&c); s && c.name() == name) return s;
    for (const auto& ch : c.children())
        if (auto* s = scroll_named(*ch, name)) return s;
    return nullptr;
}

// The simulated services on a first start, the browser opening addresses or not.
std::function<void(engine::App&)> gate(bool browser) {
    // The flag is captured by value because the returned function runs after gate() has returned.
    return [browser](engine::App& app) {
        engine::sim::Scenario s;
        // Without stored consent the game stops at the privacy agreement, where the link is. Steps
        // of 86400 s, a whole day, keep the simulated service from moving on during the shot.
        s.compliance.consent_stored = false;
        s.compliance.step_seconds = 86400;
        engine::sim::install(app, s);
        // The opener only reports success or failure and opens nothing, so taking the shot never
        // starts a real browser.
        app.platform().set_url_opener([browser](const std::string&) { return browser; });
    };
}

}  // namespace

HALFWAY_SHOT("layout-kitchen-door", "walked up to the noodle shop's door and in: the kitchen") {
    run.press("出门，先挣一笔钱");
    CityGame& g = run.game;
    g.player().jump_to(place("restaurant") + Vec2{0, 160});
    run.play(0.2);
    // Up to the door on the stick, then in by its button.
    for (int i = 0; i < 300 && g.state.nearest != "restaurant"; ++i) {
        // The loop stops as soon as the shop is the nearest place, and after 300 frames (5 s at 60
        // a second) at the latest, so a blocked path cannot hang the run. Up is negative y, and
        // the walk starts 160 below the shop.
        g.hud().stick.vector = {0, -1};
        run.play(1.0 / 60.0);
    }
    // The stick keeps the last vector written to it, so it is centred here before the door's
    // button is pressed.
    g.hud().stick.vector = {};
    run.play(0.3);
    run.press("走进面馆");
    run.play(1.0);
}

HALFWAY_SHOT("layout-fishing", "reeling at the pier: the solid strip, the caption clear of it") {
    stand(run, place("pier"));
    // The action is sent directly, without opening the pier's dialog and pressing its button.
    run.game.on_action("fun_fish");
    CityLeisure& s = run.game.state.leisure;
    s.phase = "reel";
    s.hits = 1;
    s.clock = 0.76;
    run.play(0.05);
}

HALFWAY_SHOT("layout-quit-dialog", "Escape on the street: the quit dialog, as tall as its text") {
    stand(run, CityGame::START_POSITION);
    key(run, SDL_SCANCODE_ESCAPE);
    run.play(0.1);
}

HALFWAY_SHOT("layout-help-end", "the help dialog scrolled to its last line") {
    stand(run, CityGame::START_POSITION);
    run.press("帮助");
    run.play(0.1);
    // The frames before this let the dialog lay out its text, which max_scroll() depends on; the
    // frames after it draw the new position.
    if (auto* s = scroll_named(*run.game.hud().root, "dialog_body")) s->set_scroll(s->max_scroll());
    run.play(0.1);
}

HALFWAY_SHOT("layout-intro", "the intro dialog of a new game") {
    // The intro's button is left unpressed, since every press of it would close the dialog being
    // shown.
    run.play(0.5);
}

HALFWAY_SHOT("layout-labels-minimap", "by the noodle shop: labels beside the mini-map") {
    stand(run, {1500, 760});
}

HALFWAY_SHOT("layout-labels-minimap-east", "the east street: labels beside the mini-map") {
    stand(run, {1830, 700});
}

HALFWAY_SHOT("layout-labels-stick", "off the bus in the old town: labels beside the stick") {
    stand(run, place("old_bus") + Vec2{0, 65});
}

HALFWAY_SHOT("layout-labels-stick-west", "the west street: labels beside the stick") {
    stand(run, {520, 900});
}

HALFWAY_SHOT("layout-taxi-route", "at the wheel on the south street, a passenger waiting north") {
    run.press("出门，先挣一笔钱");
    CityGame& g = run.game;
    // The trip is built by hand instead of being accepted at the stand, so the route is the same
    // in each run. Sums are in hundredths of a yuan: a fare of 3000 is 30 yuan.
    TaxiTrip trip;
    trip.id = 1;
    trip.name = "shot";
    trip.from = "pickup";
    trip.to = "dropoff";
    trip.fare = 3000;
    g.state.jobs.trip = trip;
    // Stage, trip and driving flag have to agree: a trip at the pickup stage with the player at
    // the wheel is what makes the route lead to the passenger.
    g.state.taxi_stage = TaxiStage::pickup;
    g.player().jump_to({1600, 1380});
    g.player().set_driving(true);
    run.play(1.0);
}

HALFWAY_SHOT_BEFORE("layout-privacy-opened", "the privacy link pressed: the address opened",
                    gate(true)) {
    run.play(0.1);
    run.press("阅读游戏隐私政策");
    run.play(0.1);
}

HALFWAY_SHOT_BEFORE("layout-privacy-no-browser",
                    "the privacy link pressed, no browser: the address", gate(false)) {
    run.play(0.1);
    run.press("阅读游戏隐私政策");
    run.play(0.1);
}
