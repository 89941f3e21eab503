#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/sdl/sdl_canvas.h"

using namespace engine;

namespace {

// A software renderer on SDL's dummy video driver: real pixels, no display.
class Window : public ::testing::Test {
  protected:
    static constexpr int W = 1920, H = 1200;  // 16:10: scale 1.5, bars of 60 above and below

    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("t", 0, 0, W, H, 0);
        ASSERT_TRUE(window_);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_TRUE(renderer_);
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
    }
    void TearDown() override {
        canvas_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Red, green, blue at a window pixel.
    SDL_Color pixel(int x, int y) {
        Uint32 v = 0;
        SDL_Rect r{x, y, 1, 1};
        SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &v, 4);
        return SDL_Color{Uint8(v >> 16), Uint8(v >> 8), Uint8(v), 255};
    }
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
};

}  // namespace

TEST_F(Window, CanvasIsLetterboxedIntoTheWindowPixels) {
    SdlCanvas& c = *canvas_;
    c.begin_frame(W, H);
    EXPECT_DOUBLE_EQ(c.letterbox().scale, 1.5);
    EXPECT_EQ(c.letterbox().offset, Vec2(0, 60));
    c.rect({-500, -500, 3000, 3000}, Color(1, 0, 0));  // overflows into the bars
    c.rect({100, 100, 20, 20}, Color(0, 1, 0));
    c.push_clip({0, 0, 640, 720});
    c.rect({1000, 300, 50, 50}, Color(0, 0, 1));  // clipped away
    c.pop_clip();
    c.end_frame();

    struct Case {
        int x, y;
        Uint8 r, g, b;
    };
    const Case cases[] = {
        {960, 30, 0, 0, 0},      // top bar stays black
        {960, 1170, 0, 0, 0},    // bottom bar
        {10, 70, 255, 0, 0},     // canvas corner
        {165, 225, 0, 255, 0},   // (110, 110) in canvas units
        {1537, 547, 255, 0, 0},  // the clipped blue square would be here
    };
    for (const Case& cs : cases) {
        SDL_Color p = pixel(cs.x, cs.y);
        EXPECT_EQ(p.r, cs.r) << cs.x << "," << cs.y;
        EXPECT_EQ(p.g, cs.g) << cs.x << "," << cs.y;
        EXPECT_EQ(p.b, cs.b) << cs.x << "," << cs.y;
    }
}

TEST_F(Window, TextIsRenderedOnceAtTheWindowScale) {
    const std::string font = std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-font.ttc";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "game font not set up";
    SdlCanvas& c = *canvas_;
    c.set_font(Font::load(font));
    ASSERT_TRUE(c.font());
    int lit = 0;
    for (int frame = 0; frame < 3; ++frame) {
        c.begin_frame(W, H);
        c.text({100, 100}, "油量 80%", TextStyle{24, Color(1, 1, 1)});
        c.end_frame();
    }
    // Rendered once, for all three frames, at 36 pixels (24 x 1.5).
    EXPECT_EQ(c.text_cache().renders(), 1u);
    for (int y = 210; y < 210 + 52; ++y)
        for (int x = 150; x < 330; x += 2) lit += pixel(x, y).r > 128;
    EXPECT_GT(lit, 100);
    EXPECT_EQ(pixel(150, 300).r, 0);  // nothing below the line
}
