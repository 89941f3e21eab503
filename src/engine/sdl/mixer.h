#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound as the mixer holds it: mono 16-bit samples at the mixer's rate, decoded whole, or
// the file's own bytes for a long sound decoded while it plays (a few kilobytes of decoder
// state in place of megabytes of samples).
struct MixerSound {
    std::vector<int16_t> samples;  // decoded whole, or
    std::vector<uint8_t> ogg;      // an Ogg Vorbis file, mono at the mixer's rate
    size_t frames = 0;             // its length either way
    bool streamed() const { return !ogg.empty(); }
};

// Sound mixed by us on SDL's audio device: mono 16-bit at one rate, each voice read through
// a linear resampler (so a loop's pitch can follow the car without a seam) and scaled by a
// gain that glides to a new value over one buffer instead of stepping (no click).
//
// The game's thread starts, changes and stops voices; the device's thread mixes them. Both
// meet under SDL's lock of the device, or under none when there is no device and `mix` is
// called directly (the tests do).
class Mixer {
  public:
    static constexpr int RATE = 22050;
    // Sounds longer than this are streamed rather than decoded whole.
    static constexpr double STREAM_SECONDS = 4.0;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Reads an Ogg Vorbis or WAV file (through SDL's reader, so a path inside an APK works).
    // Null with a reason when it is not a sound this mixer can play.
    static std::shared_ptr<const MixerSound> read(const std::string& path, std::string& why,
                                                  double stream_seconds = STREAM_SECONDS);
    // The same from bytes in memory.
    static std::shared_ptr<const MixerSound> read_bytes(std::vector<uint8_t> bytes,
                                                        std::string& why,
                                                        double stream_seconds = STREAM_SECONDS);

    // Opens the default device; false with a reason when there is none.
    bool open(std::string& why);
    bool opened() const { return device_ != 0; }
    // Closes the device; every voice stops.
    void close();

    static constexpr int BUSES = 3;
    // A voice id (never 0), or 0 when every voice is taken and none may give way. Its gain is
    // `volume` times its bus's gain; `rate` is the pitch (1 as made).
    int start(std::shared_ptr<const MixerSound> sound, bool loop, int bus, double volume,
              double rate = 1.0);
    void set(int voice, double volume, double rate);
    // Every voice of the bus follows at once.
    void set_bus(int bus, double gain);
    void stop(int voice);
    bool playing(int voice) const;
    void set_paused(bool paused);

    // Fills `frames` samples with the mix. The device's thread calls it; without a device it
    // may be called directly.
    void mix(int16_t* out, int frames);

    static constexpr int VOICES = 40;
    static constexpr int LOOP_VOICES = 12;  // loops never take a one-shot's place, nor it theirs

  private:
    struct Voice;
    class Lock;
    static void callback(void* self, uint8_t* stream, int len);
    Voice* find(int voice) const;

    uint32_t device_ = 0;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<float> sum_;
    double buses_[BUSES] = {1.0, 1.0, 1.0};
    int last_ = 0;
    uint64_t started_ = 0;  // the order voices were started in, for the oldest to give way
};

}  // namespace engine
