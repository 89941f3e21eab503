#pragma once
// The no-overflow check for any screen built of controls. Usage, from any test:
//
//     #include "ui/layout_check.h"
//     EXPECT_TRUE(layout_check::fits(*hud.root));            // the game font, measured
//     EXPECT_TRUE(layout_check::fits(*panel, run.app.canvas()));  // a canvas of your own
//
// It fits the tree first (auto-sized labels, lists), then reports, with the control's path:
//   - a Label, Paragraph or Button whose text is larger than its control;
//   - a control that sticks out of its parent (inside a ScrollBox only sideways or above
//     the top: the content below the box's edge is what scrolls);
//   - two siblings that overlap, unless one is a backdrop (a plain panel or container
//     that wholly holds the other) or covers its whole parent (a layer, a veil).
// Hidden controls and everything under them are skipped.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "engine/platform.h"
#include "engine/text.h"

namespace layout_check {

// Room a button's caption leaves on each side.
constexpr double BUTTON_PAD = 8.0;
// Half a unit of rounding is not an overflow.
constexpr double SLACK = 0.5;

// A canvas that measures with the game font (the fixed advance when the font is missing,
// which the check then reports).
inline engine::RecordingCanvas& measuring_canvas() {
    static engine::RecordingCanvas canvas;
    static const bool ready = [] {
        std::string path = engine::Platform().find_resource("assets/fonts/game-font.ttc");
        if (!path.empty())
            if (auto font = engine::Font::load(path)) canvas.set_font(font);
        return true;
    }();
    (void)ready;
    return canvas;
}

namespace detail {

inline std::string describe(const engine::Control& c) {
    std::string kind = "Control";
    std::string what;
    if (auto* b = dynamic_cast<const engine::Button*>(&c)) {
        kind = "Button", what = b->caption;
    } else if (auto* p = dynamic_cast<const engine::Paragraph*>(&c)) {
        kind = "Paragraph", what = p->text;
    } else if (auto* l = dynamic_cast<const engine::Label*>(&c)) {
        kind = "Label", what = l->text;
    } else if (dynamic_cast<const engine::ScrollBox*>(&c)) {
        kind = "ScrollBox";
    } else if (dynamic_cast<const engine::Panel*>(&c)) {
        kind = "Panel";
    }
    if (what.size() > 36) {
        size_t cut = 36;
        while (cut > 0 && (static_cast<unsigned char>(what[cut]) & 0xc0) == 0x80) --cut;
        what = what.substr(0, cut) + "…";
    }
    for (char& ch : what)
        if (ch == '\n') ch = ' ';
    std::ostringstream out;
    out << kind;
    if (!c.name().empty()) out << "#" << c.name();
    if (!what.empty()) out << " \"" << what << "\"";
    const Rect r = c.global_rect();
    out << " at (" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
    return out.str();
}

inline bool is_text(const engine::Control& c) {
    return dynamic_cast<const engine::Label*>(&c) || dynamic_cast<const engine::Button*>(&c);
}

// A plain panel or container may hold siblings drawn over it.
inline bool backdrop(const engine::Control& c) {
    return !is_text(c) && !dynamic_cast<const engine::ScrollBox*>(&c);
}

inline bool holds(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x - SLACK && inner.y >= outer.y - SLACK &&
           inner.right() <= outer.right() + SLACK && inner.bottom() <= outer.bottom() + SLACK;
}

inline double overlap_area(const Rect& a, const Rect& b) {
    double w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    double h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > SLACK && h > SLACK ? w * h : 0.0;
}

inline void check_text(const engine::Control& c, const engine::Canvas& k,
                       std::vector<std::string>& out) {
    const Rect& r = c.rect();
    if (auto* b = dynamic_cast<const engine::Button*>(&c)) {
        if (b->caption.empty()) return;
        Vec2 s = k.measure_text(b->caption, b->font_size);
        if (s.x > r.w - 2 * BUTTON_PAD + SLACK || s.y > r.h + SLACK)
            out.push_back(describe(c) + ": caption needs " + std::to_string(int(s.x)) + "x" +
                          std::to_string(int(s.y)));
        return;
    }
    auto* l = dynamic_cast<const engine::Label*>(&c);
    if (!l || l->text.empty()) return;
    Vec2 s = l->text_size(k);
    if (s.x > r.w + SLACK || s.y > r.h + SLACK)
        out.push_back(describe(c) + ": text needs " + std::to_string(int(s.x)) + "x" +
                      std::to_string(int(s.y)));
}

inline void walk(const engine::Control& c, const engine::Canvas& k, std::vector<std::string>& out) {
    check_text(c, k, out);
    const bool scrolls = dynamic_cast<const engine::ScrollBox*>(&c) != nullptr;
    const Rect own(0, 0, c.rect().w, c.rect().h);
    std::vector<const engine::Control*> shown;
    for (const auto& ch : c.children())
        if (ch->visible()) shown.push_back(ch.get());
    for (const engine::Control* ch : shown) {
        const Rect& r = ch->rect();
        bool inside =
            scrolls ? r.x >= -SLACK && r.y >= -SLACK && r.right() <= own.w + SLACK : holds(own, r);
        if (own.w > 0 && own.h > 0 && !inside)
            out.push_back(describe(*ch) + ": sticks out of " + describe(c));
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const engine::Control& a = *shown[i];
            const engine::Control& b = *shown[j];
            if (overlap_area(a.rect(), b.rect()) <= 0) continue;
            if (own.w > 0 && (holds(a.rect(), own) || holds(b.rect(), own))) continue;
            if ((backdrop(a) && holds(a.rect(), b.rect())) ||
                (backdrop(b) && holds(b.rect(), a.rect())))
                continue;
            out.push_back(describe(a) + " overlaps " + describe(b));
        }
    }
    for (const engine::Control* ch : shown) walk(*ch, k, out);
}

}  // namespace detail

// Every fault of the tree under `root`, measured on `canvas`; empty when it all fits.
inline std::vector<std::string> problems(engine::Control& root, const engine::Canvas& canvas) {
    root.fit_tree(canvas);
    std::vector<std::string> out;
    if (!canvas.font()) out.push_back("no game font: measured with the fixed advance");
    if (root.visible()) detail::walk(root, canvas, out);
    return out;
}

inline std::vector<std::string> problems(engine::Control& root) {
    return problems(root, measuring_canvas());
}

// For EXPECT_TRUE: the faults, one a line, as the failure message.
inline testing::AssertionResult fits(engine::Control& root, const engine::Canvas& canvas) {
    std::vector<std::string> found = problems(root, canvas);
    if (found.empty()) return testing::AssertionSuccess();
    testing::AssertionResult r = testing::AssertionFailure();
    for (const std::string& p : found) r << "\n  " << p;
    return r;
}

inline testing::AssertionResult fits(engine::Control& root) {
    return fits(root, measuring_canvas());
}

}  // namespace layout_check
