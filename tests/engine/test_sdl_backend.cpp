#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "engine/files.h"
#include "engine/sdl/sdl_backend.h"

namespace {

TEST(SdlBackendTest, WithoutADisplayTheCallerGetsAOneLineReason) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error);
    EXPECT_EQ(backend, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Reads one pixel of a PNG as 0xRRGGBB.
uint32_t pixel_at(const std::string& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return 0xdeadbeef;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return 0xdeadbeef;
    uint32_t v = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xffffff;
    SDL_FreeSurface(s);
    return v;
}

TEST(SdlBackendTest, DrawsTheLetterboxedCanvasAndWritesAScreenshot) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, 1280, 1024);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->pixel_size().w, 1280);
    EXPECT_EQ(backend->pixel_size().h, 1024);
    EXPECT_STREQ(SDL_GetWindowTitle(backend->window()), "半程重来");

    engine::App app(*backend);
    app.interface_layer().add_draw([](engine::Canvas& c) {
        c.rect({0, 0, engine::CANVAS_WIDTH, engine::CANVAS_HEIGHT}, Color::hex("0e231e"));
        c.rect({600, 320, 80, 80}, Color::hex("f5e4bd"));
    });
    app.step(0.0);

    char tmpl[] = "/tmp/halfway-shot-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string png = std::string(tmpl) + "/frame.png";
    ASSERT_TRUE(app.screenshot(png));
    // The 16:9 canvas sits between bars 152 pixels high.
    EXPECT_EQ(pixel_at(png, 640, 10), 0x000000u);
    EXPECT_EQ(pixel_at(png, 10, 200), 0x0e231eu);
    EXPECT_EQ(pixel_at(png, 640, 512), 0xf5e4bdu);
    engine::files::remove(png);
    ::rmdir(tmpl);
}

}  // namespace
