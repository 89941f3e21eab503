// The game's real output, through our mixer into SDL's disk audio driver: the street sounds,
// within bounds, and with every volume at 0 it is silence to the last sample.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/app.h"
#include "engine/files.h"
#include "engine/sdl/sdl_backend.h"
#include "game/game_harness.h"
#include "game/game_parts.h"

namespace {

struct Output {
    std::vector<int16_t> samples;  // interleaved stereo
    double rms() const {
        double sum = 0.0;
        for (int16_t s : samples) sum += static_cast<double>(s) * s;
        return samples.empty() ? 0.0 : std::sqrt(sum / samples.size()) / 32768.0;
    }
    int peak() const {
        int p = 0;
        for (int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
        return p;
    }
};

// About a second of the street, just south of home, recorded by the disk driver.
Output record(const TempFolder& t, const std::string& settings) {
    if (!settings.empty()) std::ofstream(t.dir / "settings.json") << settings;
    const std::string raw = (t.dir / "out.raw").string();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    {
        std::string error;
        auto backend = engine::SdlBackend::create(error);
        EXPECT_NE(backend, nullptr) << error;
        if (!backend) return {};
        EXPECT_TRUE(backend->audio().available()) << backend->audio_error();
        engine::App app(*backend);
        CityGame game(app, GameOptions{t.dir.string(), 42});
        testing::internal::CaptureStdout();
        game.start();
        testing::internal::GetCapturedStdout();
        game.hud().close_panel();  // the intro
        for (int i = 0; i < 75; ++i) {
            app.step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    Output out;
    auto bytes = engine::files::read_all(raw, 64 << 20).value_or("");
    out.samples.resize(bytes.size() / 2);
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * 2);
    return out;
}

TEST(SoundOutput, TheStreetSoundsAndWithEveryVolumeAtZeroItIsSilent) {
    TempFolder loud;
    Output street = record(loud, "");
    ASSERT_GT(street.samples.size(), 22050u);  // half a second of stereo at least
    const double db = 20.0 * std::log10(street.rms());
    EXPECT_GT(db, -45.0);
    EXPECT_LT(db, -12.0);
    EXPECT_LT(street.peak(), 32767);  // no clipping

    TempFolder quiet;
    Output silent = record(quiet, R"({"version": 1, "volume": {"music": 0, "effects": 0,
                                      "ambient": 0}})");
    ASSERT_GT(silent.samples.size(), 22050u);
    EXPECT_EQ(silent.peak(), 0);
}

}  // namespace
