/*
 * Works out the height of one panel from its measured body and its number of buttons, then places
 * everything from that sum. build() keeps nothing between calls: parent, page and canvas come in,
 * and the veil holding the new controls goes back. The optional note takes part twice, first to
 * push the panel up, then as a toast drawn over it.
 */
#include "ui/gate_screen.h"

#include <algorithm>

#include "engine/canvas.h"
#include "engine/controls.h"
#include "ui/hud.h"
#include "ui/theme.h"

namespace {

constexpr Rect CANVAS{0, 0, 1280, 720};
constexpr double PANEL_WIDTH = 820.0;
constexpr double MARGIN = 40.0;
constexpr double BODY_TOP = 146.0;
constexpr double BODY_SIZE = 23.0;
// With the full 250, the policy button and three others, the last button ends at 146 + 250 + 28 +
// 4 * 58 + 3 * 10 = 686 inside the panel.
constexpr double BODY_MAX = 250.0;  // a longer body still fits four buttons on the canvas
constexpr double BUTTON_HEIGHT = 58.0;
constexpr double BUTTON_GAP = 10.0;
constexpr double NOTE_SIZE = 23.0;  // the HUD toast's
constexpr double NOTE_WRAP = PANEL_WIDTH - 32.0;

const Color VEIL = Color::hex("0e231e").with_alpha(0.88f);

engine::Label* centred(const std::string& value, double y, double size, engine::Control* p) {
    engine::Label* l = CityHUD::text(value, {0, y}, size, p);
    l->set_rect({0, y, PANEL_WIDTH, size * 1.5});
    l->align = engine::Align::Center;
    return l;
}

}  // namespace

engine::Control* CityGateScreen::build(engine::Control& parent, const Page& page,
                                       const engine::Canvas& canvas) {
    auto* veil = parent.add<engine::Veil>(VEIL);
    veil->set_rect(CANVAS);
    veil->set_name("gate");
    const double w = PANEL_WIDTH - 2 * MARGIN;
    const double body = std::min(BODY_MAX, canvas.measure_text(page.body, BODY_SIZE, w).y);
    // The policy button is not in page.buttons, hence the extra one.
    const double buttons = static_cast<double>(page.buttons.size() + 1);
    const double height =
        BODY_TOP + body + 28 + buttons * BUTTON_HEIGHT + (buttons - 1) * BUTTON_GAP + 30;
    // The note's toast, as wide as the panel so that a long address takes few lines, grows
    // upward from the HUD's toast line; the panel rises above it as far as the screen allows.
    double note_height = 0.0;
    if (!page.note.empty())
        note_height = std::max(CityHUD::TOAST_MIN_HEIGHT,
                               canvas.measure_text(page.note, NOTE_SIZE, NOTE_WRAP).y + 20.0);
    double top = (CANVAS.h - height) / 2;
    if (note_height > 0) top = std::min(top, CityHUD::TOAST_BOTTOM - note_height - 8 - height);
    // The top margin of 8 wins over the room for the toast, so a tall panel can reach under the
    // note.
    engine::Panel* p =
        CityHUD::panel({(CANVAS.w - PANEL_WIDTH) / 2, std::max(8.0, top), PANEL_WIDTH, height},
                       theme::PANEL, veil);
    p->set_mouse_filter(engine::MouseFilter::Stop);  // nothing reaches the game through it

    centred(TITLE, 20, 44, p);
    centred(page.heading, 88, 30, p)->color = theme::HEADING;
    CityHUD::paragraph(page.body, {MARGIN, BODY_TOP, w, body}, BODY_SIZE, p);

    // The gaps repeat those summed in height; changing one without the other moves the last button
    // off its bottom margin.
    double y = BODY_TOP + body + 28;
    engine::Button* policy =
        CityHUD::button(POLICY, {MARGIN, y, w, BUTTON_HEIGHT}, page.read_policy, p);
    policy->set_disabled(!page.policy_enabled);
    for (const auto& [caption, pressed] : page.buttons) {
        y += BUTTON_HEIGHT + BUTTON_GAP;
        CityHUD::button(caption, {MARGIN, y, w, BUTTON_HEIGHT}, pressed, p);
    }
    if (note_height > 0) {
        engine::BoxStyle look = CityHUD::box(theme::TOAST);
        look.border = theme::TOAST_EDGE;
        look.border_width = 2.0;
        // A child of the veil, so it is placed in canvas units and leaves together with the veil;
        // added after the panel, so it lies on top.
        auto* toast = veil->add<engine::Panel>(
            Rect{(CANVAS.w - PANEL_WIDTH) / 2, CityHUD::TOAST_BOTTOM - note_height, PANEL_WIDTH,
                 note_height},
            look);
        toast->set_name("gate_note");
        toast->set_mouse_filter(engine::MouseFilter::Ignore);
        // The wrap width and size are those note_height was measured with, and its extra 20 gives
        // 10 above and below.
        engine::Paragraph* text =
            CityHUD::paragraph(page.note, {16, 10, NOTE_WRAP, note_height - 20}, NOTE_SIZE, toast);
        text->valign = engine::VAlign::Middle;
    }
    return veil;
}
