// The game's sound files as the mixer reads them: every one decodes, none clips, and the
// loops run from their end into their start without a click.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace {

struct Mixer : testing::Test {
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudioDevice(22050, AUDIO_S16SYS, 1, 512, nullptr, 0), 0)
            << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static std::vector<int16_t> decode(const std::string& path) {
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (c == nullptr) return {};
        std::vector<int16_t> s(c->alen / 2);
        std::copy_n(reinterpret_cast<const int16_t*>(c->abuf), s.size(), s.data());
        Mix_FreeChunk(c);
        return s;
    }
};

bool is_loop(const std::string& name) {
    return name.rfind("amb_", 0) == 0 || name == "engine" || name == "theme";
}

TEST_F(Mixer, EverySoundDecodesUnclippedAndEveryLoopMeetsItselfWithoutAClick) {
    const std::string dir = engine::Platform().find_resource("assets/sounds");
    ASSERT_FALSE(dir.empty());
    int loops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".ogg") continue;
        const std::string name = entry.path().stem().string();
        std::vector<int16_t> s = decode(entry.path().string());
        ASSERT_GT(s.size(), 400u) << name << ": " << Mix_GetError();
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

}  // namespace
