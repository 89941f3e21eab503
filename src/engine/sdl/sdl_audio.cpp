#include "engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int ONE_SHOT_GROUP = 1;
// 16-bit mono: the files are, and nothing is panned, so every sound is held at half the
// size a stereo mix would take.
constexpr int FRAME_BYTES = 2;
}  // namespace

// A loop read from its decoded samples at a rate of our own: the mixer's channel only
// carries it (and applies the volume), the resampler fills what the channel would play.
struct SdlAudio::Voice {
    int channel = -1;
    const Sint16* data = nullptr;
    size_t frames = 0;
    double position = 0.0;  // touched only on the audio thread
    std::atomic<double> rate{1.0};

    static void fill(int, void* stream, int len, void* self) {
        auto* v = static_cast<Voice*>(self);
        auto* out = static_cast<Sint16*>(stream);
        const int n = len / FRAME_BYTES;
        if (v->frames < 2) return;
        const double rate = v->rate.load(std::memory_order_relaxed);
        const double end = static_cast<double>(v->frames);
        double pos = v->position;
        for (int i = 0; i < n; ++i) {
            size_t a = static_cast<size_t>(pos);
            if (a >= v->frames) a = 0;
            size_t b = a + 1 == v->frames ? 0 : a + 1;  // the loop wraps to its start
            double f = pos - static_cast<double>(a);
            double s = v->data[a] * (1.0 - f) + v->data[b] * f;
            out[i] = static_cast<Sint16>(std::lround(s));
            pos += rate;
            while (pos >= end) pos -= end;
        }
        v->position = pos;
    }
    static void done(int, void*) {}
};

SdlAudio::SdlAudio() = default;

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto& [loop, v] : voices_) Mix_UnregisterAllEffects(v->channel);
        voices_.clear();
        for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
        chunks_.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open(std::string& why) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound: ") + SDL_GetError();
        return false;
    }
    sdl_started_ = true;
    Mix_Init(MIX_INIT_OGG);
    // No changes allowed: SDL converts for the card, and what we mix stays as asked.
    if (Mix_OpenAudioDevice(RATE, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
        why = std::string("no sound: ") + Mix_GetError();
        return false;
    }
    open_ = true;
    Mix_AllocateChannels(CHANNELS);
    // The first channels are the loops'; the rest play one-shots, the oldest giving way.
    Mix_ReserveChannels(LOOP_CHANNELS);
    Mix_GroupChannels(LOOP_CHANNELS, CHANNELS - 1, ONE_SHOT_GROUP);
    for (int ch = 0; ch < CHANNELS; ++ch) Mix_Volume(ch, 0);
    return true;
}

bool SdlAudio::load(const std::string& id, const std::string& path) {
    if (!open_ || path.empty()) return false;
    if (chunks_.count(id) != 0) return true;  // a playing loop may be reading the first
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (c == nullptr) return false;
    chunks_[id] = c;
    return true;
}

Mix_Chunk* SdlAudio::chunk(const std::string& id) const {
    auto it = chunks_.find(id);
    return it == chunks_.end() ? nullptr : it->second;
}

int SdlAudio::mixer_volume(Bus bus, double volume) const {
    if (!std::isfinite(volume)) return 0;
    double v = std::clamp(volume, 0.0, 1.0) * bus_volume(bus);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

void SdlAudio::apply(int channel) {
    const Channel& c = channels_[static_cast<size_t>(channel)];
    Mix_Volume(channel, mixer_volume(c.bus, c.volume));
}

void SdlAudio::play(const std::string& id, Bus bus, double volume) {
    Mix_Chunk* c = chunk(id);
    if (!open_ || c == nullptr || paused()) return;
    int ch = Mix_GroupAvailable(ONE_SHOT_GROUP);
    if (ch < 0) {
        ch = Mix_GroupOldest(ONE_SHOT_GROUP);
        if (ch < 0) return;
        Mix_HaltChannel(ch);
    }
    // The volume is set before the sound starts, so its first samples are not too loud.
    channels_[static_cast<size_t>(ch)] = {bus, volume, 0};
    apply(ch);
    Mix_PlayChannel(ch, c, 0);
}

Audio::Loop SdlAudio::start_loop(const std::string& id, Bus bus, double volume, double pitch) {
    Mix_Chunk* c = chunk(id);
    if (!open_ || c == nullptr) return 0;
    int ch = -1;
    for (int i = 0; i < LOOP_CHANNELS; ++i)
        if (channels_[static_cast<size_t>(i)].loop == 0) {
            ch = i;
            break;
        }
    if (ch < 0) return 0;
    auto v = std::make_unique<Voice>();
    v->channel = ch;
    v->data = reinterpret_cast<const Sint16*>(c->abuf);
    v->frames = c->alen / FRAME_BYTES;
    v->rate = std::isfinite(pitch) ? std::clamp(pitch, 0.25, 4.0) : 1.0;
    Loop loop = ++last_;
    channels_[static_cast<size_t>(ch)] = {bus, volume, loop};
    apply(ch);
    Mix_RegisterEffect(ch, &Voice::fill, &Voice::done, v.get());
    Mix_PlayChannel(ch, c, -1);
    if (paused()) Mix_Pause(ch);
    voices_[loop] = std::move(v);
    return loop;
}

void SdlAudio::set_loop(Loop loop, double volume, double pitch) {
    auto it = voices_.find(loop);
    if (it == voices_.end()) return;
    Voice& v = *it->second;
    if (std::isfinite(pitch)) v.rate = std::clamp(pitch, 0.25, 4.0);
    channels_[static_cast<size_t>(v.channel)].volume = volume;
    apply(v.channel);
}

void SdlAudio::stop_loop(Loop loop) {
    auto it = voices_.find(loop);
    if (it == voices_.end()) return;
    int ch = it->second->channel;
    Mix_HaltChannel(ch);
    // Under the mixer's lock: once it returns the resampler is not running.
    Mix_UnregisterAllEffects(ch);
    channels_[static_cast<size_t>(ch)] = {};
    Mix_Volume(ch, 0);
    voices_.erase(it);
}

void SdlAudio::levels_changed() {
    if (!open_) return;
    for (int ch = 0; ch < CHANNELS; ++ch) apply(ch);
    if (paused())
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace engine
