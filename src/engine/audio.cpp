/*
 * Stores the bus volumes and the pause flag and then calls levels_changed, so an override reads
 * the new values; a non-finite volume or an unchanged pause returns before that.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

const char* bus_name(Bus bus) {
    switch (bus) {
        case Bus::music:
            return "music";
        case Bus::effects:
            return "effects";
        case Bus::ambient:
            return "ambient";
    }
    return "?";
}

void Audio::set_bus_volume(Bus bus, double volume) {
    if (!std::isfinite(volume)) return;
    buses_[static_cast<int>(bus)] = std::clamp(volume, 0.0, 1.0);
    levels_changed();
}

void Audio::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    levels_changed();
}

}  // namespace engine
