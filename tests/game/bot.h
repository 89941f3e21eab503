#pragma once
// A player made of input events: it walks or drives by the guidance (the route's next
// waypoint, as the route line on screen shows it), steering with a finger on the on-screen
// stick, presses buttons by their captions, presses the interact key and rubs the bowls of
// the wash game with the mouse. It reads the game to see, never to change it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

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
    // The button with this caption that sits beside a text holding `beside` (a shop card, a
    // backpack row: several buttons read alike, the card's name tells them apart).
    bool press_beside(const std::string& caption, const std::string& beside) {
        engine::Button* found = nullptr;
        visit(*game().hud().root, [&](engine::Control& c) {
            auto* b = dynamic_cast<engine::Button*>(&c);
            if (found || !b || b->caption != caption || !b->visible_in_tree() || !b->parent())
                return;
            for (const auto& sibling : b->parent()->children())
                if (auto* l = dynamic_cast<engine::Label*>(sibling.get()))
                    if (l->text.find(beside) != std::string::npos) found = b;
        });
        if (found == nullptr || found->disabled()) return false;
        run.backend.click(found->global_rect().center());
        step();
        return true;
    }
    // Every visible button with this caption under the HUD, in the order of the tree (the
    // cards of an offers panel, the rows of the order list).
    std::vector<engine::Button*> buttons(const std::string& caption) {
        std::vector<engine::Button*> out;
        visit(*game().hud().root, [&](engine::Control& c) {
            auto* b = dynamic_cast<engine::Button*>(&c);
            if (b && b->caption == caption && b->visible_in_tree()) out.push_back(b);
        });
        return out;
    }
    // The n-th of those buttons (from 0), when it is there and enabled.
    bool press_nth(const std::string& caption, size_t n) {
        std::vector<engine::Button*> all = buttons(caption);
        if (n >= all.size() || all[n]->disabled()) return false;
        run.backend.click(all[n]->global_rect().center());
        step();
        return true;
    }
    // The first visible, enabled button whose caption begins with `prefix` (a company's row
    // on the stock page carries its day's change and price after the name).
    bool press_starting(const std::string& prefix) {
        engine::Button* found = nullptr;
        visit(*game().hud().root, [&](engine::Control& c) {
            auto* b = dynamic_cast<engine::Button*>(&c);
            if (!found && b && b->caption.rfind(prefix, 0) == 0 && b->visible_in_tree() &&
                !b->disabled())
                found = b;
        });
        if (found == nullptr) return false;
        run.backend.click(found->global_rect().center());
        step();
        return true;
    }
    template <typename F>
    static void visit(engine::Control& c, F&& f) {
        f(c);
        for (const auto& child : c.children()) visit(*child, f);
    }

    // The open panel's title, "" when none is open; and whether any text on it holds `piece`.
    std::string panel_title() {
        CityHUD& hud = game().hud();
        if (!hud.panel_open || hud.overlay == nullptr) return "";
        for (const auto& panel : hud.overlay->children())
            for (const auto& child : panel->children())
                if (auto* l = dynamic_cast<engine::Label*>(child.get())) return l->text;
        return "";
    }
    bool panel_shows(const std::string& piece) {
        bool found = false;
        if (game().hud().overlay != nullptr)
            visit(*game().hud().overlay, [&](engine::Control& c) {
                if (auto* l = dynamic_cast<engine::Label*>(&c))
                    found = found || l->text.find(piece) != std::string::npos;
            });
        return found;
    }

    void key(SDL_Scancode k) {
        run.backend.tap_key(k);
        step();
    }
    void interact() { key(SDL_SCANCODE_E); }

    // Lets a running transition scene play to its end.
    bool watch_scene(double seconds = 5.0) {
        return wait_for([&] { return game().transition() == nullptr; }, seconds);
    }

    // Follows the guidance to `place` until it is the place at hand and the body stands.
    bool go_to(const std::string& place, double seconds = 240.0) {
        CityGame& g = game();
        Vec2 target = g.world().target_point(place);
        if (target.x <= 0) return false;
        return go_to_point(target, g.player().driving() ? 45.0 : 30.0, seconds) &&
               g.state.nearest == place;
    }

    // Follows the route to a point of the world (an activity's gold ring) until the body
    // stands closer than `within`.
    bool go_to_point(Vec2 target, double within = 30.0, double seconds = 240.0) {
        CityGame& g = game();
        bool touching = false;
        double stuck = 0.0;
        Vec2 last = g.player().position();
        bool arrived = false;
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) {
            Vec2 pos = g.player().position();
            bool driving = g.player().driving();
            double left = pos.distance_to(target);
            if (left < within) {
                arrived = true;
                break;
            }
            Vec2 way = g.world().navigation.waypoint(pos, target, driving);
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
            hold_stick(touching, stick_center() + dir * (stick_radius() * amount));
            step();
        }
        release_stick(touching);
        // Let a car roll out before anything is asked of it.
        wait_for([&] { return g.player().velocity.length() < 5.0; }, 10.0);
        return arrived;
    }

    // Keeps the stick pushed toward the route's next waypoint to wherever `target` says,
    // asked afresh every frame, without slowing down, until `done` holds. With `route`
    // false it heads straight for the point, through whatever stands in the way.
    bool drive_toward(const std::function<Vec2()>& target, const std::function<bool()>& done,
                      double seconds = 60.0, bool route = true) {
        CityGame& g = game();
        bool touching = false;
        bool ok = false;
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) {
            if (done()) {
                ok = true;
                break;
            }
            Vec2 pos = g.player().position();
            Vec2 way = route ? g.world().navigation.waypoint(pos, target(), g.player().driving())
                             : target();
            hold_stick(touching, stick_center() + (way - pos).normalized() * stick_radius());
            step();
        }
        release_stick(touching);
        return ok || done();
    }

    // Plays one cast as a player watching the fishing strip: strikes when its line says the
    // float went down, then reels each time the meter's cursor stands inside the green zone
    // (or outside it, for the reels listed in `misses`, counted from 0). True when the cast
    // ended within the time.
    bool fish(std::vector<int> misses = {}, double seconds = 40.0) {
        CityGame& g = game();
        auto fishing = [&] { return g.state.leisure.mode == Activity::fish; };
        auto label = [&] { return g.explore().strip_label->text; };
        if (!wait_for([&] { return !fishing() || label() == "浮漂下沉了 · 现在提竿！"; }, 10.0))
            return false;
        if (!fishing()) return true;
        interact();
        int reel = 0;
        int guard = static_cast<int>(seconds / FRAME);
        while (fishing() && guard-- > 0) {
            bool miss = std::find(misses.begin(), misses.end(), reel) != misses.end();
            double cursor = g.state.leisure.fish_cursor();
            bool aimed = miss ? cursor < 0.2 : cursor > 0.48 && cursor < 0.58;
            if (aimed) {
                interact();
                ++reel;
            } else {
                step();
            }
        }
        return !fishing();
    }

    // Rubs the spots of the running wash game with the mouse, bowl after bowl. The game is
    // gone (and freed) a frame after its last bowl, so it is looked at only while it runs.
    bool wash_dishes(double seconds = 60.0) {
        CityGame& g = game();
        CityWash* w = g.wash();
        if (w == nullptr) return false;
        auto running = [&] { return g.wash() == w && !w->done; };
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
        return g.wash() != w;
    }

  private:
    // The stick's finger goes down the first time, then drags.
    void hold_stick(bool& touching, Vec2 at) {
        if (!touching) {
            run.backend.touch_down(FINGER, at);
            touching = true;
        } else {
            run.backend.touch_move(FINGER, at);
        }
    }
    void release_stick(bool touching) {
        if (touching) run.backend.touch_up(FINGER, stick_center());
        step();
    }
    Vec2 stick_center() const { return run.game.hud().stick.center; }
    double stick_radius() const { return run.game.hud().stick.radius; }
};
