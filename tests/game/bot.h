#pragma once
// A player made of input events: it walks or drives by the guidance (the route's next
// waypoint, as the route line on screen shows it), steering with a finger on the on-screen
// stick, presses buttons by their captions, presses the interact key and rubs the bowls of
// the wash game with the mouse. It reads the game to see, never to change it.
#include <cmath>
#include <functional>
#include <string>

#include "game_harness.h"

class Bot {
  public:
    static constexpr int FINGER = 7;  // the stick's finger, apart from any other touch
    static constexpr double FRAME = 1.0 / 60.0;

    explicit Bot(GameRun& r) : run(r) {}

    GameRun& run;
    CityGame& game() { return run.game; }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) run.app.step(FRAME);
    }
    void wait(double seconds) { step(static_cast<int>(seconds / FRAME + 0.5)); }
    // Frames until the condition holds; false when it did not within the time.
    bool wait_for(const std::function<bool()>& done, double seconds = 30.0) {
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    engine::Button* button(const std::string& caption) { return run.visible_button(caption); }
    bool can_press(const std::string& caption) {
        engine::Button* b = button(caption);
        return b != nullptr && !b->disabled();
    }
    // A click on the button, as the mouse gives it.
    bool press(const std::string& caption) {
        engine::Button* b = button(caption);
        if (b == nullptr || b->disabled()) return false;
        run.backend.click(b->global_rect().center());
        step();
        return true;
    }
    void key(SDL_Scancode k) {
        run.backend.tap_key(k);
        step();
    }
    void interact() { key(SDL_SCANCODE_E); }

    // Lets a running transition scene play to its end.
    bool watch_scene(double seconds = 5.0) {
        return wait_for([&] { return game().transition == nullptr; }, seconds);
    }

    // Follows the guidance to `place` until it is the place at hand and the body stands.
    bool go_to(const std::string& place, double seconds = 240.0) {
        CityGame& g = game();
        Vec2 target = g.world->target_point(place);
        if (target.x <= 0) return false;
        bool touching = false;
        double stuck = 0.0;
        Vec2 last = g.player->position();
        bool arrived = false;
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) {
            Vec2 pos = g.player->position();
            bool driving = g.player->driving();
            double left = pos.distance_to(target);
            if (left < (driving ? 45.0 : 30.0)) {
                arrived = true;
                break;
            }
            Vec2 way = g.world->navigation.waypoint(pos, target, driving);
            Vec2 dir = (way - pos).normalized();
            // At the wheel: slower as the goal comes near, so the car stops on it.
            double amount = driving ? std::clamp(left / 260.0, 0.35, 1.0) : 1.0;
            if (pos.distance_to(last) < 0.5 * FRAME * 30) {
                stuck += FRAME;
            } else {
                stuck = 0.0;
            }
            last = pos;
            if (stuck > 1.5) {  // turned into a corner: back off sideways for a moment
                dir = Vec2{-dir.y, dir.x};
                if (stuck > 2.5) stuck = 0.0;
            }
            Vec2 at = stick_center() + dir * (stick_radius() * amount);
            if (!touching) {
                run.backend.touch_down(FINGER, at);
                touching = true;
            } else {
                run.backend.touch_move(FINGER, at);
            }
            step();
        }
        if (touching) run.backend.touch_up(FINGER, stick_center());
        step();
        // Let a car roll out before anything is asked of it.
        wait_for([&] { return g.player->velocity.length() < 5.0; }, 10.0);
        return arrived && g.nearest == place;
    }

    // Rubs the spots of the running wash game with the mouse, bowl after bowl. The game is
    // gone (and freed) a frame after its last bowl, so it is looked at only while it runs.
    bool wash_dishes(double seconds = 60.0) {
        CityGame& g = game();
        CityWash* w = g.wash;
        if (w == nullptr) return false;
        auto running = [&] { return g.wash == w && !w->done; };
        int guard = static_cast<int>(seconds / FRAME);
        while (running() && guard-- > 0) {
            int plate = w->plate;
            for (int spot = 0; spot < CityWash::SPOTS && running() && w->plate == plate; ++spot) {
                Vec2 c = w->centers[static_cast<size_t>(spot)];
                run.backend.mouse_down(c + Vec2{-20, 0});
                step();
                // Short strokes back and forth: every one counts in full.
                for (int k = 0; k < 14 && running() && w->plate == plate; ++k) {
                    run.backend.mouse_move(c + Vec2{k % 2 == 0 ? 20.0 : -20.0, 0});
                    step();
                }
                run.backend.mouse_up(c);
                step();
            }
        }
        return g.wash != w;
    }

  private:
    Vec2 stick_center() const { return run.game.hud->stick.center; }
    double stick_radius() const { return run.game.hud->stick.radius; }
};
