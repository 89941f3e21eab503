#pragma once
// A HUD on the headless canvas with the real font, for building the phone's pages and the
// shop and pressing them as a player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "engine/text.h"
#include "model/economy.h"
#include "test_data.h"
#include "ui/hud.h"
#include "ui/layout_check.h"

inline std::shared_ptr<engine::Font> game_font() {
    static std::shared_ptr<engine::Font> font =
        engine::Font::load(std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-font.ttc");
    return font;
}

class PageRig : public ::testing::Test {
  protected:
    // Where the phone puts its page: under the title and the phone's own tabs.
    static constexpr Rect PAGE{20, 150, 1120, 490};

    engine::Control top{Rect{0, 0, 1280, 720}};
    CityHUD hud{top};
    engine::RecordingCanvas canvas;
    CityEconomy e{42};
    std::vector<std::string> actions;
    std::vector<int64_t> cancelled;

    void SetUp() override {
        HALFWAY_NEEDS_DATA(game_font(), "the game font (scripts/setup.sh puts it in place)");
        canvas.set_font(game_font());
        hud.action.connect([this](std::string id) { actions.push_back(std::move(id)); });
        hud.cancel_order.connect([this](int64_t id) { cancelled.push_back(id); });
    }

    // A wide panel of our own with an empty page area, as the phone gives its pages.
    engine::Control* page() {
        engine::Panel* p = hud.base_panel("我的手机", true);
        return p->add<engine::Control>(PAGE);
    }

    engine::Control* open_panel() const {
        if (hud.overlay == nullptr || hud.overlay->children().empty()) return nullptr;
        return hud.overlay->children().front().get();
    }

    void draw() {
        canvas.begin_frame(1280, 720);
        top.draw_tree(canvas);
    }

    // A press and a release at the button's centre, through the whole tree.
    bool click(engine::Button* b) {
        if (b == nullptr) return false;
        const Vec2 at = b->global_rect().center();
        engine::PointerEvent ev;
        ev.kind = engine::PointerKind::Mouse;
        ev.button = 1;
        ev.pos = at;
        ev.phase = engine::PointerPhase::Down;
        top.handle_pointer(ev);
        ev.phase = engine::PointerPhase::Up;
        top.handle_pointer(ev);
        return true;
    }
    bool click(std::string_view caption) { return click(button(caption)); }

    engine::Button* button(std::string_view caption) { return engine::find_button(top, caption); }

    std::vector<engine::Button*> buttons(std::string_view caption) {
        std::vector<engine::Button*> out;
        collect(top, [&](engine::Control& c) {
            auto* b = dynamic_cast<engine::Button*>(&c);
            if (b != nullptr && b->caption == caption) out.push_back(b);
        });
        return out;
    }

    // Every text on the open panel (labels and paragraphs), in building order.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        if (engine::Control* p = open_panel())
            collect(*p, [&](engine::Control& c) {
                if (auto* l = dynamic_cast<engine::Label*>(&c)) out.push_back(l->text);
            });
        return out;
    }
    bool has_text(std::string_view exact) {
        for (const std::string& t : texts())
            if (t == exact) return true;
        return false;
    }
    std::string text_starting(std::string_view start) {
        for (const std::string& t : texts())
            if (t.starts_with(start)) return t;
        return {};
    }

    // The card (a box) that holds a text beginning with `start`, or null.
    engine::Control* card_with(std::string_view start) {
        engine::Control* found = nullptr;
        if (engine::Control* p = open_panel())
            collect(*p, [&](engine::Control& c) {
                auto* l = dynamic_cast<engine::Label*>(&c);
                if (found == nullptr && l != nullptr && l->text.starts_with(start))
                    found = c.parent();
            });
        return found;
    }
    engine::Button* button_in(engine::Control* card) {
        engine::Button* found = nullptr;
        if (card != nullptr)
            collect(*card, [&](engine::Control& c) {
                if (found == nullptr) found = dynamic_cast<engine::Button*>(&c);
            });
        return found;
    }

    std::vector<std::string> layout_problems() {
        draw();
        engine::Control* p = open_panel();
        if (p == nullptr) return {"no panel open"};
        return layout_check::problems(*p, canvas);
    }

    template <typename F>
    static void collect(engine::Control& c, F&& f) {
        if (!c.visible()) return;
        f(c);
        for (const auto& child : c.children()) collect(*child, f);
    }
};

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}
