#pragma once
// Looks shared by the phone's pages and the shop: the gold-brown mark of the current
// choice, the cards, and a column whose items grow to their wrapped text.
#include "engine/controls.h"

namespace page_looks {

inline const Color CHOSEN = Color::hex("8a6a2f");
inline const Color CHOSEN_HOVER = Color::hex("9d7b3a");
inline const Color CHOSEN_PRESSED = Color::hex("735725");
inline const Color CARD = Color::hex("2a4d3dd0");
inline const Color CARD_SOFT = Color::hex("24443690");

// The current tab, company, shelf or quantity: gold-brown instead of green.
inline void mark_chosen(engine::Button* b) {
    b->looks.normal.fill = CHOSEN;
    b->looks.hover.fill = CHOSEN_HOVER;
    b->looks.pressed.fill = CHOSEN_PRESSED;
}

// Stacks its children downward with `gap` between them. A child that is a paragraph, or
// a box whose first child is one, takes the height of that paragraph's wrapped text (plus
// the box's padding), measured before each draw, so texts of any length never overlap. The
// column's own height follows; inside a scroll box that is the scrolled height.
class FlowColumn : public engine::Control {
  public:
    FlowColumn(const Rect& r, double gap) : Control(r), gap_(gap) {
        set_mouse_filter(engine::MouseFilter::Ignore);
    }
    // Lays the children out now, without drawing them.
    void fit(const engine::Canvas& c) override {
        double y = 0.0;
        for (const auto& child : children()) {
            engine::Control* item = child.get();
            auto* text = dynamic_cast<engine::Paragraph*>(item);
            double pad = 0.0;
            if (text == nullptr && !item->children().empty()) {
                text = dynamic_cast<engine::Paragraph*>(item->children().front().get());
                if (text != nullptr) pad = text->rect().y;
            }
            double h = item->rect().h;
            if (text != nullptr) {
                const double th = text->content_height(c);
                Rect tr = text->rect();
                tr.h = th;
                text->set_rect(tr);
                h = text == item ? th : th + 2.0 * pad;
            }
            Rect r = item->rect();
            item->set_rect({r.x, y, r.w, h});
            y += h + gap_;
        }
        set_size({rect().w, y > 0.0 ? y - gap_ : 0.0});
    }

  private:
    double gap_;
};

}  // namespace page_looks
