#pragma once
// Checks that a panel's texts fit where they are drawn and that no control sticks out of
// its parent: every label's text (measured at its size), every paragraph wrapped at its
// width, every button caption with room to breathe. Children of a scroll box may run past
// its bottom (that is what it scrolls), not past its sides.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/strf.h"
#include "engine/canvas.h"
#include "engine/controls.h"
#include "engine/text.h"

namespace layout_check {

inline constexpr double SLACK = 0.5;         // rounding of measured text
inline constexpr double BUTTON_PADDING = 8;  // a caption keeps this much off each side

// The game font when it is set up, so widths are the real ones; without it the canvas
// measures by its fixed advance, which is as wide as the font for Chinese.
inline std::shared_ptr<engine::Font> game_font() {
    const std::string path = std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-font.ttc";
    return std::filesystem::exists(path) ? engine::Font::load(path) : nullptr;
}

inline bool inside(const Rect& inner, const Rect& outer, bool vertical = true) {
    bool h = inner.x >= outer.x - SLACK && inner.right() <= outer.right() + SLACK;
    bool v = inner.y >= outer.y - SLACK && inner.bottom() <= outer.bottom() + SLACK;
    return h && (v || !vertical);
}

inline std::string describe(const engine::Control& c) {
    if (auto* b = dynamic_cast<const engine::Button*>(&c)) return "button \"" + b->caption + "\"";
    if (auto* l = dynamic_cast<const engine::Label*>(&c)) return "text \"" + l->text + "\"";
    return c.name().empty() ? std::string("control") : c.name();
}

inline std::string rect_text(const Rect& r) {
    return strf("(%.1f, %.1f, %.1f × %.1f)", r.x, r.y, r.w, r.h);
}

// The area a control really covers in its parent's coordinates: a label's text block where
// its alignment puts it, the rect for everything else.
inline Rect drawn_area(const engine::Control& c, const engine::Canvas& canvas) {
    const Rect& r = c.rect();
    auto* label = dynamic_cast<const engine::Label*>(&c);
    if (label == nullptr || dynamic_cast<const engine::Paragraph*>(&c) != nullptr) return r;
    Vec2 size = canvas.measure_text(label->text, label->size);
    double x = label->align == engine::Align::Left     ? r.x
               : label->align == engine::Align::Center ? r.x + (r.w - size.x) / 2
                                                       : r.right() - size.x;
    double y = label->valign == engine::VAlign::Top      ? r.y
               : label->valign == engine::VAlign::Middle ? r.y + (r.h - size.y) / 2
                                                         : r.bottom() - size.y;
    return {x, y, size.x, size.y};
}

inline void check(const engine::Control& c, const engine::Canvas& canvas,
                  std::vector<std::string>& out) {
    if (!c.visible()) return;
    if (auto* p = dynamic_cast<const engine::Paragraph*>(&c)) {
        engine::TextLayout t = canvas.layout_text(p->text, p->size, p->rect().w);
        for (size_t i = 0; i < t.lines.size(); ++i)
            if (t.widths[i] > p->rect().w + SLACK)
                out.push_back(strf("%s: line \"%s\" is %.1f wide in %.1f", describe(c).c_str(),
                                   t.lines[i].c_str(), t.widths[i], p->rect().w));
        if (t.size.y > p->rect().h + SLACK)
            out.push_back(strf("%s: %zu lines take %.1f of %.1f", describe(c).c_str(),
                               t.lines.size(), t.size.y, p->rect().h));
    } else if (auto* b = dynamic_cast<const engine::Button*>(&c)) {
        Vec2 size = canvas.measure_text(b->caption, b->font_size);
        if (size.x > b->rect().w - 2 * BUTTON_PADDING + SLACK || size.y > b->rect().h + SLACK)
            out.push_back(strf("%s: caption %.1f × %.1f in %.1f × %.1f", describe(c).c_str(),
                               size.x, size.y, b->rect().w, b->rect().h));
    }
    if (const engine::Control* parent = c.parent()) {
        const bool scrolled = dynamic_cast<const engine::ScrollBox*>(parent) != nullptr;
        const Rect own{0, 0, parent->rect().w, parent->rect().h};
        const Rect area = drawn_area(c, canvas);
        if (!inside(area, own, !scrolled))
            out.push_back(strf("%s: %s sticks out of its parent %s", describe(c).c_str(),
                               rect_text(area).c_str(), rect_text(own).c_str()));
    }
    for (const auto& child : c.children()) check(*child, canvas, out);
}

// Every problem under `top`, one line each; empty when the layout is sound.
inline std::vector<std::string> problems(const engine::Control& top, const engine::Canvas& canvas) {
    std::vector<std::string> out;
    check(top, canvas, out);
    return out;
}

}  // namespace layout_check
