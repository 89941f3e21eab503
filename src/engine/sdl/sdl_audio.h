#pragma once
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "engine/audio.h"

struct Mix_Chunk;

namespace engine {

// Sound through SDL_mixer: every sound decoded once into memory, one-shots on a pool of
// channels, loops on channels of their own. A loop plays through a resampler of ours, so
// its pitch can follow the car's speed without a seam. When no device can be opened the
// game is silent and otherwise the same.
class SdlAudio : public Audio {
  public:
    // The files are mono at this rate; the device runs at it too, so SDL converts the
    // whole stream for the sound card rather than each sound, whose loop seams the
    // conversion would blur.
    static constexpr int RATE = 22050;
    static constexpr int LOOP_CHANNELS = 12;
    static constexpr int CHANNELS = 40;

    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default device; false with a reason when there is none.
    bool open(std::string& why);
    bool available() const override { return open_; }

    bool load(const std::string& id, const std::string& path) override;
    void play(const std::string& id, Bus bus, double volume = 1.0) override;
    Loop start_loop(const std::string& id, Bus bus, double volume, double pitch = 1.0) override;
    void set_loop(Loop loop, double volume, double pitch = 1.0) override;
    void stop_loop(Loop loop) override;

  protected:
    void levels_changed() override;

  private:
    struct Voice;
    struct Channel {
        Bus bus = Bus::effects;
        double volume = 0.0;
        Loop loop = 0;  // the loop on this channel, 0 for a one-shot
    };
    int mixer_volume(Bus bus, double volume) const;
    void apply(int channel);
    Mix_Chunk* chunk(const std::string& id) const;

    bool open_ = false;
    bool sdl_started_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::array<Channel, CHANNELS> channels_{};
    std::map<Loop, std::unique_ptr<Voice>> voices_;
    Loop last_ = 0;
};

}  // namespace engine
