#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/sdl_canvas.h"
#include "test_data.h"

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
    HALFWAY_NEEDS_DATA(std::filesystem::exists(font), font);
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

namespace {

std::vector<Uint32> frame_pixels(SDL_Renderer* r) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<Uint32> px(size_t(w) * size_t(h));
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
}

int largest_difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16}) {
            most =
                std::max(most, std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)));
        }
    return most;
}

// Panels, buttons, discs, rings, a picture and text over a ground, as a screen draws them.
void draw_screen(SdlCanvas& c, const Texture& picture, Color tint) {
    c.begin_frame(1920, 1200);
    c.push_tint(tint);
    c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
    c.rounded_box({16, 14, 560, 78}, 14, Color::hex("10241f").with_alpha(0.78f));
    c.rounded_box({900, 14, 104, 56}, 14, Color::hex("2c5a4b"), Color::hex("f5e4bd"), 1.5);
    c.circle({300, 400}, 60, Color::hex("f08a3c"));
    c.circle({330, 420}, 40, Color(0, 0, 0, 0.18f));
    c.ring({700, 400}, 43, 45, Color::hex("f5e4bd").with_alpha(0.85f));
    c.ellipse({900, 500}, {80, 30}, Color::hex("5f9fb8"));
    c.texture(picture, {}, Rect{1000, 200, 150, 90});
    c.rect({0, 360, 1280, 360}, Color::hex("0c1d16").with_alpha(0.5f));  // a veil over half
    c.pop_tint();
    c.end_frame();
}

std::shared_ptr<const Texture> checker(SdlCanvas& c) {
    std::vector<uint32_t> px(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            px[size_t(y * 64 + x)] = ((x / 8 + y / 8) % 2 ? 0xffd9a54au : 0x80305060u);
    return c.textures().from_pixels("checker", 64, 32, px.data());
}

}  // namespace

// A still screen drawn a second time comes from kept pictures, and looks as drawn directly:
// exactly where opaque, within two shades where partly transparent.
TEST_F(Window, KeptShapesAndPreparedPicturesLookAsDrawnDirectly) {
    for (Color tint : {Color(1, 1, 1), Color::hex("596d98")}) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);  // nothing kept from before
        SdlCanvas& c = *canvas_;
        ASSERT_TRUE(c.software());
        auto picture = checker(c);
        ASSERT_NE(picture, nullptr);
        c.set_keep_shapes(false);
        draw_screen(c, *picture, tint);
        const std::vector<Uint32> direct = frame_pixels(renderer_);
        c.set_keep_shapes(true);
        draw_screen(c, *picture, tint);  // seen once: still drawn directly
        EXPECT_EQ(largest_difference(direct, frame_pixels(renderer_)), 0);
        draw_screen(c, *picture, tint);  // seen twice: from kept pictures
        EXPECT_GE(c.shape_count(), 5u);
        EXPECT_LE(largest_difference(direct, frame_pixels(renderer_)), 2);
        draw_screen(c, *picture, tint);
        EXPECT_LE(largest_difference(direct, frame_pixels(renderer_)), 2);
        EXPECT_GE(c.prepared_count(), 1u);  // the picture at its size (and colour)
        picture.reset();
    }
}

// Large shapes (a phone's translucent panel, a bordered box, a wide ring, a disc) over a
// striped ground keep only the pieces round their even middle, and look as drawn directly.
TEST_F(Window, LargeShapesKeepTheirEdgesAndLookAsDrawnDirectly) {
    struct Case {
        const char* name;
        void (*draw)(SdlCanvas&);
        double area;  // canvas units
        double kept;  // at most this part of a whole picture's bytes
    };
    const Case cases[] = {
        {"panel",
         [](SdlCanvas& c) {
             c.rounded_box({40, 30, 1200, 660}, 24, Color::hex("10241f").with_alpha(0.78f));
         },
         1200.0 * 660, 0.2},
        {"bordered box",
         [](SdlCanvas& c) {
             c.rounded_box({100, 80, 900, 500}, 18, Color::hex("2c5a4b"), Color::hex("f5e4bd"), 3);
         },
         900.0 * 500, 0.3},
        {"ring",
         [](SdlCanvas& c) {
             c.ring({640, 360}, 250, 270, Color::hex("5b8fb0"));
         },
         540.0 * 540, 0.7},
        {"disc",
         [](SdlCanvas& c) {
             c.circle({640, 360}, 300, Color::hex("f08a3c").with_alpha(0.6f));
         },
         600.0 * 600, 0.7},
    };
    auto frame = [](SdlCanvas& c, const Case& cs) {
        c.begin_frame(W, H);
        for (int x = 0; x < 1280; x += 40)
            c.rect({double(x), 0, 20, 720}, Color::hex(x % 80 ? "6f8f5c" : "e6d6b6"));
        cs.draw(c);
        c.end_frame();
    };
    for (const Case& cs : cases) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        canvas_->set_keep_shapes(false);
        frame(*canvas_, cs);
        const std::vector<Uint32> direct = frame_pixels(renderer_);
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        SdlCanvas& c = *canvas_;
        for (int f = 0; f < 3; ++f) frame(c, cs);
        EXPECT_GE(c.shape_count(), 1u) << cs.name;
        EXPECT_LE(largest_difference(direct, frame_pixels(renderer_)), 2) << cs.name;
        // At 1.5 pixels a unit: a whole picture would hold 9 bytes a unit.
        EXPECT_LT(double(c.shape_bytes()), cs.kept * 9 * cs.area) << cs.name;
    }
}

// A resized window draws everything at another size: nothing kept for the old one stays.
TEST_F(Window, AResizedWindowLetsGoOfWhatItKept) {
    SdlCanvas& c = *canvas_;
    auto picture = checker(c);
    ASSERT_NE(picture, nullptr);
    for (int f = 0; f < 3; ++f) draw_screen(c, *picture, Color::hex("596d98"));
    ASSERT_GE(c.shape_count(), 5u);
    ASSERT_GE(c.prepared_count(), 1u);
    c.begin_frame(1280, 800);
    c.end_frame();
    EXPECT_EQ(c.shape_count(), 0u);
    EXPECT_EQ(c.prepared_count(), 0u);
    EXPECT_EQ(c.shape_bytes(), 0u);
}

// Bands and discs of one colour are filled whole, drawn directly and from kept pictures.
// SDL's software renderer takes two triangles in a row that share an edge for a rectangle
// when three corners line up, and once filled the wrong box: the wash's bowl band had
// notches on its flanks.
TEST_F(Window, ShapesOfOneColourHaveNoHoles) {
    struct Ring {
        Vec2 centre;  // canvas units; the window is 1.5 times larger, 60 pixels down
        double inner, outer;
    };
    const Ring rings[] = {
        {{1280.0 / 3, 604.0 / 3}, 269.0 / 3, 279.0 / 3},  // the bowl's band, in pixels
        {{640, 362}, 134.5, 139.5},
        {{300, 300}, 40, 44},
        {{900, 400}, 0, 120},  // a disc
    };
    const Color band = Color::hex("5b8fb0");
    for (bool keep : {false, true}) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        SdlCanvas& c = *canvas_;
        c.set_keep_shapes(keep);
        for (const Ring& r : rings) {
            for (int frame = 0; frame < (keep ? 3 : 1); ++frame) {
                c.begin_frame(W, H);
                c.rect({0, 0, 1280, 720}, Color(1, 1, 1));
                c.ring(r.centre, r.inner, r.outer, band);
                c.end_frame();
            }
            int holes = 0;  // white in the middle of the band
            for (int k = 0; k < 1440; ++k) {
                const Vec2 p = r.centre + Vec2::from_angle(k * 2 * 3.141592653589793 / 1440) *
                                              ((r.inner + r.outer) / 2);
                if (pixel(int(p.x * 1.5), int(p.y * 1.5 + 60)).r > 200) ++holes;
            }
            EXPECT_EQ(holes, 0) << "keep " << keep << " ring at " << r.centre.x << ", "
                                << r.centre.y;
        }
    }
}

// Moving shapes are never kept: a new picture every frame would cost more than the shape.
TEST_F(Window, MovingShapesAreNotKept) {
    SdlCanvas& c = *canvas_;
    for (int i = 0; i < 10; ++i) {
        c.begin_frame(1920, 1200);
        c.circle({300.0 + 7 * i, 400}, 60, Color::hex("f08a3c"));
        c.end_frame();
    }
    EXPECT_EQ(c.shape_count(), 0u);
}

// Drawing into an offscreen picture lands there, not in the window, and drawing the picture
// puts it in the window pixel for pixel.
TEST_F(Window, OffscreenPicturesHoldWhatWasDrawnIntoThem) {
    SdlCanvas& c = *canvas_;
    ASSERT_TRUE(c.supports_offscreen());
    auto tile = c.create_offscreen(64, 64, "tile", true);
    ASSERT_NE(tile, nullptr);
    c.begin_frame(1920, 1200);
    ASSERT_TRUE(c.begin_offscreen(*tile, Transform2D{}));
    EXPECT_TRUE(c.in_offscreen());
    c.rect({0, 0, 64, 64}, Color::hex("204060"));
    c.rect({16, 16, 32, 32}, Color::hex("f5e4bd"));
    c.end_offscreen();
    EXPECT_FALSE(c.in_offscreen());
    c.end_frame();
    // Nothing reached the window.
    SDL_Color bar = pixel(960, 600);
    EXPECT_EQ(bar.r + bar.g + bar.b, 0);
    c.begin_frame(1920, 1200);
    TextureStyle copy;
    copy.opaque = true;
    c.texture(*tile, {}, Rect{100, 100, 64.0 / 1.5, 64.0 / 1.5}, copy);  // 64 window pixels
    c.end_frame();
    // Canvas (100, 100) is window (150, 60 + 150).
    SDL_Color edge = pixel(150 + 2, 210 + 2), middle = pixel(150 + 32, 210 + 32);
    EXPECT_EQ(edge.r, 0x20);
    EXPECT_EQ(edge.b, 0x60);
    EXPECT_EQ(middle.r, 0xf5);
    EXPECT_EQ(middle.b, 0xbd);
}

namespace {

// Frame `f` of a screen where a little moves: a ground and a panel that stay, a disc that
// walks, a button that lights up for a while, a list that scrolls inside its clip, and a
// veil that comes over all of it at the end.
void draw_moving_screen(SdlCanvas& c, const Texture& picture, int f) {
    c.begin_frame(1920, 1200);
    c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
    c.texture(picture, {}, Rect{40, 500, 300, 150});
    c.circle({200.0 + 9 * (f % 5), 300}, 30, Color::hex("f08a3c"));
    c.rounded_box({400, 60, 700, 600}, 24, Color::hex("10241f").with_alpha(0.85f));
    c.rounded_box({450, 100, 200, 60}, 14,
                  f >= 4 && f < 7 ? Color::hex("2c5a4b") : Color(0.2f, 0.3f, 0.3f),
                  Color::hex("f5e4bd"), 1.5);
    c.push_clip({450, 200, 600, 300});
    for (int row = 0; row < 6; ++row)
        c.rect({460, 210 + 60.0 * row - 7 * (f > 8 ? f - 8 : 0), 580, 50},
               Color::hex("f5e4bd").with_alpha(0.3f + 0.1f * row));
    c.pop_clip();
    if (f >= 12) c.rect({0, 0, 1280, 720}, Color(0, 0, 0, 0.1f * float(f - 11)));
    c.end_frame();
}

}  // namespace

// Frames drawn over what the window holds, only where they differ from it, or from a picture
// of their beginning, are the very frames drawn in full; one equal to the frame on screen is
// not drawn at all.
TEST_F(Window, RestingFramesLookAsFramesDrawnInFull) {
    constexpr int FRAMES = 16;
    std::vector<std::vector<Uint32>> full;
    for (bool resting : {false, true}) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        SdlCanvas& c = *canvas_;
        c.set_resting(resting);
        auto picture = checker(c);
        ASSERT_NE(picture, nullptr);
        for (int f = 0; f < FRAMES; ++f) {
            // Frames 1, 2 and 3 are alike, and so are 7 and 8.
            const int shown = f >= 1 && f <= 3 ? 1 : f == 8 ? 7 : f;
            draw_moving_screen(c, *picture, shown);
            if (resting && (f == 3 || f == 8)) {
                EXPECT_FALSE(c.frame_changed()) << f;
            }
            if (!resting) {
                full.push_back(frame_pixels(renderer_));
                continue;
            }
            EXPECT_EQ(largest_difference(full[size_t(f)], frame_pixels(renderer_)), 0)
                << "frame " << f;
        }
        picture.reset();
    }
}

// A picture and shapes fading in while their colour changes (a room brightening with the
// morning) are kept once, in white at full strength, and copied in each frame's colour and
// opacity; they look as drawn directly, within four shades on their soft edges (the kept
// coverage and the opacity are each rounded down once).
TEST_F(Window, FadingPicturesAndShapesLookAsDrawnDirectly) {
    std::vector<std::vector<Uint32>> direct;
    for (bool keep : {false, true}) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        SdlCanvas& c = *canvas_;
        c.set_keep_shapes(keep);
        c.set_resting(false);
        auto picture = checker(c);
        ASSERT_NE(picture, nullptr);
        for (int f = 0; f < 10; ++f) {
            const float k = float(f);
            draw_screen(c, *picture,
                        Color(1, 0.6f + 0.04f * k, 0.9f - 0.05f * k, 0.1f + 0.09f * k));
            if (!keep) {
                direct.push_back(frame_pixels(renderer_));
                continue;
            }
            EXPECT_LE(largest_difference(direct[size_t(f)], frame_pixels(renderer_)), 4)
                << "frame " << f;
        }
        if (keep) {
            EXPECT_GE(c.shape_count(), 5u);  // the discs and boxes, kept through the fade
        }
        picture.reset();
    }
}

namespace {

// Frame `f` of a scene over a still screen: a ground and a veil that stay, a stage that fades
// in from nothing, a scaled picture whose colour moves with the morning, and a figure that
// walks across.
void draw_scene_frame(SdlCanvas& c, const Texture& picture, int f) {
    c.begin_frame(1920, 1200);
    c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
    c.texture(picture, {}, Rect{40, 500, 300, 150});
    c.rect({0, 0, 1280, 720}, Color::hex("0c1d16").with_alpha(0.9f));
    const float in = std::min(1.0f, 0.25f * float(f));  // nothing at all in the first frame
    c.push_tint(Color(1, 1, 1, in));
    c.rounded_box({150, 140, 980, 414}, 40, Color::hex("33435a").lerp(Color::hex("e6d6b6"), in));
    c.texture(picture, {}, Rect{600, 200, 460.0 + (f % 3), 230},
              TextureStyle{Color(0.7f + 0.03f * float(f), 0.8f, 1.0f - 0.02f * float(f))});
    c.pop_tint();
    c.circle({300.0 + 11 * f, 450}, 30, Color::hex("f08a3c"));
    c.end_frame();
}

}  // namespace

// A scene's frames drawn only where they change, over a picture of their still beginning,
// with their moving colours copied onto pictures kept in white, are the very frames drawn in
// full and directly.
TEST_F(Window, SceneFramesLookAsDrawnInFull) {
    constexpr int FRAMES = 12;
    std::vector<std::vector<Uint32>> full;
    for (bool resting : {false, true}) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        SdlCanvas& c = *canvas_;
        c.set_resting(resting);
        c.set_keep_shapes(resting);
        auto picture = checker(c);
        ASSERT_NE(picture, nullptr);
        for (int f = 0; f < FRAMES; ++f) {
            draw_scene_frame(c, *picture, f);
            if (!resting) {
                full.push_back(frame_pixels(renderer_));
                continue;
            }
            EXPECT_LE(largest_difference(full[size_t(f)], frame_pixels(renderer_)), 2)
                << "frame " << f;
        }
        picture.reset();
    }
}

// A picture whose colour moves frame by frame, tinted from the white picture kept at its size,
// has the pixels of the picture made at once in that colour.
TEST_F(Window, PicturesInAMovingColourLookAsInAColourThatHolds) {
    const Color colours[] = {Color::hex("aab5d6"), Color::hex("c0c9e0"), Color::hex("d9dfee"),
                             Color::hex("e6d6b6")};
    auto draw = [&](SdlCanvas& c, const Texture& picture, Color colour) {
        c.begin_frame(1920, 1200);
        c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
        c.texture(picture, {}, Rect{100, 100, 333, 177}, TextureStyle{colour});
        c.end_frame();
    };
    // Each colour on a canvas of its own: its picture made at once.
    std::vector<std::vector<Uint32>> held;
    for (Color colour : colours) {
        canvas_ = std::make_unique<SdlCanvas>(renderer_);
        auto picture = checker(*canvas_);
        ASSERT_NE(picture, nullptr);
        draw(*canvas_, *picture, colour);
        held.push_back(frame_pixels(renderer_));
        picture.reset();
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_);
    SdlCanvas& c = *canvas_;
    auto picture = checker(c);
    ASSERT_NE(picture, nullptr);
    for (size_t k = 0; k < std::size(colours); ++k) {
        draw(c, *picture, colours[k]);
        EXPECT_EQ(largest_difference(held[k], frame_pixels(renderer_)), 0) << "colour " << k;
    }
    EXPECT_GE(c.prepared_count(), 2u);  // the white picture at its size, and the last colour
    picture.reset();
}

// A phone's long screen holds no second screenful: no picture of a frame's beginning, and of
// the pictures only those scaled down in white are kept prepared; a desktop's full-HD screen
// keeps them all, as before.
TEST(LargeFrame, KeepsOnlyPicturesScaledDownInWhite) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const struct {
        int w, h;
        size_t prepared;
    } cases[] = {{1920, 1200, 3}, {2400, 1080, 1}};
    for (const auto& size : cases) {
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, size.w, size.h, 0);
        ASSERT_TRUE(window);
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_TRUE(renderer);
        {
            SdlCanvas c(renderer);
            std::vector<uint32_t> px(256 * 128);
            for (size_t i = 0; i < px.size(); ++i)
                px[i] = (i / 16 + i / 4096) % 2 ? 0xffd9a54a : 0x80305060;
            auto picture = c.textures().from_pixels("checker", 256, 128, px.data());
            ASSERT_TRUE(picture);
            for (int frame = 0; frame < 6; ++frame) {
                c.begin_frame(size.w, size.h);
                c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
                for (int i = 0; i < 40; ++i)  // enough of a beginning to be worth a picture
                    c.rounded_box({double(i * 30), 20, 28, 600}, 10, Color::hex("2c5a4b"));
                c.texture(*picture, {}, Rect{100, 100, 512, 256});  // scaled up
                c.texture(*picture, {}, Rect{700, 100, 80, 40});    // scaled down, white
                c.push_tint(Color::hex("596d98"));
                c.texture(*picture, {}, Rect{900, 100, 80, 40});  // scaled down, tinted
                c.pop_tint();
                c.circle({640 + frame * 10.0, 600}, 20, Color(1, 0, 0));  // something moves
                c.end_frame();
            }
            EXPECT_EQ(c.prepared_count(), size.prepared) << size.w << "x" << size.h;
            if (size.prepared == 1) {
                EXPECT_FALSE(c.keeps_start());
            }
        }
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
