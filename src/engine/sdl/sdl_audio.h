#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/sdl/mixer.h"

namespace engine {

// Sound on SDL's audio device through a mixer of ours: short sounds decoded once into
// memory, long loops decoded as they play. When no device can be opened the game is silent
// and otherwise the same.
class SdlAudio : public Audio {
  public:
    // The files are mono at this rate; the device runs at it too.
    static constexpr int RATE = Mixer::RATE;

    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default device; false with a reason when there is none.
    bool open(std::string& why);
    bool available() const override { return mixer_.opened(); }

    bool load(const std::string& id, const std::string& path) override;
    void play(const std::string& id, Bus bus, double volume = 1.0) override;
    Loop start_loop(const std::string& id, Bus bus, double volume, double pitch = 1.0) override;
    void set_loop(Loop loop, double volume, double pitch = 1.0) override;
    void stop_loop(Loop loop) override;

  protected:
    void levels_changed() override;

  private:
    std::shared_ptr<const MixerSound> sound(const std::string& id) const;

    bool sdl_started_ = false;
    Mixer mixer_;
    std::map<std::string, std::shared_ptr<const MixerSound>> sounds_;
    std::map<Loop, int> loops_;  // the mixer's voice of each loop
    Loop last_ = 0;
};

}  // namespace engine
