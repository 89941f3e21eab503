#pragma once
// A started game on the headless backend, saving into a folder of its own that goes with it;
// the intro is put away, so the world is not blocked.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/game_parts.h"

struct HeadlessGame {
    std::string dir = make_dir();
    engine::HeadlessBackend backend;
    engine::App app{backend, engine::Platform()};
    CityGame game{app, GameOptions{dir, 1}};

    HeadlessGame() {
        game.start();
        game.hud().close_panel();
    }
    ~HeadlessGame() {
        game.store().flush();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) app.step(1.0 / 60.0);
    }

  private:
    static std::string make_dir() {
        char tmpl[] = "/tmp/halfway-bench-XXXXXX";
        return mkdtemp(tmpl);
    }
};
