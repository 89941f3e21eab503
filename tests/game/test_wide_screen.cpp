// The game on a 20:9 phone screen, played through SDL's own finger events at the screen's
// real pixels: the world is drawn out to the screen's edges, a button at the right edge is
// pressed where it is drawn, the veil of the dialog it opens covers the edges too, and the
// stick at the left edge walks the player.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/sdl/sdl_backend.h"
#include "game/city_game.h"
#include "game/game_harness.h"
#include "model/city_places.h"
#include "ui/hud.h"

namespace {

constexpr int W = 2400, H = 1080;

class WideScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        backend = engine::SdlBackend::create(error, W, H);
        ASSERT_NE(backend, nullptr) << error;
        ASSERT_EQ(backend->pixel_size().w, W);
        app = std::make_unique<engine::App>(*backend, engine::Platform());
        game = std::make_unique<CityGame>(*app, GameOptions{tmp.dir.string(), 42});
        testing::internal::CaptureStdout();
        game->start();
        testing::internal::GetCapturedStdout();
        frames(2);
    }
    void TearDown() override {
        if (game) game->store().flush();
        game.reset();
        app.reset();
        backend.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step(1.0 / 60.0);
    }
    // A finger event at a window pixel, as SDL hands it over: normalised to the window.
    void finger(Uint32 type, Vec2 pixel) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = static_cast<float>(pixel.x / W);
        e.tfinger.y = static_cast<float>(pixel.y / H);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Vec2 pixel_of(Vec2 canvas) const { return app->canvas().letterbox().to_pixels(canvas); }
    // A tap where the button is drawn; its centre in window pixels.
    Vec2 tap(const std::string& caption) {
        engine::Button* b = engine::find_button(*game->hud().root, caption);
        EXPECT_NE(b, nullptr) << caption;
        if (b == nullptr) return {};
        const Vec2 at = pixel_of(b->global_rect().center());
        finger(SDL_FINGERDOWN, at);
        finger(SDL_FINGERUP, at);
        frames(2);
        return at;
    }

    TempFolder tmp;
    std::unique_ptr<engine::SdlBackend> backend;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<CityGame> game;
};

}  // namespace

TEST_F(WideScreen, TheWorldReachesBothEdgesOfTheScreen) {
    game->hud().close_panel();
    frames(2);
    char tmpl[] = "/tmp/halfway-wide-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string png = std::string(tmpl) + "/frame.png";
    ASSERT_TRUE(app->screenshot(png));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    // The city's ground, not black bars, in the first and the last column at mid height.
    for (int x : {0, W - 1}) {
        const uint32_t v = static_cast<const uint32_t*>(s->pixels)[H / 2 * (s->pitch / 4) + x];
        EXPECT_NE(v & 0xffffffu, 0u) << x;
    }
    SDL_FreeSurface(s);
    std::filesystem::remove_all(tmpl);
}

TEST_F(WideScreen, ATapOnARightEdgeButtonPressesItAndItsDialogsVeilCoversTheEdges) {
    CityHUD& hud = game->hud();
    tap("出门，先挣一笔钱");
    ASSERT_FALSE(hud.panel_open);
    // "帮助" stands 40 units from the screen's right edge: right of where a letterboxed
    // canvas would have ended (pixel 2160).
    const Vec2 help = tap("帮助");
    EXPECT_GT(help.x, 2160.0);
    EXPECT_NEAR(W - (help.x + 52 * 1.5), 40 * 1.5, 1e-6);
    ASSERT_TRUE(hud.panel_open);
    EXPECT_NE(engine::find_button(*hud.overlay, "关闭"), nullptr);
    // Under the veil the same spot presses nothing: the help stays open, nothing else opens.
    const engine::Control* open = hud.overlay;
    finger(SDL_FINGERDOWN, help);
    finger(SDL_FINGERUP, help);
    frames(2);
    EXPECT_EQ(hud.overlay, open);
    tap("关闭");
    EXPECT_FALSE(hud.panel_open);

    // The interact button at the bottom right, by the noodle shop's door: into the kitchen.
    game->player().jump_to(city_places::find_place("restaurant")->pos + Vec2{0, 40});
    frames(2);
    ASSERT_FALSE(hud.interact->disabled());
    const Vec2 interact = tap(hud.interact->caption);
    EXPECT_GT(interact.x, 2160.0);
    EXPECT_TRUE(game->state.room);
}

TEST_F(WideScreen, AFingerOnTheStickAtTheLeftEdgeWalksThePlayer) {
    tap("出门，先挣一笔钱");
    CityHUD& hud = game->hud();
    // The stick's centre is 150 units from the screen's left edge: left of the canvas.
    const Vec2 center = pixel_of(hud.stick.center);
    EXPECT_NEAR(center.x, 150 * 1.5, 1e-6);
    const Vec2 start = game->player().position();
    finger(SDL_FINGERDOWN, center);
    frames(1);
    SDL_Event e{};
    e.type = SDL_FINGERMOTION;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    e.tfinger.x = static_cast<float>((center.x + 60 * 1.5) / W);
    e.tfinger.y = static_cast<float>(center.y / H);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    frames(30);
    EXPECT_GT(hud.stick.vector.x, 0.8);
    EXPECT_GT(game->player().position().x, start.x + 40);
    finger(SDL_FINGERUP, center + Vec2{60 * 1.5, 0});
    frames(1);
    EXPECT_EQ(hud.stick.vector, Vec2{});
}
