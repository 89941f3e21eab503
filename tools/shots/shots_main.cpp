// ui_shots OUTDIR [--size WxH] [NAME...]: writes OUTDIR/NAME.png for the named shots (all
// when none is named). --list prints the names.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sdl/sdl_backend.h"
#include "model/city_jobs.h"
#include "model/city_places.h"
#include "shots.h"
#include "world/world.h"

// Turns registered shots into PNG files. ShotRegistrar objects fill the registry during static
// initialisation, and main then walks it, giving each chosen shot its own SDL backend, game and
// temporary folder. The shot's setup drives that game through ShotRun: clicks and keys are pushed
// as SDL events and followed by a step of the app, while jumps place the player directly. One last
// step comes before the picture is written.
std::vector<Shot>& shot_registry() {
    // Built on the first call, so registrars in other source files can add to it whatever order
    // their statics are initialised in.
    static std::vector<Shot> shots;
    return shots;
}

void ShotRun::play(double seconds) {
    // Rounded to whole frames: 0.5 s is 30 steps, and anything under 1/120 s is none.
    int n = static_cast<int>(std::lround(seconds * 60.0));
    for (int i = 0; i < n; ++i) app.step(1.0 / 60.0);
}

namespace {

// The compliance gate's top layer first, then the HUD.
engine::Button* visible_button(engine::App& app, CityGame& game, const std::string& caption) {
    // A hidden match in the first root does not end the search; the second root is still tried.
    for (engine::Control* root : {&app.top_layer().root(), game.hud().root}) {
        engine::Button* b = engine::find_button(*root, caption);
        if (b != nullptr && b->visible_in_tree()) return b;
    }
    return nullptr;
}

// Pointer events go through the SDL backend's own queue, as a player's would.
void push_mouse(engine::App& app, Uint32 type, Vec2 canvas_point) {
    SDL_Event ev{};
    ev.type = type;
    // The dummy window has the canvas's size unless --size changed it; map through the letterbox.
    const auto& box = app.canvas().letterbox();
    Vec2 px = box.to_pixels(canvas_point);
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = static_cast<int>(px.x);
        ev.motion.y = static_cast<int>(px.y);
    } else {
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = static_cast<int>(px.x);
        ev.button.y = static_cast<int>(px.y);
        ev.button.clicks = 1;
    }
    SDL_PushEvent(&ev);
}

engine::Button* button_starting(engine::Control& c, const std::string& prefix) {
    // A hidden control cuts off its whole branch, so a button found below is visible up to the
    // root the search began at.
    if (!c.visible()) return nullptr;
    // rfind from position 0 can match only at the very start, which makes it a prefix test.
    if (auto* b = dynamic_cast<engine::Button*>(&c); b && b->caption.rfind(prefix, 0) == 0)
        return b;
    for (const auto& child : c.children())
        if (engine::Button* b = button_starting(*child, prefix)) return b;
    return nullptr;
}

void click(engine::App& app, engine::Button& b) {
    // The point is taken before the step, and the button is not touched after it, since its own
    // action may remove it.
    Vec2 at = b.global_rect().center();
    push_mouse(app, SDL_MOUSEMOTION, at);
    push_mouse(app, SDL_MOUSEBUTTONDOWN, at);
    push_mouse(app, SDL_MOUSEBUTTONUP, at);
    app.step(1.0 / 60.0);
}

}  // namespace

bool ShotRun::press_starting(const std::string& prefix) {
    // Only the HUD's tree is searched here, not the top layer that press looks through first.
    engine::Button* b = button_starting(*game.hud().root, prefix);
    if (b == nullptr) return false;
    click(app, *b);
    return true;
}

bool ShotRun::press(const std::string& caption) {
    engine::Button* b = visible_button(app, game, caption);
    if (b == nullptr) return false;
    click(app, *b);
    return true;
}

void ShotRun::key(SDL_Scancode code) {
    // Each event gets its own step, so the key is down for one frame and up in the next; a call
    // moves the game on by 1/30 s.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = code;
        ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&ev);
        app.step(1.0 / 60.0);
    }
}

void ShotRun::interact_at(const char* place) {
    // The name must be one that find_place knows, as its result is used at once.
    game.player().jump_to(city_places::find_place(place)->pos + Vec2{0, 30});
    // Six frames pass between the jump and the key, so the game has stepped with the player in the
    // new position.
    play(0.1);
    interact();
}

void ShotRun::interact_inside(const char* spot) {
    game.player().jump_to(city_places::find_inside(spot)->pos);
    play(0.1);
    interact();
}

void ShotRun::enter_kitchen() {
    interact_at("restaurant");
    play(0.2);
}

bool ShotRun::hover(const std::string& caption) {
    engine::Button* b = visible_button(app, game, caption);
    if (b == nullptr) return false;
    push_mouse(app, SDL_MOUSEMOTION, b->global_rect().center());
    app.step(1.0 / 60.0);
    return true;
}

void take_order(ShotRun& run, const char* id) {
    run.enter_kitchen();
    run.interact_inside("counter");  // its offers
    // The order's id goes straight to the game's action handler, so no button caption has to be
    // found.
    run.game.on_action(id);
}

void hand_over(ShotRun& run, const char* id) {
    take_order(run, id);
    run.press("跳过");
    run.play(0.2);
    run.interact_inside("exit");
    run.play(0.2);
    // A copy, because the steps inside interact_at may change the delivery while the name is still
    // in use.
    const std::string stop = run.game.state.delivery;
    run.interact_at(stop.c_str());
    if (run.game.transition() == nullptr) {  // a customer to be called to the door first
        run.play(8.0);
        // The player has not been moved since interact_at, so the second key press happens at the
        // same stop.
        run.interact();
    }
}

void drive_fare(ShotRun& run) {
    run.interact_at("taxi");
    run.press("接这单");
    // Leg 0 goes to the passenger and leg 1 to the destination. The trip is tested before each
    // leg, so an order that was not taken, or has ended, is never dereferenced.
    for (int leg = 0; leg < 2 && run.game.state.jobs.trip; ++leg) {
        const TaxiTrip& trip = *run.game.state.jobs.trip;
        run.game.player().jump_to(run.game.world().target_point(leg == 0 ? trip.from : trip.to));
        run.play(0.3);
        run.interact();
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_shots OUTDIR [--size WxH] [NAME...] | --list\n");
        return 2;
    }
    std::string first = argv[1];
    if (first == "--list") {
        for (const Shot& s : shot_registry())
            std::printf("%-28s %s\n", s.name.c_str(), s.about.c_str());
        return 0;
    }
    std::filesystem::path out = first;
    std::filesystem::create_directories(out);
    int width = 1280, height = 720;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            // Both numbers must be read: 800x600 passes, while 800 alone yields one and ends the
            // run with status 2.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else {
            names.push_back(a);
        }
    }
    int failed = 0;
    for (const Shot& shot : shot_registry()) {
        // Shots run in registry order, whatever the order of the names, and a name given twice is
        // still drawn once.
        if (!names.empty() && std::find(names.begin(), names.end(), shot.name) == names.end())
            continue;
        // mkdtemp writes the folder's real name over the X's, so the template is a writable array
        // made afresh for each shot.
        char tmpl[] = "/tmp/halfway-shot-XXXXXX";
        std::string home = mkdtemp(tmpl);
        std::string error;
        auto backend = engine::SdlBackend::create(error, width, height);
        if (!backend) {
            std::fprintf(stderr, "ui_shots: %s\n", error.c_str());
            return 1;
        }
        {
            engine::App app(*backend, engine::Platform(std::vector<std::string>{}));
            CityGame game(app, GameOptions{home, 42, shot.before_start});
            game.start();
            ShotRun run{app, game};
            app.step(1.0 / 60.0);  // lays the canvas into the window before any press
            shot.setup(run);
            // This is the extra frame hold_scene allows for: for 0.85 s it plays 50 frames, and
            // this one makes 51, which is 0.85 s.
            app.step(1.0 / 60.0);
            std::string path = (out / (shot.name + ".png")).string();
            if (app.screenshot(path)) {
                std::printf("%s\n", path.c_str());
            } else {
                std::fprintf(stderr, "ui_shots: could not write %s\n", path.c_str());
                // A picture that cannot be written is counted and the remaining shots still run,
                // whereas a backend that cannot be created ends the run at once.
                ++failed;
            }
        }
        // The block has closed, so the game and then the app are destroyed before the backend the
        // app was built on. The folder goes last, after the game that was given it.
        backend.reset();
        std::filesystem::remove_all(home);
    }
    return failed == 0 ? 0 : 1;
}
