#pragma once
// A whole game on the headless backend, saving into a temporary folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/game_parts.h"

namespace engine {
// Screens as test parameters read "2400x1080".
inline void PrintTo(const PixelSize& s, std::ostream* out) {
    *out << s.w << "x" << s.h;
}
}  // namespace engine

struct TempFolder {
    std::filesystem::path dir;
    TempFolder() {
        char tmpl[] = "/tmp/halfway-game-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string save_path() const { return (dir / "city-save.json").string(); }
};

struct GameRun {
    engine::HeadlessBackend backend;
    engine::App app;
    CityGame game;
    std::string ready_output;

    explicit GameRun(const std::string& data_dir, std::vector<std::string> args = {},
                     uint64_t seed = 42)
        : GameRun(GameOptions{data_dir, seed}, std::move(args)) {}
    // On a screen of this many pixels.
    GameRun(engine::PixelSize screen, const std::string& data_dir)
        : GameRun(GameOptions{data_dir, 42}, {}, screen) {}
    // With options of its own (a hook that registers simulated platform services).
    explicit GameRun(GameOptions options, std::vector<std::string> args = {},
                     engine::PixelSize screen = {1280, 720})
        : backend(screen.w, screen.h),
          app(backend, engine::Platform(std::move(args))),
          game(app, std::move(options)) {
        testing::internal::CaptureStdout();
        game.start();
        ready_output = testing::internal::GetCapturedStdout();
    }
    // Steps `seconds` of frames at 60 a second.
    void play(double seconds, double frame = 1.0 / 60.0) {
        int n = static_cast<int>(std::lround(seconds / frame));
        for (int i = 0; i < n; ++i) app.step(frame);
    }
    void tap(SDL_Scancode key) {
        backend.tap_key(key);
        app.step(1.0 / 60.0);
    }
    // The visible button with this caption: on the top layer (the compliance gate) first,
    // then under the HUD.
    engine::Button* visible_button(const std::string& caption) {
        for (engine::Control* root : {&app.top_layer().root(), game.hud().root}) {
            engine::Button* b = engine::find_button(*root, caption);
            if (b != nullptr && b->visible_in_tree()) return b;
        }
        return nullptr;
    }
    // Clicks the button with this caption as a player would; false when there is none.
    bool press(const std::string& caption) {
        engine::Button* b = visible_button(caption);
        if (b == nullptr) return false;
        backend.click(pixel(b->global_rect().center()));
        app.step(1.0 / 60.0);
        return true;
    }
    void dismiss_intro() { press("出门，先挣一笔钱"); }
    // The window's pixel over a canvas point.
    Vec2 pixel(Vec2 canvas) const {
        const engine::PixelSize px = backend.pixel_size();
        return engine::Letterbox::fit(px.w, px.h).to_pixels(canvas);
    }
};
