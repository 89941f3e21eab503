#pragma once
// Touch and mouse events as the backends deliver them, for feeding controls directly.

#include "engine/input.h"

inline engine::InputEvent touch(engine::PointerPhase phase, int finger, Vec2 pos) {
    engine::PointerEvent p;
    p.kind = engine::PointerKind::Touch;
    p.phase = phase;
    p.finger = finger;
    p.pos = pos;
    return engine::InputEvent::of(p);
}

// The left button unless told otherwise; a move carries no button.
inline engine::InputEvent mouse(engine::PointerPhase phase, Vec2 pos, int button = 1) {
    engine::PointerEvent p;
    p.kind = engine::PointerKind::Mouse;
    p.phase = phase;
    p.button = phase == engine::PointerPhase::Move ? 0 : button;
    p.pos = pos;
    return engine::InputEvent::of(p);
}
