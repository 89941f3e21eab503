#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace engine {

// No sound card: what would be played is written down, so tests can ask which sound an
// event made, on which bus and how loud (the sound's volume times its bus's).
class RecordingAudio : public Audio {
  public:
    struct Played {
        std::string id;
        Bus bus = Bus::effects;
        double volume = 0.0;
        bool loop = false;  // the start of a loop
    };
    struct LoopState {
        std::string id;
        Bus bus = Bus::effects;
        double volume = 0.0;  // as set, before the bus
        double pitch = 1.0;
        // What would be heard now: the volume times the bus's, nothing while paused.
        double heard = 0.0;
    };

    bool load(const std::string& id, const std::string& path) override;
    void play(const std::string& id, Bus bus, double volume = 1.0) override;
    Loop start_loop(const std::string& id, Bus bus, double volume, double pitch = 1.0) override;
    void set_loop(Loop loop, double volume, double pitch = 1.0) override;
    void stop_loop(Loop loop) override;

    // Every one-shot and loop start so far, oldest first; clear() forgets them.
    const std::vector<Played>& played() const { return played_; }
    void clear() { played_.clear(); }
    // The ids played since the last clear(), in order.
    std::vector<std::string> played_ids() const;
    // The running loops.
    const std::map<Loop, LoopState>& loops() const { return loops_; }
    // The running loop of this id, or null.
    const LoopState* loop_of(const std::string& id) const;
    // Ids loaded, and the paths they came from.
    const std::map<std::string, std::string>& loaded() const { return loaded_; }

  protected:
    void levels_changed() override;

  private:
    double heard(Bus bus, double volume) const;
    std::vector<Played> played_;
    std::map<Loop, LoopState> loops_;
    std::map<std::string, std::string> loaded_;
    Loop last_ = 0;
};

}  // namespace engine
