/*
 * Works out how loud each sound would be and notes it instead of playing it. One-shots and loop
 * starts go into a list with their loudness at that moment, while running loops live in a map
 * whose loudness is worked out again by set_loop and levels_changed.
 */
#include "engine/headless/recording_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/files.h"

namespace engine {

// The volume is clamped before the bus scales it: 1.5 on a bus at 0.5 gives 0.5. NaN and infinity
// count as silence.
double RecordingAudio::heard(Bus bus, double volume) const {
    if (paused() || !std::isfinite(volume)) return 0.0;
    return std::clamp(volume, 0.0, 1.0) * bus_volume(bus);
}

bool RecordingAudio::load(const std::string& id, const std::string& path) {
    // Only a file that is there counts, so a test sees a sound whose file went missing.
    if (!files::size(path)) return false;
    loaded_[id] = path;
    return true;
}

void RecordingAudio::play(const std::string& id, Bus bus, double volume) {
    if (paused()) return;  // nothing starts in the background
    played_.push_back({id, bus, heard(bus, volume), false});
}

Audio::Loop RecordingAudio::start_loop(const std::string& id, Bus bus, double volume,
                                       double pitch) {
    // Counting up first makes the first handle 1, and stopped handles are not reused. Unlike play,
    // a start while paused is still noted, with a loudness of 0.
    Loop loop = ++last_;
    loops_[loop] = {id, bus, volume, pitch, heard(bus, volume)};
    played_.push_back({id, bus, heard(bus, volume), true});
    return loop;
}

void RecordingAudio::set_loop(Loop loop, double volume, double pitch) {
    auto it = loops_.find(loop);
    if (it == loops_.end()) return;
    it->second.volume = volume;
    it->second.pitch = pitch;
    it->second.heard = heard(it->second.bus, volume);
}

void RecordingAudio::stop_loop(Loop loop) {
    loops_.erase(loop);
}

void RecordingAudio::levels_changed() {
    for (auto& [loop, s] : loops_) s.heard = heard(s.bus, s.volume);
}

std::vector<std::string> RecordingAudio::played_ids() const {
    std::vector<std::string> ids;
    for (const Played& p : played_) ids.push_back(p.id);
    return ids;
}

// With several loops of one id, the lowest handle, the oldest, wins. The pointer holds until that
// loop is stopped.
const RecordingAudio::LoopState* RecordingAudio::loop_of(const std::string& id) const {
    for (const auto& [loop, s] : loops_)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace engine
