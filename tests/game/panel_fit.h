#pragma once
// Every text of a panel fits where it is shown: a button's caption inside the button, a
// paragraph's wrapped lines inside its rect, a one-line label inside its parent. Measured
// with the canvas's own text measure at each text's size. Answers one line per overflow.
#include <string>
#include <vector>

#include "core/strf.h"
#include "engine/canvas.h"
#include "engine/controls.h"

namespace panel_fit {

// Room a button keeps free around its caption, each side.
inline constexpr double BUTTON_PADDING = 8.0;

inline void check(const engine::Control& c, const engine::Canvas& canvas,
                  std::vector<std::string>& out) {
    if (!c.visible()) return;
    const Rect& r = c.rect();
    if (const auto* b = dynamic_cast<const engine::Button*>(&c)) {
        Vec2 size = canvas.measure_text(b->caption, b->font_size);
        if (size.x > r.w - 2 * BUTTON_PADDING || size.y > r.h)
            out.push_back(strf("button \"%s\": %.0f x %.0f in %.0f x %.0f", b->caption.c_str(),
                               size.x, size.y, r.w, r.h));
    } else if (const auto* p = dynamic_cast<const engine::Paragraph*>(&c)) {
        Vec2 size = canvas.measure_text(p->text, p->size, r.w);
        if (size.y > r.h)
            out.push_back(
                strf("paragraph \"%s\": %.0f high in %.0f", p->text.c_str(), size.y, r.h));
    } else if (const auto* l = dynamic_cast<const engine::Label*>(&c)) {
        // A label's rect is only a hint; what counts is the box it is drawn on.
        const engine::Control* parent = l->parent();
        Vec2 size = canvas.measure_text(l->text, l->size);
        if (parent != nullptr && !l->text.empty() &&
            (r.x + size.x > parent->rect().w || r.y + size.y > parent->rect().h))
            out.push_back(strf("label \"%s\": to %.0f, %.0f in %.0f x %.0f", l->text.c_str(),
                               r.x + size.x, r.y + size.y, parent->rect().w, parent->rect().h));
    }
    for (const auto& child : c.children()) check(*child, canvas, out);
}

inline std::vector<std::string> overflows(const engine::Control& root,
                                          const engine::Canvas& canvas) {
    std::vector<std::string> out;
    check(root, canvas, out);
    return out;
}

}  // namespace panel_fit
