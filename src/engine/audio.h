#pragma once
#include <array>
#include <string>

namespace engine {

// The three volumes a player sets: the theme, the short sounds of what happens, and the
// street's bed of noise.
enum class Bus { music = 0, effects = 1, ambient = 2 };
constexpr int BUS_COUNT = 3;
const char* bus_name(Bus bus);

// What the game plays. Sounds are loaded once under an id; a one-shot plays to its end, a
// loop runs until it is stopped and can change its volume and pitch while it runs. Volumes
// are 0..1 of the sound's bus, whose own volume the settings give. A sound that was never
// loaded, or a device that could not be opened, plays nothing and breaks nothing.
class Audio {
  public:
    using Loop = int;  // 0 is no loop

    virtual ~Audio() = default;

    // Reads a sound file (OGG or WAV) under an id; false when it cannot be read.
    virtual bool load(const std::string& id, const std::string& path) = 0;
    virtual void play(const std::string& id, Bus bus, double volume = 1.0) = 0;
    virtual Loop start_loop(const std::string& id, Bus bus, double volume, double pitch = 1.0) = 0;
    // Pitch 1 is the sound as made; 2 an octave up. Ignored for a loop that is not running.
    virtual void set_loop(Loop loop, double volume, double pitch = 1.0) = 0;
    virtual void stop_loop(Loop loop) = 0;

    // 0..1; every sound of the bus follows at once, running loops too.
    void set_bus_volume(Bus bus, double volume);
    double bus_volume(Bus bus) const { return buses_[static_cast<int>(bus)]; }
    // Everything holds where it is (the game went to the background) and goes on after.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // A device is playing what is played here.
    virtual bool available() const { return false; }

  protected:
    // The bus volumes or the pause changed.
    virtual void levels_changed() {}

  private:
    std::array<double, BUS_COUNT> buses_{1.0, 1.0, 1.0};
    bool paused_ = false;
};

// No device: everything is accepted and nothing sounds.
class SilentAudio : public Audio {
  public:
    bool load(const std::string&, const std::string&) override { return false; }
    void play(const std::string&, Bus, double) override {}
    Loop start_loop(const std::string&, Bus, double, double) override { return 0; }
    void set_loop(Loop, double, double) override {}
    void stop_loop(Loop) override {}
};

}  // namespace engine
