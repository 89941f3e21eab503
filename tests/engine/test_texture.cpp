/*
 * Checks how pictures become textures: loaded whole, drawn from SVG at a given size, or cut from a
 * sheet into single cells. A first fixture writes small pictures to a temporary folder and uses
 * the cache without a renderer, where a texture knows just its size. A second adds a software
 * renderer, so that the pixels of a cell can be read back and compared with the same region of the
 * sheet. The cache's count of file reads runs through the tests as the proof that stored results
 * are reused.
 */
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
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests in one process share the name in turn, each clearing it in TearDown.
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
    // Both loads must give the very same texture, not two equal ones. The count is taken before
    // the missing file is tried, so it covers the sheet alone.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(cache.file_reads(), 1);
    EXPECT_EQ(a->size(), Vec2(96, 64));
    EXPECT_FALSE(cache.load(path("missing.png")));
}

TEST_F(Images, RelativePathsAreFoundUnderTheSearchFolders) {
    TextureCache cache;
    // The first folder does not exist and must be passed over rather than end the search.
    cache.set_search_dirs({"/nonexistent", dir_.string()});
    auto t = cache.load("art/sheet.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 96);
}

TEST_F(Images, SvgIsRasterisedAtTheAskedSize) {
    TextureCache cache;
    auto natural = cache.load(path("taxi.svg"));
    // The asked size is part of what identifies a stored picture: the 40 x 20 one loaded just
    // before must not be returned for 160 x 80, while a second request for 160 x 80 must find the
    // first.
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
    // Cells are counted along the rows: 5 in 4 columns is row 1, column 1, so it starts at (24,
    // 32). Numbers outside 0 to 7 wrap round, 8 to cell 0 and -1 to cell 7.
    const Case cases[] = {{0, {0, 0, 24, 32}},
                          {5, {24, 32, 24, 32}},
                          {7, {72, 32, 24, 32}},
                          {8, {0, 0, 24, 32}},
                          {-1, {72, 32, 24, 32}}};
    for (const Case& c : cases) EXPECT_EQ(sheet.cell(c.cell), c.src) << c.cell;

    RecordingCanvas k;
    k.texture(*sheet.texture, sheet.cell(5), Vec2{100, 100}, 2.0);
    ASSERT_EQ(k.count(Canvas::Kind::Texture), 1u);
    // The position given is the centre: at scale 2 the cell is 48 x 64, so it starts at 100 - 24 =
    // 76 and 100 - 32 = 68.
    EXPECT_EQ(k.calls()[0].bounds, Rect(76, 68, 48, 64));
    EXPECT_EQ(k.calls()[0].src, Rect(24, 32, 24, 32));
    EXPECT_EQ(k.calls()[0].text, path("sheet.png"));
}

namespace {

// A sheet of 4 x 2 cells of 24 x 32 whose every pixel differs (colour and opacity), so that
// a cell cut one pixel off or with its colours reordered shows.
class Cells : public Images {
  protected:
    // The base must run first, as it makes the folder these files go into.
    void SetUp() override {
        Images::SetUp();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(s);
        // Red alone tells x and green alone tells y. The largest values are 190, 189 and 158 and
        // the lowest opacity is 255 - 95 - 63 = 97, so nothing overflows a byte and no pixel is
        // fully clear. The pitch is in bytes, hence the division by 4.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = SDL_MapRGBA(
                    s->format, Uint8(x * 2), Uint8(y * 3), Uint8(x + y), Uint8(255 - x - y));
        ASSERT_EQ(IMG_SavePNG(s, path("cells.png").c_str()), 0);
        SDL_FreeSurface(s);
        // It starts with a true PNG signature, so it is recognised as a PNG and fails in the
        // decoding.
        std::ofstream(path("damaged.png")) << "\x89PNG\r\n\x1a\n not a picture after all";
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(target_);
        renderer_ = SDL_CreateSoftwareRenderer(target_);
        ASSERT_TRUE(renderer_);
    }
    // The renderer draws into target_, so it has to go before that surface does.
    void TearDown() override {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(target_);
        Images::TearDown();
    }
    // The pixels of the sheet's region, read as the whole sheet is read.
    std::vector<uint32_t> sheet_pixels(const SDL_Rect& r) const {
        // Read straight through SDL_image, without the cache, so that the expected pixels do not
        // depend on the code under test.
        SDL_Surface* loaded = IMG_Load(path("cells.png").c_str());
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        std::vector<uint32_t> out;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                out.push_back(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]);
        SDL_FreeSurface(s);
        return out;
    }
    // A texture's pixels, copied as they are into a picture of its size.
    std::vector<uint32_t> texture_pixels(const Texture& t) const {
        SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, t.width(), t.height());
        SDL_SetRenderTarget(renderer_, out);
        // Blending would mix the half-clear pixels with what lies beneath, so it is switched off
        // for the copy and put back after, as the texture belongs to the caller.
        SDL_SetTextureBlendMode(t.native(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, t.native(), nullptr, nullptr);
        SDL_SetTextureBlendMode(t.native(), SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> pixels(size_t(t.width()) * size_t(t.height()));
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             t.width() * 4);
        // The renderer must stop drawing into this texture before it is destroyed.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(out);
        return pixels;
    }
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace

TEST_F(Cells, ACellHoldsExactlyItsRegionOfTheSheetAndComesBackTheSameOnceLetGo) {
    TextureCache cache(renderer_);
    struct Case {
        int index;
        SDL_Rect region;
    };
    const Case cases[] = {
        {0, {0, 0, 24, 32}}, {5, {24, 32, 24, 32}}, {7, {72, 32, 24, 32}}, {-1, {72, 32, 24, 32}}};
    // The cell is released at the end of each round, and nothing else holds it, which is what
    // brings the live count to 0 below.
    for (const Case& c : cases) {
        auto cell = cache.cell(path("cells.png"), 4, 2, c.index);
        ASSERT_TRUE(cell) << c.index;
        EXPECT_EQ(cell->size(), Vec2(24, 32));
        EXPECT_EQ(texture_pixels(*cell), sheet_pixels(c.region)) << c.index;
    }
    // Nobody holds them now: they are gone, and a cell asked for again is cut again.
    EXPECT_EQ(cache.live_cells(), 0u);
    const int reads = cache.file_reads();
    auto again = cache.cell(path("cells.png"), 4, 2, 5);
    ASSERT_TRUE(again);
    EXPECT_EQ(cache.file_reads(), reads + 1);
    EXPECT_EQ(cache.live_cells(), 1u);
    EXPECT_EQ(texture_pixels(*again), sheet_pixels({24, 32, 24, 32}));
}

TEST_F(Cells, CellsCutAheadTogetherAreOneReadingOfTheSheet) {
    TextureCache cache(renderer_);
    cache.prefetch_cells(path("cells.png"), 4, 2, {1, 6});
    auto first = cache.cell(path("cells.png"), 4, 2, 6);  // waits for the reader
    // The last argument says not to wait. Cell 1 is there already because it was cut in the same
    // reading as cell 6, which the line above waited for.
    auto second = cache.cell(path("cells.png"), 4, 2, 1, false);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(cache.file_reads(), 1);
    EXPECT_EQ(texture_pixels(*second), sheet_pixels({24, 0, 24, 32}));
    // Never asked to be cut ahead: not waited for.
    EXPECT_FALSE(cache.cell(path("cells.png"), 4, 2, 2, false));
}

TEST_F(Cells, AMissingOrDamagedSheetHasNoCellsAndIsReadOnce) {
    for (bool headless : {true, false}) {
        TextureCache cache(headless ? nullptr : renderer_);
        for (const char* name : {"missing.png", "damaged.png"}) {
            EXPECT_FALSE(cache.cell(path(name), 2, 2, 0)) << name;
            EXPECT_TRUE(cache.missing(path(name))) << name;
            // The failure is remembered for the sheet, not for the one cell: neither cutting ahead
            // nor asking for another cell may go to the file again.
            const int reads = cache.file_reads();
            cache.prefetch_cells(path(name), 2, 2, {1});
            EXPECT_FALSE(cache.cell(path(name), 2, 2, 1)) << name;
            EXPECT_EQ(cache.file_reads(), reads) << name;
        }
        // Headless a cell only knows its size.
        auto cell = cache.cell(path("cells.png"), 4, 2, 3);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->size(), Vec2(24, 32));
        // A native texture is there exactly when the cache has a renderer.
        EXPECT_EQ(cell->native() == nullptr, headless);
    }
}
