#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

TEST(SdlBackendTest, TranslatesWindowEventsIntoTheLoopsOwn) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, 1280, 1024);
    ASSERT_NE(backend, nullptr) << error;
    engine::App app(*backend);
    app.set_auto_quit(false);
    std::vector<std::string> seen;
    app.add_raw_listener([&](const engine::InputEvent& e) {
        char buf[96];
        if (e.is_key()) {
            std::snprintf(buf, sizeof buf, "key %s %s", SDL_GetScancodeName(e.key.scancode),
                          e.key.down ? "down" : "up");
        } else {
            const auto& p = e.pointer;
            std::snprintf(buf, sizeof buf, "%s %d finger %d button %d at %.0f,%.0f",
                          p.kind == engine::PointerKind::Touch ? "touch" : "mouse",
                          static_cast<int>(p.phase), p.finger, p.button, p.pos.x, p.pos.y);
        }
        seen.push_back(buf);
        return false;
    });
    int closes = 0, backs = 0, pauses = 0;
    app.close_requested.connect([&] { ++closes; });
    app.back_requested.connect([&] { ++backs; });
    app.paused.connect([&] { ++pauses; });

    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    // A touch and the mouse copy SDL makes of it: the copy is dropped.
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 777;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 640;
    e.button.y = 512;
    push(e);
    // A real mouse in the bar above the canvas.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 100;
    e.button.y = 100;
    push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_E;
    push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    push(e);
    e = {};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    e = {};
    e.type = SDL_QUIT;
    push(e);
    app.step(0.0);

    EXPECT_EQ(seen,
              (std::vector<std::string>{"touch 0 finger 0 button 0 at 640,360",
                                        "mouse 0 finger -1 button 3 at 100,-52", "key E down"}));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(app.input().key_held(SDL_SCANCODE_E));  // released on pause
}

}  // namespace
