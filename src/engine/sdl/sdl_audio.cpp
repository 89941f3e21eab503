/*
 * Keeps loaded sounds by id and maps loop handles to mixer voices, passing levels and pause on to
 * the mixer. `open` must succeed before `load` accepts a file, and `play` and `start_loop` find
 * only what `load` has stored.
 */
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

namespace engine {

SdlAudio::SdlAudio() = default;

SdlAudio::~SdlAudio() {
    // The device must be closed before the subsystem it runs on is quit.
    mixer_.close();
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open(std::string& why) {
    if (mixer_.opened()) return true;
    if (!sdl_started_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = std::string("no sound: ") + SDL_GetError();
            return false;
        }
        // Kept even if the device then fails to open, so a retry does not start the subsystem a
        // second time.
        sdl_started_ = true;
    }
    if (!mixer_.open(why)) return false;
    levels_changed();
    return true;
}

bool SdlAudio::load(const std::string& id, const std::string& path) {
    if (!mixer_.opened() || path.empty()) return false;
    if (sounds_.count(id) != 0) return true;
    std::string why;
    auto s = Mixer::read(path, why);
    if (!s) {
        std::fprintf(stderr, "halfway: sound %s not loaded: %s\n", path.c_str(), why.c_str());
        return false;
    }
    sounds_[id] = std::move(s);
    return true;
}

std::shared_ptr<const MixerSound> SdlAudio::sound(const std::string& id) const {
    auto it = sounds_.find(id);
    return it == sounds_.end() ? nullptr : it->second;
}

void SdlAudio::play(const std::string& id, Bus bus, double volume) {
    auto s = sound(id);
    // A one-shot asked for while paused is dropped, not played later; `start_loop` has no such
    // test.
    if (!s || paused()) return;
    mixer_.start(std::move(s), false, static_cast<int>(bus), volume);
}

Audio::Loop SdlAudio::start_loop(const std::string& id, Bus bus, double volume, double pitch) {
    auto s = sound(id);
    if (!s) return 0;
    const int voice = mixer_.start(std::move(s), true, static_cast<int>(bus), volume, pitch);
    if (voice == 0) return 0;
    // Handles count up from 1, leaving 0 to mean failure.
    loops_[++last_] = voice;
    return last_;
}

void SdlAudio::set_loop(Loop loop, double volume, double pitch) {
    auto it = loops_.find(loop);
    if (it != loops_.end()) mixer_.set(it->second, volume, pitch);
}

void SdlAudio::stop_loop(Loop loop) {
    auto it = loops_.find(loop);
    if (it == loops_.end()) return;
    mixer_.stop(it->second);
    loops_.erase(it);
}

// `open` calls this too, so levels set before there was a device reach the mixer.
void SdlAudio::levels_changed() {
    for (int b = 0; b < BUS_COUNT; ++b) mixer_.set_bus(b, bus_volume(static_cast<Bus>(b)));
    mixer_.set_paused(paused());
}

}  // namespace engine
