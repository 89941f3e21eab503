// The game's sound files as the mixer reads them, and the mixer itself: every file decodes,
// none clips, the loops run from their end into their start without a click, and a long
// loop decoded while it plays sounds exactly as the same loop decoded whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/sdl/mixer.h"

namespace {

using engine::Mixer;
using engine::MixerSound;

constexpr double WHOLE = std::numeric_limits<double>::infinity();  // never streamed

std::string sound_dir() {
    return engine::Platform().find_resource("assets/sounds");
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_loop(const std::string& name) {
    return name.rfind("amb_", 0) == 0 || name == "engine" || name == "theme";
}

std::vector<int16_t> mixed(Mixer& m, size_t frames, int buffer = 512) {
    std::vector<int16_t> out(frames);
    for (size_t at = 0; at < frames; at += size_t(buffer))
        m.mix(out.data() + at, int(std::min(frames - at, size_t(buffer))));
    return out;
}

std::shared_ptr<const MixerSound> constant(int16_t value, size_t frames) {
    auto s = std::make_shared<MixerSound>();
    s->samples.assign(frames, value);
    s->frames = frames;
    return s;
}

TEST(SoundFiles, EverySoundDecodesUnclippedAndEveryLoopMeetsItselfWithoutAClick) {
    const std::string dir = sound_dir();
    ASSERT_FALSE(dir.empty());
    int loops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".ogg") continue;
        const std::string name = entry.path().stem().string();
        std::string why;
        auto sound = Mixer::read(entry.path().string(), why, WHOLE);
        ASSERT_TRUE(sound) << name << ": " << why;
        const std::vector<int16_t>& s = sound->samples;
        ASSERT_GT(s.size(), 400u) << name;
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32000) << name;
        if (!is_loop(name)) continue;
        ++loops;
        // The step across the seam is no larger than the sound's own steps beside it.
        auto step = [&](size_t i) { return std::abs(s[(i + 1) % s.size()] - s[i]); };
        int beside = 0;
        for (size_t k = 0; k < 256; ++k)
            beside = std::max({beside, step(k), step(s.size() - 2 - k)});
        EXPECT_LE(step(s.size() - 1), beside * 3 / 2) << name;
    }
    EXPECT_GT(loops, 0);
}

TEST(SoundMixer, ALoopDecodedAsItPlaysSoundsAsTheSameLoopDecodedWhole) {
    const std::string path = sound_dir() + "/amb_birds.ogg";
    std::string why;
    auto whole = Mixer::read(path, why, WHOLE);
    auto streamed = Mixer::read(path, why, 0.0);
    ASSERT_TRUE(whole && streamed) << why;
    ASSERT_FALSE(whole->streamed());
    ASSERT_TRUE(streamed->streamed());
    EXPECT_EQ(streamed->frames, whole->frames);
    EXPECT_LT(streamed->ogg.size() * 4, whole->samples.size() * 2);  // what streaming saves
    for (double pitch : {1.0, 0.7, 1.9}) {
        Mixer a, b;
        a.start(whole, true, 0, 1.0, pitch);
        b.start(streamed, true, 0, 1.0, pitch);
        // Past the seam twice over.
        const size_t n = size_t(double(whole->frames) * 2.2 / pitch);
        const std::vector<int16_t> from_whole = mixed(a, n), from_stream = mixed(b, n);
        ASSERT_EQ(from_whole, from_stream) << "pitch " << pitch;
        if (pitch == 1.0) {  // at its own pitch the loop is its samples, over and over
            for (size_t i = 0; i < n; i += 997)
                ASSERT_EQ(from_whole[i], whole->samples[i % whole->frames]) << i;
        }
    }
}

TEST(SoundMixer, VoicesEndGiveWayHoldTheirPlaceAndGlideToANewVolume) {
    Mixer m;
    // A one-shot plays to its end and then its voice is free.
    const int shot = m.start(constant(1000, 700), false, 1, 1.0);
    ASSERT_NE(shot, 0);
    std::vector<int16_t> out = mixed(m, 1024);
    EXPECT_EQ(out[699], 1000);
    EXPECT_EQ(out[700], 0);
    EXPECT_FALSE(m.playing(shot));

    // When every one-shot voice is taken the oldest gives way; loops have voices of their own.
    std::vector<int> shots;
    for (int i = 0; i < Mixer::VOICES - Mixer::LOOP_VOICES + 1; ++i)
        shots.push_back(m.start(constant(1, 100000), false, 1, 1.0));
    EXPECT_FALSE(m.playing(shots.front()));
    EXPECT_TRUE(m.playing(shots[1]));
    EXPECT_TRUE(m.playing(shots.back()));
    for (int s : shots) m.stop(s);
    std::vector<int> loops;
    for (int i = 0; i < Mixer::LOOP_VOICES; ++i)
        loops.push_back(m.start(constant(1, 100), true, 2, 0.0));
    EXPECT_EQ(m.start(constant(1, 100), true, 2, 0.0), 0);
    for (int l : loops) m.stop(l);

    // A loop at no volume holds its place; brought up, its gain glides over one buffer.
    auto ramp = std::make_shared<MixerSound>();
    for (int i = 0; i < 4096; ++i) ramp->samples.push_back(int16_t(i));
    ramp->frames = ramp->samples.size();
    const int loop = m.start(ramp, true, 2, 0.0);
    EXPECT_EQ(mixed(m, 2048), std::vector<int16_t>(2048, 0));
    m.set(loop, 1.0, 1.0);
    out = mixed(m, 512);
    EXPECT_EQ(out[511], 511);  // from where it stood, at full volume by the buffer's end
    for (int i = 1; i < 512; ++i) EXPECT_LE(out[size_t(i)] - out[size_t(i) - 1], 3) << i;
    // Its bus at 0 is silence to the last sample once the glide is over.
    m.set_bus(2, 0.0);
    mixed(m, 512);
    EXPECT_EQ(mixed(m, 512), std::vector<int16_t>(512, 0));
}

TEST(SoundMixer, WhatIsNotASoundIsRefusedWithAReason) {
    std::vector<uint8_t> ogg = file_bytes(sound_dir() + "/bite.ogg");
    ASSERT_GT(ogg.size(), 400u);
    std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + 200);
    std::vector<uint8_t> damaged = ogg;
    for (size_t i = damaged.size() / 3; i < damaged.size(); i += 7) damaged[i] ^= 0x5a;
    const std::string riff = "RIFF\x24\0\0\0WAVEfmt ";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'{', '"', 'a', '"', ':', '1', '}'}},
        {"an Ogg header only", cut},
        {"a WAV header only", std::vector<uint8_t>(riff.begin(), riff.end())},
        {"OggS and nothing", {'O', 'g', 'g', 'S'}},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(Mixer::read_bytes(c.bytes, why, WHOLE)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Damaged in its middle: refused whole, or read as far as it goes; never a crash.
    std::string why;
    if (auto s = Mixer::read_bytes(damaged, why, WHOLE)) {
        EXPECT_GT(s->frames, 0u);
    }
    std::string missing;
    EXPECT_FALSE(Mixer::read("/nonexistent/sound.ogg", missing));
    EXPECT_FALSE(missing.empty());
}

}  // namespace
