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
//     the top: the content below the box's edge is what scrolls; inside a layer as large as
//     the canvas that does not fill the screen, such as the HUD's root, out of the screen,
//     whose sides beyond the canvas a wide screen shows);
//   - two siblings that overlap, unless one is a backdrop (a plain panel or container
//     that wholly holds the other) or covers its whole parent (a layer, a veil);
//   - a line of text, as the wrapper breaks it at the control's width, that starts with a
//     closing mark, a middle dot or a dash, or ends with an opening mark; a paragraph whose
//     last line is one Chinese character or a lone number and its measure word while the
//     line above could give it one more;
//   - a dialog (the panel named "dialog") taller than its content needs: room left below
//     its last choice, a text box taller than its text, a text that scrolls while the screen
//     has room for more of it, or a scrolling box that shows part of a line.
// Hidden controls and everything under them are skipped.
//
// `covered_labels` checks the world's labels against the HUD over them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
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

// ---- line breaking, as Chinese is set ----

// The code points of a UTF-8 line.
inline std::u32string code_points(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        char32_t cp = len == 1 ? lead : lead & (0x7f >> len);
        for (size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += len;
    }
    return out;
}

inline bool closing_mark(char32_t c) {
    return std::u32string_view(U"。，、；：？！…）》」』】”’.,;:?!)%").find(c) !=
           std::u32string_view::npos;
}
inline bool opening_mark(char32_t c) {
    return std::u32string_view(U"（《「『【“‘([").find(c) != std::u32string_view::npos;
}
inline bool chinese(char32_t c) {
    return c >= 0x3400 && c <= 0x9fff;
}

// A last line that reads as left over: one character, or a number with at most one
// character after it, and closing marks.
inline bool left_over(std::u32string_view line) {
    size_t n = 0;
    while (n < line.size() && !closing_mark(line[n])) ++n;
    for (size_t k = n; k < line.size(); ++k)
        if (!closing_mark(line[k])) return false;
    const std::u32string_view body = line.substr(0, n);
    if (body.size() == 1 && chinese(body[0])) return true;
    size_t digits = 0;
    while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') ++digits;
    return digits > 0 &&
           (digits == body.size() || (digits + 1 == body.size() && chinese(body.back())));
}

inline void check_lines(const engine::Control& c, const std::string& text, double size,
                        double width, const engine::Canvas& k, std::vector<std::string>& out) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string para = text.substr(start, nl - start);
        start = nl + 1;
        const std::vector<std::string> lines = k.layout_text(para, size, width).lines;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::u32string cps = code_points(lines[i]);
            const size_t first = cps.find_first_not_of(U' ');
            if (first == std::u32string::npos) continue;
            const char32_t head = cps[first], tail = cps[cps.find_last_not_of(U' ')];
            if (closing_mark(head) || head == U'·' || head == U'—')
                out.push_back(describe(c) + ": a line starts with a mark: " + lines[i]);
            if (opening_mark(tail))
                out.push_back(describe(c) + ": a line ends with an opening mark: " + lines[i]);
        }
        if (width > 0 && lines.size() >= 2 && left_over(code_points(lines.back()))) {
            // Could the line above give its last character and still leave one?
            const std::u32string above = code_points(lines[lines.size() - 2]);
            std::string last_of_above;
            if (above.size() >= 2) {
                const std::string& a = lines[lines.size() - 2];
                size_t cut = a.size();
                do --cut;
                while (cut > 0 && (static_cast<unsigned char>(a[cut]) & 0xc0) == 0x80);
                last_of_above = a.substr(cut);
            }
            if (!last_of_above.empty() &&
                k.measure_text(last_of_above + lines.back(), size).x <= width + SLACK)
                out.push_back(describe(c) + ": its last line is left alone: " + lines.back());
        }
        if (nl == text.size()) break;
    }
}

// ---- dialogs ----

// Room a dialog may leave below its last choice, and where its choices must stay above (the
// tallest toast) and its top below.
constexpr double DIALOG_MARGIN = 32.0;
constexpr double CHOICES_LINE = 580.0;
constexpr double DIALOG_TOP = 40.0;

inline void check_dialog(const engine::Control& d, const engine::Canvas& k,
                         std::vector<std::string>& out) {
    const Rect box = d.global_rect();
    double lowest = 0.0, choices_bottom = 0.0;
    const engine::ScrollBox* body = nullptr;
    for (const auto& ch : d.children()) {
        if (!ch->visible()) continue;
        lowest = std::max(lowest, ch->rect().bottom());
        if (auto* s = dynamic_cast<const engine::ScrollBox*>(ch.get())) body = s;
        if (dynamic_cast<const engine::Button*>(ch.get()) && ch->rect().y > 80)
            choices_bottom = std::max(choices_bottom, ch->global_rect().bottom());
    }
    if (box.h - lowest > DIALOG_MARGIN + SLACK)
        out.push_back(describe(d) + ": " + std::to_string(int(box.h - lowest)) +
                      " units empty below its content");
    if (choices_bottom > CHOICES_LINE + SLACK)
        out.push_back(describe(d) + ": a choice reaches under the toast");
    if (body == nullptr || body->children().empty()) return;
    const auto* text = dynamic_cast<const engine::Paragraph*>(body->children().front().get());
    if (text == nullptr) return;
    const double needed = text->content_height(k);
    const double shown = body->rect().h;
    const double line = k.measure_text("目", text->size).y;
    if (shown > needed + SLACK)
        out.push_back(describe(*body) + ": taller than its text by " +
                      std::to_string(int(shown - needed)));
    if (needed > shown + SLACK) {
        const double room = (box.y - DIALOG_TOP) + (CHOICES_LINE - choices_bottom);
        if (room >= line)
            out.push_back(describe(*body) + ": scrolls while the screen has room for " +
                          std::to_string(int(room)) + " more");
        const double lines = shown / line;
        if (std::abs(lines - std::round(lines)) > 0.02)
            out.push_back(describe(*body) + ": shows part of a line");
    }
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
    const bool wraps = dynamic_cast<const engine::Paragraph*>(&c) != nullptr;
    check_lines(c, l->text, l->size, wraps ? r.w : 0.0, k, out);
}

inline void walk(const engine::Control& c, const engine::Canvas& k, std::vector<std::string>& out) {
    check_text(c, k, out);
    if (c.name() == "dialog") check_dialog(c, k, out);
    const bool scrolls = dynamic_cast<const engine::ScrollBox*>(&c) != nullptr;
    const Rect own(0, 0, c.rect().w, c.rect().h);
    // The HUD's root holds the groups that stand at the screen's edges: its children keep to
    // the screen. A veil or a scene fills the screen with its backdrop and keeps its content
    // on the canvas, in the middle.
    Rect area = own;
    if (own.w >= 1280 - SLACK && own.h >= 720 - SLACK && !c.fills_screen()) {
        const Rect screen = k.screen();
        const Vec2 at = c.global_rect().position();
        area = {screen.x - at.x, screen.y - at.y, screen.w, screen.h};
    }
    std::vector<const engine::Control*> shown;
    for (const auto& ch : c.children())
        if (ch->visible()) shown.push_back(ch.get());
    for (const engine::Control* ch : shown) {
        const Rect& r = ch->rect();
        bool inside =
            scrolls ? r.x >= -SLACK && r.y >= -SLACK && r.right() <= own.w + SLACK : holds(area, r);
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

// What of the screen the HUD under `hud_root` covers: every shown control that is not a
// full-screen layer, and `drawn` (what it draws without controls: the stick, the brake).
inline std::vector<Rect> hud_cover(const engine::Control& hud_root, std::vector<Rect> drawn = {}) {
    std::vector<Rect> out = std::move(drawn);
    std::function<void(const engine::Control&)> add = [&](const engine::Control& c) {
        for (const auto& ch : c.children()) {
            if (!ch->visible()) continue;
            const Rect r = ch->global_rect();
            if (r.w < 1280 || r.h < 720) {
                if (r.w > 0 && r.h > 0) out.push_back(r);
            }
            add(*ch);
        }
    };
    if (hud_root.visible()) add(hud_root);
    return out;
}

// The world's texts among `world_calls` (a frame's drawing of the world layer, canvas units)
// that lie partly under `cover`, each with the plate drawn just before it when it has one.
// `screen` is what the window shows of the canvas.
inline std::vector<std::string> covered_labels(std::span<const engine::Canvas::Call> world_calls,
                                               const std::vector<Rect>& cover,
                                               const Rect& screen = {0, 0, 1280, 720}) {
    std::vector<std::string> out;
    for (size_t i = 0; i < world_calls.size(); ++i) {
        const engine::Canvas::Call& t = world_calls[i];
        if (t.kind != engine::Canvas::Kind::Text) continue;
        Rect box = t.bounds;
        if (i > 0 && world_calls[i - 1].kind == engine::Canvas::Kind::RoundedBox &&
            detail::holds(world_calls[i - 1].bounds, t.bounds))
            box = world_calls[i - 1].bounds;
        // Off the screen it is nobody's.
        if (box.right() <= screen.x || box.bottom() <= screen.y || box.x >= screen.right() ||
            box.y >= screen.bottom())
            continue;
        for (const Rect& c : cover)
            if (detail::overlap_area(box, c) > 0) {
                std::ostringstream s;
                s << "\"" << t.text << "\" at (" << box.x << "," << box.y << " " << box.w << "x"
                  << box.h << ") under (" << c.x << "," << c.y << " " << c.w << "x" << c.h << ")";
                out.push_back(s.str());
                break;
            }
    }
    return out;
}

}  // namespace layout_check
