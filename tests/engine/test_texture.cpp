#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/headless/recording_canvas.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class Images : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("halfway-tex-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "art");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(s);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / "art" / "sheet.png").c_str()), 0);
        SDL_FreeSurface(s);
        std::ofstream(dir_ / "art" / "taxi.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
               "<rect x='0' y='0' width='40' height='20' rx='5' fill='#e0b040'/></svg>";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / "art" / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(Images, EachFileIsReadOnceAndKeepsItsSize) {
    TextureCache cache;  // headless: sizes only
    auto a = cache.load(path("sheet.png"));
    auto b = cache.load(path("sheet.png"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(cache.file_reads(), 1);
    EXPECT_EQ(a->size(), Vec2(96, 64));
    EXPECT_FALSE(cache.load(path("missing.png")));
}

TEST_F(Images, RelativePathsAreFoundUnderTheSearchFolders) {
    TextureCache cache;
    cache.set_search_dirs({"/nonexistent", dir_.string()});
    auto t = cache.load("art/sheet.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 96);
}

TEST_F(Images, SvgIsRasterisedAtTheAskedSize) {
    TextureCache cache;
    auto natural = cache.load(path("taxi.svg"));
    auto big = cache.load_svg(path("taxi.svg"), 160, 80);
    ASSERT_TRUE(natural);
    ASSERT_TRUE(big);
    EXPECT_EQ(natural->size(), Vec2(40, 20));
    EXPECT_EQ(big->size(), Vec2(160, 80));
    EXPECT_EQ(cache.load_svg(path("taxi.svg"), 160, 80).get(), big.get());
}

TEST_F(Images, SpriteSheetCellsAndDrawingAHeadlessTexture) {
    TextureCache cache;
    SpriteSheet sheet{cache.load(path("sheet.png")), 4, 2};  // cells of 24 x 32
    struct Case {
        int cell;
        Rect src;
    };
    const Case cases[] = {{0, {0, 0, 24, 32}},
                          {5, {24, 32, 24, 32}},
                          {7, {72, 32, 24, 32}},
                          {8, {0, 0, 24, 32}},
                          {-1, {72, 32, 24, 32}}};
    for (const Case& c : cases) EXPECT_EQ(sheet.cell(c.cell), c.src) << c.cell;

    RecordingCanvas k;
    k.texture(*sheet.texture, sheet.cell(5), Vec2{100, 100}, 2.0);
    ASSERT_EQ(k.count(Canvas::Kind::Texture), 1u);
    EXPECT_EQ(k.calls()[0].bounds, Rect(76, 68, 48, 64));
    EXPECT_EQ(k.calls()[0].src, Rect(24, 32, 24, 32));
    EXPECT_EQ(k.calls()[0].text, path("sheet.png"));
}
