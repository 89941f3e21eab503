/*
 * Follows one press on the brake pad and draws the pad. The finger field says who holds it: a
 * touch id, MOUSE or NO_FINGER, and nobody else can take it until reset(). The holding touch's
 * press, moves and release are consumed, while mouse events act on the brake and are still passed
 * on.
 */
#include "ui/touch_brake.h"

#include "ui/theme.h"

using engine::PointerKind;
using engine::PointerPhase;

void CityBrake::reset() {
    finger = NO_FINGER;
    pressed = false;
}

bool CityBrake::handle(const engine::InputEvent& e) {
    // Any event at all, a key included, lets go of a brake that is switched off.
    if (!active || !visible) {
        reset();
        return false;
    }
    if (!e.is_pointer()) return false;
    const engine::PointerEvent& p = e.pointer;
    if (p.kind == PointerKind::Touch) {
        if (p.phase == PointerPhase::Down && finger == NO_FINGER && area.contains(p.pos)) {
            finger = p.finger;
            pressed = true;
            return true;
        }
        // Both markers are negative, so this turns away touches while the pad is free or held by
        // the mouse, and then other fingers.
        if (finger < 0 || p.finger != finger) return false;
        if (p.phase == PointerPhase::Up) {
            reset();
            return true;
        }
        if (p.phase == PointerPhase::Move) {
            // Sliding off releases it, sliding back brakes again.
            pressed = area.contains(p.pos);
            return true;
        }
        return false;
    }
    if (p.kind == PointerKind::Mouse) {
        // Mouse moves are not followed: once pressed, the brake holds until the button is
        // released, even outside the pad.
        if (p.phase == PointerPhase::Down && p.button == 1 && finger == NO_FINGER &&
            area.contains(p.pos)) {
            finger = MOUSE;
            pressed = true;
        } else if (p.phase == PointerPhase::Up && p.button == 1 && finger == MOUSE) {
            reset();
        }
    }
    return false;
}

void CityBrake::draw(engine::Canvas& c) const {
    if (!visible) return;
    Color fill = pressed ? theme::BUTTON_HOVER : theme::BUTTON_PRESSED;
    c.rounded_box(area, 14.0, fill.with_alpha(0.92f), theme::BUTTON_BORDER, 1.5);
    engine::TextStyle style;
    style.size = 30;
    style.color = theme::CREAM;
    style.align = engine::Align::Center;
    style.valign = engine::VAlign::Middle;
    c.text(area.center(), "刹车", style);
}
