#pragma once
// Finds what a player would see as broken in a built screen: a text wider or taller than
// the place it was given, a control sticking out of its parent, two siblings on top of
// each other. Texts are measured with the canvas's font, so use the real one. Lay the
// screen out first (draw it once): some columns fit their items while drawing.
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/canvas.h"
#include "engine/controls.h"

namespace page_check {

constexpr double SLACK = 0.5;
constexpr double BUTTON_PAD = 6.0;  // caption room kept on each side of a button

inline std::string describe(const engine::Control& c) {
    if (auto* b = dynamic_cast<const engine::Button*>(&c)) return "button \"" + b->caption + "\"";
    if (auto* l = dynamic_cast<const engine::Label*>(&c)) return "text \"" + l->text + "\"";
    return std::string(typeid(c).name());
}

// Where a control's ink is, in its parent's coordinates: a single-line label draws its
// measured text from its anchor (its rect is only a hint), everything else fills its rect.
inline Rect ink(const engine::Control& c, const engine::Canvas& canvas) {
    const Rect& r = c.rect();
    auto* label = dynamic_cast<const engine::Label*>(&c);
    if (label == nullptr || dynamic_cast<const engine::Paragraph*>(&c) != nullptr) return r;
    const Vec2 m = canvas.measure_text(label->text, label->size);
    const double kx = label->align == engine::Align::Left     ? 0.0
                      : label->align == engine::Align::Center ? 0.5
                                                              : 1.0;
    const double ky = label->valign == engine::VAlign::Top      ? 0.0
                      : label->valign == engine::VAlign::Middle ? 0.5
                                                                : 1.0;
    return {r.x + kx * r.w - kx * m.x, r.y + ky * r.h - ky * m.y, m.x, m.y};
}

inline bool inside(const Rect& in, const Rect& out, bool vertical) {
    if (in.x < out.x - SLACK || in.right() > out.right() + SLACK) return false;
    return !vertical || (in.y >= out.y - SLACK && in.bottom() <= out.bottom() + SLACK);
}

inline void check_tree(const engine::Control& c, const engine::Canvas& canvas,
                       std::vector<std::string>& problems) {
    if (!c.visible()) return;
    const std::string name = describe(c);
    if (auto* b = dynamic_cast<const engine::Button*>(&c)) {
        const Vec2 m = canvas.measure_text(b->caption, b->font_size);
        if (m.x > c.rect().w - 2 * BUTTON_PAD + SLACK || m.y > c.rect().h + SLACK)
            problems.push_back(name + " caption does not fit");
    } else if (auto* p = dynamic_cast<const engine::Paragraph*>(&c)) {
        const engine::TextLayout t = canvas.layout_text(p->text, p->size, c.rect().w);
        if (t.size.y > c.rect().h + SLACK) problems.push_back(name + " is taller than its box");
        for (double w : t.widths)
            if (w > c.rect().w + SLACK) problems.push_back(name + " has a line wider than its box");
    }
    // Children: inside this control (a scroll box's only across), not over each other.
    const bool scrolls = dynamic_cast<const engine::ScrollBox*>(&c) != nullptr;
    const Rect own(0, 0, c.rect().w, c.rect().h);
    std::vector<std::pair<Rect, const engine::Control*>> placed;
    for (const auto& child : c.children()) {
        if (!child->visible()) continue;
        const Rect r = ink(*child, canvas);
        if (!inside(r, own, !scrolls))
            problems.push_back(describe(*child) + " sticks out of " + name);
        if (r.w > 0 && r.h > 0) {
            for (const auto& [other, who] : placed)
                if (r.grown(-SLACK).intersects(other))
                    problems.push_back(describe(*child) + " overlaps " + describe(*who));
            placed.push_back({r, child.get()});
        }
        check_tree(*child, canvas, problems);
    }
}

// Every problem found under `root`, one line each; empty when the screen is clean.
inline std::vector<std::string> layout_problems(const engine::Control& root,
                                                const engine::Canvas& canvas) {
    std::vector<std::string> problems;
    check_tree(root, canvas, problems);
    return problems;
}

}  // namespace page_check
