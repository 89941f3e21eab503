/*
 * Decodes Ogg Vorbis and WAV bytes into sounds and mixes the running voices into one 16-bit
 * stream. `read` hands its bytes to `read_bytes`; `start` wraps the resulting sound in a primed
 * Voice and puts it in a slot, and `mix` pulls samples from each taken slot, adding them up as
 * floats. A slot is free when it is null or its voice has id 0. `start`, `set`, `stop`, `playing`
 * and `set_bus` take Lock, while `mix` takes none, because SDL already holds the device's lock
 * around the callback.
 */
#include "engine/sdl/mixer.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// An Ogg file read from memory by libvorbisfile.
struct MemoryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    // Follows fread: only whole items are copied and counted. With 10 bytes left, 5 items of 4
    // bytes give min(5, 10 / 4) = 2 items, so 8 bytes. `at` must stay within `size`, or the
    // subtraction would wrap.
    static size_t read(void* ptr, size_t size, size_t count, void* self) {
        auto* r = static_cast<MemoryReader*>(self);
        if (size == 0) return 0;
        const size_t n = std::min(count, (r->size - r->at) / size);
        std::memcpy(ptr, r->data + r->at, n * size);
        r->at += n * size;
        return n;
    }
    // Follows fseek: 0 on success, -1 outside the data with `at` left alone. The position just
    // past the last byte is allowed.
    static int seek(void* self, ogg_int64_t offset, int whence) {
        auto* r = static_cast<MemoryReader*>(self);
        ogg_int64_t base = whence == SEEK_CUR   ? ogg_int64_t(r->at)
                           : whence == SEEK_END ? ogg_int64_t(r->size)
                                                : 0;
        const ogg_int64_t to = base + offset;
        if (to < 0 || to > ogg_int64_t(r->size)) return -1;
        r->at = size_t(to);
        return 0;
    }
    static long tell(void* self) { return long(static_cast<MemoryReader*>(self)->at); }
};

// No close callback: the bytes belong to someone else, so ov_clear has nothing to close.
constexpr ov_callbacks MEMORY_CALLBACKS{&MemoryReader::read, &MemoryReader::seek, nullptr,
                                        &MemoryReader::tell};
constexpr int HOST_BIG_ENDIAN = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;

// An open decoder over bytes that outlive it.
struct OggDecoder {
    MemoryReader reader;
    OggVorbis_File file{};
    bool open = false;

    explicit OggDecoder(const std::vector<uint8_t>& bytes) {
        reader.data = bytes.data();
        reader.size = bytes.size();
        open = ov_open_callbacks(&reader, &file, nullptr, 0, MEMORY_CALLBACKS) == 0;
    }
    ~OggDecoder() {
        if (open) ov_clear(&file);
    }
    // libvorbisfile holds the address of `reader`, so a copied decoder would go on reading through
    // the first one's, and both would clear the same state.
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;
    // Samples into `out`, 0 at the end, negative on damage.
    long read(int16_t* out, int max_samples) {
        int section = 0;
        // ov_read counts bytes, hence the 2 on the way in and the halving on the way out. It may
        // return fewer samples than asked for before the end; only 0 means the end.
        const long got = ov_read(&file, reinterpret_cast<char*>(out), max_samples * 2,
                                 HOST_BIG_ENDIAN, 2, 1, &section);
        return got < 0 ? got : got / 2;
    }
};

// Samples of any format, channels and rate, as mono 16-bit at the mixer's rate.
bool convert(const void* data, size_t bytes, SDL_AudioFormat format, int channels, int rate,
             std::vector<int16_t>& out, std::string& why) {
    SDL_AudioCVT cvt;
    // 0 means the format already fits and the bytes pass through unchanged; a positive result
    // means SDL_ConvertAudio has to run.
    const int built =
        SDL_BuildAudioCVT(&cvt, format, Uint8(channels), rate, AUDIO_S16SYS, 1, Mixer::RATE);
    if (built < 0) {
        why = std::string("cannot convert: ") + SDL_GetError();
        return false;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate result, not just the
    // input: 8-bit mono at 11025 Hz, for one, grows fourfold.
    std::vector<Uint8> work(bytes * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), data, bytes);
    size_t converted = bytes;
    if (built > 0) {
        cvt.buf = work.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            why = std::string("cannot convert: ") + SDL_GetError();
            return false;
        }
        converted = size_t(cvt.len_cvt);
    }
    out.resize(converted / 2);
    std::memcpy(out.data(), work.data(), out.size() * 2);
    return true;
}

}  // namespace

// One voice: where it is in its sound, its gain and pitch, and for a streamed sound its
// decoder and the samples decoded ahead.
struct Mixer::Voice {
    int id = 0;  // 0 while free
    bool loop = false;
    int bus = 0;
    uint64_t order = 0;
    std::shared_ptr<const MixerSound> sound;
    double volume = 0.0;  // asked
    double gain = -1.0;   // reached at the end of the last buffer; <0 before the first
    double rate = 1.0;
    // The resampler: between `cur` (sample `index`) and `next`, `frac` of the way.
    double frac = 0.0;
    int32_t cur = 0;
    int32_t next = 0;
    size_t index = 0;
    // Runs ahead of `index`, since `cur` and `next` are already read: for a sound of two or more
    // frames it is 2 after `prime`, while `index` is 0.
    size_t read_at = 0;  // the source sample read next
    std::unique_ptr<OggDecoder> decoder;
    std::vector<int16_t> ahead;
    size_t ahead_at = 0;
    // While set, a stream gives silence; a loop tries again with its next rewind.
    bool failed = false;

    // Gives the next source sample whatever the storage. A one-shot past its end gives 0, and a
    // loop starts over: with 3 frames the order is 0, 1, 2, 0. A rewind must also drop `ahead`, or
    // leftover samples from before it would be played first.
    int32_t read() {
        const MixerSound& s = *sound;
        if (read_at >= s.frames) {
            if (!loop) return 0;
            read_at = 0;
            if (decoder) failed = ov_pcm_seek(&decoder->file, 0) != 0;
            ahead.clear();
            ahead_at = 0;
        }
        // Counted before any decoding, so a stream that runs short still keeps time and ends after
        // `frames` samples.
        ++read_at;
        if (!decoder) return s.samples[read_at - 1];
        while (ahead_at >= ahead.size()) {
            if (failed) return 0;
            ahead.resize(2048);
            const long got = decoder->read(ahead.data(), int(ahead.size()));
            if (got <= 0) {
                // Shorter than it said (or damaged): what is missing is silence.
                ahead.clear();
                ahead_at = 0;
                if (got < 0) failed = true;
                return 0;
            }
            ahead.resize(size_t(got));
            ahead_at = 0;
        }
        return ahead[ahead_at++];
    }

    // `start` calls this before the voice has a slot, so a stream's first block is decoded without
    // holding up the device's thread.
    void prime() {
        read_at = 0;
        cur = read();
        next = (sound->frames > 1 || loop) ? read() : 0;
        index = 0;
        frac = 0.0;
    }

    // Adds this voice to `sum`; false once a one-shot has played to its end.
    bool add(float* sum, int n, double to_gain) {
        // A new voice has no gain to glide from, so its first buffer is played at the target
        // throughout.
        const double from = gain < 0.0 ? to_gain : gain;
        gain = to_gain;
        // Only when both ends are 0: a fade down to 0 is still rendered. The loop's position
        // stands still meanwhile. A silent one-shot runs on, so that it ends and frees its slot.
        if (loop && from == 0.0 && to_gain == 0.0) return true;  // silent: holds its place
        const double step = (to_gain - from) / n;
        const size_t frames = sound->frames;
        for (int i = 0; i < n; ++i) {
            if (!loop && index >= frames) return false;
            const double s = cur + (next - cur) * frac;
            // `i + 1` makes the last sample land on the target: from 0.2 to 0.6 over 4 samples the
            // gains are 0.3, 0.4, 0.5 and 0.6.
            sum[i] += float(s * (from + step * (i + 1)));
            frac += rate;
            // A rate above 1 can pass several source samples per output sample: from `frac` 0 at
            // rate 2.5 this runs twice and leaves 0.5. Each one is read, since a stream can only
            // be decoded in order.
            while (frac >= 1.0) {
                frac -= 1.0;
                cur = next;
                next = read();
                ++index;
                if (loop && index >= frames) index -= frames;
            }
        }
        return loop || index < frames;
    }
};

// Holds the device's lock for a scope, keeping the callback out. With device 0 it does nothing.
class Mixer::Lock {
  public:
    explicit Lock(uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~Lock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    uint32_t device_;
};

Mixer::Mixer() = default;

Mixer::~Mixer() {
    close();
}

void Mixer::close() {
    // The device goes first: SDL waits for its thread to finish, so no callback can still be
    // walking `voices_` when it is cleared. `last_` is kept, so ids from before match no later
    // voice.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    voices_.clear();
}

std::shared_ptr<const MixerSound> Mixer::read(const std::string& path, std::string& why,
                                              double stream_seconds) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        why = std::string("cannot open: ") + SDL_GetError();
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const Sint64 size = SDL_RWsize(rw);
    // An unknown size (negative), an empty file, one of 64 MiB or more and a short read all end
    // with `bytes` empty and share the failure below.
    if (size > 0 && size < (Sint64(64) << 20)) {
        bytes.resize(size_t(size));
        if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
    }
    SDL_RWclose(rw);
    if (bytes.empty()) {
        why = "cannot read it, or it is empty";
        return nullptr;
    }
    return read_bytes(std::move(bytes), why, stream_seconds);
}

std::shared_ptr<const MixerSound> Mixer::read_bytes(std::vector<uint8_t> bytes, std::string& why,
                                                    double stream_seconds) {
    auto sound = std::make_shared<MixerSound>();
    // The first four bytes choose the decoder; a file's name plays no part.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        OggDecoder d(bytes);
        if (!d.open) {
            why = "not an Ogg Vorbis sound";
            return nullptr;
        }
        const vorbis_info* info = ov_info(&d.file, -1);
        const ogg_int64_t total = ov_pcm_total(&d.file, -1);
        if (!info || info->channels < 1 || total <= 0) {
            why = "an Ogg Vorbis sound without samples";
            return nullptr;
        }
        // A voice feeds its decoder's samples straight to the resampler, so only mono at RATE can
        // be streamed; other sounds are decoded whole however long. With 4 seconds the bound is
        // 88200 samples.
        if (info->channels == 1 && info->rate == RATE && double(total) > stream_seconds * RATE) {
            sound->frames = size_t(total);
            // Moving the vector hands over its storage without relocating it, so the pointer held
            // by `d` stays valid until it is destroyed.
            sound->ogg = std::move(bytes);
            return sound;
        }
        std::vector<int16_t> s;
        std::vector<int16_t> block(4096);
        for (;;) {
            const long got = d.read(block.data(), int(block.size()));
            if (got < 0) {
                why = "a damaged Ogg Vorbis sound";
                return nullptr;
            }
            if (got == 0) break;
            s.insert(s.end(), block.begin(), block.begin() + got);
        }
        if (info->channels == 1 && info->rate == RATE) {
            sound->samples = std::move(s);
        } else if (!convert(s.data(), s.size() * 2, AUDIO_S16SYS, info->channels, int(info->rate),
                            sound->samples, why)) {
            return nullptr;
        }
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        SDL_AudioSpec spec;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        // The 1 has SDL close `rw` on failure too. `buf` is SDL's memory and is freed below
        // whether or not the conversion worked.
        if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
            why = std::string("not a WAV sound: ") + SDL_GetError();
            return nullptr;
        }
        const bool converted =
            convert(buf, len, spec.format, spec.channels, spec.freq, sound->samples, why);
        SDL_FreeWAV(buf);
        if (!converted) return nullptr;
    } else {
        why = "not an Ogg Vorbis or WAV sound";
        return nullptr;
    }
    sound->frames = sound->samples.size();
    if (sound->frames == 0) {
        why = "a sound without samples";
        return nullptr;
    }
    return sound;
}

bool Mixer::open(std::string& why) {
    if (device_) return true;
    SDL_AudioSpec want{};
    want.freq = RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Mixer::callback;
    want.userdata = this;
    // No changes allowed: SDL converts the whole mix for the card, not each sound, whose
    // loop seams a conversion would blur.
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        why = std::string("no sound: ") + SDL_GetError();
        return false;
    }
    // SDL opens a device paused; the callbacks begin here.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Mixer::callback(void* self, uint8_t* stream, int len) {
    static_cast<Mixer*>(self)->mix(reinterpret_cast<int16_t*>(stream), len / 2);
}

void Mixer::mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::vector<float>& sum = sum_;
    // Grows but never shrinks, so once the largest buffer has been seen the device's thread
    // allocates nothing here.
    if (sum.size() < size_t(frames)) sum.resize(size_t(frames));
    std::fill_n(sum.begin(), frames, 0.0f);
    for (auto& v : voices_) {
        if (!v || v->id == 0) continue;
        // The target for the end of this buffer: volume 0.5 on a bus at 0.8 gives 0.4, and `add`
        // glides there.
        const double g = std::clamp(v->volume, 0.0, 1.0) * buses_[v->bus];
        if (!v->add(sum.data(), frames, g)) {
            // Frees the slot and makes `find` miss the voice. The Voice object and its decoder
            // stay until `start` replaces them or `close` clears the slots.
            v->id = 0;
            v->sound.reset();
        }
    }
    // Loud voices can add up past 16 bits, so the sum is clamped before the cast: 30000 + 10000
    // becomes 32767.
    for (int i = 0; i < frames; ++i)
        out[i] = int16_t(std::lround(std::clamp(sum[size_t(i)], -32768.0f, 32767.0f)));
}

int Mixer::start(std::shared_ptr<const MixerSound> sound, bool loop, int bus, double volume,
                 double rate) {
    if (!sound || sound->frames == 0 || bus < 0 || bus >= BUSES) return 0;
    auto v = std::make_unique<Voice>();
    v->loop = loop;
    v->bus = bus;
    v->volume = std::isfinite(volume) ? volume : 0.0;
    v->rate = std::isfinite(rate) ? std::clamp(rate, 0.25, 4.0) : 1.0;
    v->sound = std::move(sound);
    if (v->sound->streamed()) {
        // Each voice has its own decoder, so one sound can play at several positions at once. The
        // decoder borrows the bytes, which `v->sound` keeps alive.
        v->decoder = std::make_unique<OggDecoder>(v->sound->ogg);
        if (!v->decoder->open) return 0;
    }
    v->prime();
    std::unique_ptr<Voice> gone;  // let go outside the lock
    {
        Lock lock(device_);
        if (voices_.empty()) voices_.resize(VOICES);
        // Slots 0 to 11 are for loops and 12 to 39 for one-shots.
        const size_t first = loop ? 0 : LOOP_VOICES, end = loop ? LOOP_VOICES : VOICES;
        size_t slot = end;
        for (size_t i = first; i < end && slot == end; ++i)
            if (!voices_[i] || voices_[i]->id == 0) slot = i;
        if (slot == end) {
            if (loop) return 0;
            // The oldest one-shot gives way.
            slot = first;
            // Every slot in the range is taken here, so none is null; the lowest `order` was
            // started first.
            for (size_t i = first; i < end; ++i)
                if (voices_[i]->order < voices_[slot]->order) slot = i;
        }
        v->id = ++last_;
        v->order = ++started_;
        gone = std::move(voices_[slot]);
        voices_[slot] = std::move(v);
        return last_;
    }
}

// The caller must hold the lock, also while it uses the result: the voice may be replaced once the
// lock is released.
Mixer::Voice* Mixer::find(int voice) const {
    if (voice == 0) return nullptr;
    for (const auto& v : voices_)
        if (v && v->id == voice) return v.get();
    return nullptr;
}

void Mixer::set(int voice, double volume, double rate) {
    Lock lock(device_);
    Voice* v = find(voice);
    if (!v) return;
    // A volume that is not finite silences the voice, whereas such a rate leaves the pitch as it
    // was.
    v->volume = std::isfinite(volume) ? volume : 0.0;
    if (std::isfinite(rate)) v->rate = std::clamp(rate, 0.25, 4.0);
}

void Mixer::stop(int voice) {
    // Declared before the lock, so it is destroyed after it: the voice is freed once the device's
    // thread can run again.
    std::unique_ptr<Voice> gone;
    Lock lock(device_);
    for (auto& v : voices_)
        if (v && v->id == voice && voice != 0) gone = std::move(v);
}

bool Mixer::playing(int voice) const {
    Lock lock(device_);
    return find(voice) != nullptr;
}

void Mixer::set_bus(int bus, double gain) {
    if (bus < 0 || bus >= BUSES) return;
    Lock lock(device_);
    buses_[bus] = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
}

// While paused SDL does not call the callback, so voices keep their positions and go on from
// there.
void Mixer::set_paused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace engine
