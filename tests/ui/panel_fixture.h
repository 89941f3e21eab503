#pragma once
// A HUD on a bare interface root, for building panels and pressing their buttons as a
// player would, with the actions the presses raised.
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "ui/hud.h"

struct PanelFixture {
    engine::Control screen{Rect{0, 0, 1280, 720}};
    CityHUD hud{screen};
    std::vector<std::string> actions;
    // Whether a panel was still open when each action arrived.
    std::vector<bool> open_at_action;

    PanelFixture() {
        hud.action.connect([this](const std::string& id) {
            actions.push_back(id);
            open_at_action.push_back(hud.panel_open);
        });
    }

    static engine::PointerEvent mouse(engine::PointerPhase phase, Vec2 at, int button = 1) {
        engine::PointerEvent e;
        e.kind = engine::PointerKind::Mouse;
        e.phase = phase;
        e.button = button;
        e.pos = at;
        return e;
    }
    // A press and release at a canvas point; whether the press was taken.
    bool click(Vec2 at, int button = 1) {
        bool taken = screen.handle_pointer(mouse(engine::PointerPhase::Down, at, button));
        screen.handle_pointer(mouse(engine::PointerPhase::Up, at, button));
        return taken;
    }
    engine::Button* button(const std::string& caption) {
        engine::Button* b = engine::find_button(screen, caption);
        return b != nullptr && b->visible_in_tree() ? b : nullptr;
    }
    bool press(const std::string& caption) {
        engine::Button* b = button(caption);
        if (b == nullptr) return false;
        click(b->global_rect().center());
        return true;
    }

    // Labels of the open panel at this size, in the order they were built.
    std::vector<std::string> texts_of_size(double size) const {
        std::vector<std::string> out;
        if (hud.overlay != nullptr) collect(*hud.overlay, size, out);
        return out;
    }
    static void collect(const engine::Control& c, double size, std::vector<std::string>& out) {
        if (auto* l = dynamic_cast<const engine::Label*>(&c); l != nullptr && l->size == size)
            out.push_back(l->text);
        for (const auto& ch : c.children()) collect(*ch, size, out);
    }
    // Buttons under a control, in the order they were built.
    static std::vector<engine::Button*> buttons_under(engine::Control& c) {
        std::vector<engine::Button*> out;
        if (auto* b = dynamic_cast<engine::Button*>(&c)) out.push_back(b);
        for (const auto& ch : c.children()) {
            auto more = buttons_under(*ch);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
};
