/*
 * Turns one finger's or the mouse's position into a vector of length 0 to 1 and draws the stick.
 * The finger field names the owner; reset() frees the stick and zeroes the vector, so no direction
 * lingers after release.
 */
#include "ui/touch_stick.h"

using engine::PointerKind;
using engine::PointerPhase;

void CityStick::reset() {
    finger = NO_FINGER;
    vector = {};
}

bool CityStick::handle(const engine::InputEvent& e) {
    // An inactive stick keeps its last vector until it is reset.
    if (!active || !e.is_pointer()) return false;
    const engine::PointerEvent& p = e.pointer;
    if (p.kind == PointerKind::Touch) {
        // With the centre at x = 150, a press at 185 gives 0.5 to the right; one at 250 is inside
        // CATCH but past the throw of 70, so it is cut to 1.
        if (p.phase == PointerPhase::Down && finger == NO_FINGER &&
            p.pos.distance_to(center) < CATCH) {
            finger = p.finger;
            _aim(p.pos);
            return true;
        }
        if (p.finger != finger) return false;
        // The release is handled but reported as not taken, so it still reaches the controls
        // behind.
        if (p.phase == PointerPhase::Up) {
            reset();
            return false;
        }
        if (p.phase == PointerPhase::Move) {
            _aim(p.pos);
            return true;
        }
        return false;
    }
    if (p.kind == PointerKind::Mouse) {
        // The mouse takes the stick over even from a followed touch.
        if (p.phase == PointerPhase::Down && p.button == 1 && p.pos.distance_to(center) < CATCH) {
            finger = MOUSE;
            _aim(p.pos);
        } else if (p.phase == PointerPhase::Up && p.button == 1 && finger == MOUSE) {
            reset();
        } else if (p.phase == PointerPhase::Move && finger == MOUSE) {
            _aim(p.pos);
        }
    }
    return false;
}

void CityStick::draw(engine::Canvas& c) const {
    if (!active) return;
    c.circle(center, radius + 9.0, Color(0.05f, 0.12f, 0.09f, 0.35f));
    c.ring(center, radius - 2.0, radius + 1.0, Color(0.96f, 0.89f, 0.74f, 0.55f));
    const Vec2 dots[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (Vec2 d : dots)
        c.circle(center + d * (0.66 * radius), 3.0, Color(0.96f, 0.89f, 0.74f, 0.5f));
    c.circle(center + vector * radius, 28.0, Color(0.96f, 0.89f, 0.74f, 0.85f));
}
