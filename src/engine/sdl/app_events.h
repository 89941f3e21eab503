#pragma once
// The application's own notices in SDL's queue (to the background and back, the system
// ending the app) in the loop's terms. The window's backend and the headless one both read
// them, so a test without a window hears them the way a phone sends them.
#include <SDL_events.h>

#include "engine/backend.h"

namespace engine {

// False for every other event.
inline bool app_event(const SDL_Event& ev, BackendEvent& out) {
    switch (ev.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.type = BackendEvent::Type::Close;
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            out.type = BackendEvent::Type::Pause;
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            out.type = BackendEvent::Type::Resume;
            return true;
        default:
            return false;
    }
}

}  // namespace engine
