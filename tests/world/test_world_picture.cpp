// The world drawn from its cached pictures against the same world drawn directly, pixel by
// pixel, in SDL's own software renderer (SDL_VIDEODRIVER=dummy reads its frames back).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/headless/recording_canvas.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/sdl_canvas.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "world/world.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};

Picture read_png(const std::string& png) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return p;
    p.w = s->w, p.h = s->h;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            p.pixels.push_back(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] &
                               0xffffff);
    SDL_FreeSurface(s);
    return p;
}

struct Difference {
    int largest = 0;    // in any channel, 0..255
    size_t pixels = 0;  // that differ at all
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a.pixels[i] >> shift) & 0xff) -
                                           int((b.pixels[i] >> shift) & 0xff)));
        d.largest = std::max(d.largest, most);
        d.pixels += most > 0;
    }
    return d;
}

struct View {
    const char* name;
    bool inside;
    Vec2 at;
    double zoom;
    const char* tint;  // the daylight, as the game root puts it over the scene
    int window_w, window_h;
    int tolerance;  // largest channel difference allowed
};

// By day nothing is modulated and the pictures are exact. Under a tint the cache colours
// its pictures in one step where the direct drawing colours every shape, and the two round
// differently by a shade or two.
const View kViews[] = {
    {"the start of a game, by day", false, {609.5, 605}, 1.05, "ffffff", 1280, 720, 0},
    {"labels and trees over tile edges", false, {1100, 760}, 1.05, "ffffff", 1280, 720, 0},
    {"the night market with its lamps", false, {700, 1900}, 1.05, "596d98", 1280, 720, 2},
    {"the river and the pier at dusk", false, {3500, 1000}, 1.05, "d8aa85", 1280, 720, 2},
    {"the kitchen", true, {500, 360}, 0.82, "fff2d9", 1280, 720, 2},
    {"a larger window", false, {1500, 1300}, 1.05, "ffffff", 1920, 1080, 0},
};

class WorldPicture : public ::testing::TestWithParam<View> {};

TEST_P(WorldPicture, CachedEqualsDirect) {
    const View& v = GetParam();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, v.window_w, v.window_h);
    ASSERT_NE(backend, nullptr) << error;
    {
        engine::App app(*backend);
        // Kept shapes round a little differently (their own test below): left out here, the
        // two pictures must agree exactly by day.
        static_cast<engine::SdlCanvas&>(backend->canvas()).set_keep_shapes(false);
        app.load_game_font();  // without it labels have no text, which is fine here
        CityWorld world(HALFWAY_SOURCE_DIR);
        if (v.inside) world.switch_room(true);
        world.update_life(v.tint == std::string("ffffff") ? 600 : 1300, std::nullopt,
                          TaxiStage::none, false);
        world.home_improved = true;
        const Color tint = Color::hex(v.tint);
        app.world_layer().add_draw([&](engine::Canvas& c) {
            c.push_tint(tint);
            world.draw_scene(c);
            c.pop_tint();
            world.draw_lights(c);
        });
        app.world_layer().camera.position = v.at;
        app.world_layer().camera.zoom = v.zoom;
        app.world_layer().camera.limits = Rect{{0, 0}, world.room_size()};

        char tmpl[] = "/tmp/halfway-picture-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        const std::string dir = tmpl;
        auto shot = [&](const char* name) {
            const std::string png = dir + "/" + name + ".png";
            EXPECT_TRUE(app.screenshot(png));
            return read_png(png);
        };
        world.static_cache = false;
        const Picture direct = shot("direct");
        world.static_cache = true;
        const Picture first = shot("cached-first");  // tiles made in this frame
        ASSERT_GT(world.cached_tiles(), 0u);
        const Picture again = shot("cached-again");  // tiles and kept shapes reused
        if (!::getenv("KEEP_PICTURES")) std::filesystem::remove_all(dir);

        ASSERT_EQ(direct.pixels.size(), size_t(v.window_w) * size_t(v.window_h));
        for (const Picture* cached : {&first, &again}) {
            const Difference d = compare(direct, *cached);
            EXPECT_LE(d.largest, v.tolerance) << d.pixels << " pixels differ";
        }
        // Every pixel is drawn: the test would pass on two black frames, and the kitchen
        // must not float in black where the screen is wider than the room.
        EXPECT_EQ(std::count(direct.pixels.begin(), direct.pixels.end(), 0u), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(CityWorld, WorldPicture, ::testing::ValuesIn(kViews),
                         [](const auto& param_info) {
                             std::string n = param_info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// At 22:00 a lamp of the night market makes a pool of warm light: the ground a little over
// half-way out from the lamp is clearly brighter, and warmer, than with the lamp off.
TEST(CityWorldLamps, LightAWarmPoolOnTheGroundAtNight) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, 640, 360);
    ASSERT_NE(backend, nullptr) << error;
    engine::App app(*backend);
    CityWorld world(HALFWAY_SOURCE_DIR);
    world.update_life(1320, std::nullopt, TaxiStage::none, false);
    ASSERT_TRUE(world.night_lamps[2].enabled);
    const Color night = world.light_color(1320);
    app.world_layer().add_draw([&](engine::Canvas& c) {
        c.push_tint(night);
        world.draw_scene(c);
        c.pop_tint();
        world.draw_lights(c);
    });
    // Ground below the recycling shop, 122 units from the lamp at (1570, 1800) (radius 192).
    const Vec2 ground{1500, 1900};
    app.world_layer().camera.position = ground;
    app.world_layer().camera.zoom = 1.0;
    char tmpl[] = "/tmp/halfway-lamp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    auto shot = [&](const char* name) {
        EXPECT_TRUE(app.screenshot(dir + "/" + name + ".png"));
        return read_png(dir + "/" + name + ".png");
    };
    const Picture lit = shot("lit");
    for (CityLight& lamp : world.night_lamps) lamp.enabled = false;
    const Picture dark = shot("dark");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(lit.pixels.size(), dark.pixels.size());
    // The mean of each channel over a block of 9 x 9 pixels at the middle of the view.
    auto mean = [](const Picture& p, int shift) {
        double sum = 0;
        for (int y = p.h / 2 - 4; y <= p.h / 2 + 4; ++y)
            for (int x = p.w / 2 - 4; x <= p.w / 2 + 4; ++x)
                sum += (p.pixels[size_t(y) * size_t(p.w) + size_t(x)] >> shift) & 0xff;
        return sum / 81;
    };
    const double red = mean(lit, 16) - mean(dark, 16), blue = mean(lit, 0) - mean(dark, 0);
    EXPECT_GE(red, 35.0) << "the ground under the lamp brightens by " << red << " levels";
    EXPECT_GT(red, blue + 5) << "the light is warm";
}

// The art of the placed pictures, read from the sheets themselves cell by cell at the size
// and place the world draws each: the street props stand wholly off the roads, and no
// picture covers the text of a label (the labels lie on the ground, under the pictures).
TEST(CityWorldArt, StreetPropsStandOffTheRoadsAndNoPictureCoversALabel) {
    CityWorld world;
    engine::RecordingCanvas canvas;
    world.draw_static(canvas, Rect{-1e9, -1e9, 2e9, 2e9});
    std::vector<std::pair<Rect, std::string>> labels;
    for (const engine::Canvas::Call& call : canvas.calls())
        if (call.kind == engine::Canvas::Kind::Text) labels.emplace_back(call.bounds, call.text);
    ASSERT_GT(labels.size(), 30u);

    std::map<std::string, SDL_Surface*> sheets;
    for (const CityPicture& pic : world.pictures) {
        SDL_Surface*& sheet = sheets[pic.sheet];
        if (!sheet) {
            SDL_Surface* loaded =
                IMG_Load((std::string(HALFWAY_SOURCE_DIR) + "/" + pic.sheet).c_str());
            ASSERT_NE(loaded, nullptr) << pic.sheet;
            sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
        const int cw = sheet->w / pic.columns, ch = sheet->h / pic.rows;
        const int cx = (pic.cell % pic.columns) * cw, cy = (pic.cell / pic.columns) * ch;
        const double w = pic.width > 0 ? pic.width : pic.height * cw / ch;
        const double h = pic.height > 0 ? pic.height : pic.width * ch / cw;
        const Vec2 top_left = pic.center - Vec2{w / 2, h / 2};
        bool street_prop = false;  // the old town's four, not the riverside's pavilions
        for (const char* id : {"newsstand", "clinic", "park", "gas"})
            street_prop |= pic.center == city_places::find_place(id)->pos + Vec2{0, -w / 2 - 25};
        std::string problem;
        for (int y = 0; y < ch && problem.empty(); ++y)
            for (int x = 0; x < cw && problem.empty(); ++x) {
                const uint32_t px = static_cast<const uint32_t*>(
                    sheet->pixels)[(cy + y) * (sheet->pitch / 4) + cx + x];
                if ((px >> 24) < 128) continue;
                const Vec2 at = top_left + Vec2{(x + 0.5) * w / cw, (y + 0.5) * h / ch};
                if (street_prop)
                    for (const Rect& road : district_tables::ROADS)
                        if (road.contains(at)) problem = "stands on a road";
                for (const auto& [box, text] : labels)
                    if (box.contains(at)) problem = "covers " + text;
                if (!problem.empty())
                    problem += " at " + std::to_string(at.x) + "," + std::to_string(at.y);
            }
        EXPECT_EQ(problem, "") << pic.sheet << " cell " << pic.cell << " centred at "
                               << pic.center.x << "," << pic.center.y;
    }
    for (auto& [path, sheet] : sheets) SDL_FreeSurface(sheet);
}

}  // namespace

// The pictures' cells are held only near the screen. Walked away from, a cell is let go;
// walked back to, it is cut again and the screen is the same to the pixel.
TEST(CityWorldCells, OnlyCellsNearTheScreenAreHeldAndOneLetGoComesBackTheSame) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, 1280, 720);
    ASSERT_NE(backend, nullptr) << error;
    engine::App app(*backend);
    auto& canvas = static_cast<engine::SdlCanvas&>(backend->canvas());
    CityWorld world(HALFWAY_SOURCE_DIR);
    world.update_life(600, std::nullopt, TaxiStage::none, false);
    app.world_layer().add_draw([&](engine::Canvas& c) { world.draw_scene(c); });
    engine::Camera& camera = app.world_layer().camera;
    camera.zoom = 1.05;
    camera.limits = Rect{{0, 0}, world.room_size()};
    const Vec2 start{609.5, 605}, far{3400, 1800};

    char tmpl[] = "/tmp/halfway-cells-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    auto shot = [&](const char* name) {
        EXPECT_TRUE(app.screenshot(dir + "/" + name + ".png"));
        return read_png(dir + "/" + name + ".png");
    };
    // What the screen shows about `at` (the camera is not at a limit at either point).
    auto screen = [&](Vec2 at) {
        const Vec2 half = Vec2{1280, 720} / (2 * camera.zoom);
        return Rect{at - half, half * 2};
    };
    // Pictures wholly on the screen are held; those well out of its margin are not, unless
    // they were near it lately. Each is within a box twice as wide and high as its longer
    // given side, and covers one as wide and high as that side.
    auto check_held = [&](Vec2 at, const char* where, bool settled) {
        const Rect seen = screen(at);
        const double m = CityWorld::PICTURE_MARGIN + 1;
        const Rect near{seen.x - m, seen.y - m, seen.w + 2 * m, seen.h + 2 * m};
        std::map<std::pair<std::string, int>, bool> shown, wanted;
        for (const CityPicture& p : world.pictures) {
            const double r = std::max(p.width, p.height);
            const Rect inner{p.center.x - r / 2, p.center.y - r / 2, r, r};
            const Rect outer{p.center.x - r, p.center.y - r, 2 * r, 2 * r};
            auto& on = shown[{p.sheet, p.cell}];
            on = on || (inner.x >= seen.x && inner.y >= seen.y && inner.right() <= seen.right() &&
                        inner.bottom() <= seen.bottom());
            auto& close = wanted[{p.sheet, p.cell}];
            close = close || outer.intersects(near);
        }
        size_t on = 0;
        for (const CityPicture& p : world.pictures) {
            const bool held = world.holds_cell(p);
            if (shown[{p.sheet, p.cell}]) {
                ++on;
                EXPECT_TRUE(held) << where << ": " << p.sheet << " " << p.cell;
            }
            if (settled && !wanted[{p.sheet, p.cell}]) {
                EXPECT_FALSE(held) << where << ": " << p.sheet << " " << p.cell;
            }
        }
        EXPECT_GT(on, 0u) << where;
    };

    camera.position = start;
    const Picture first = shot("first");
    for (int i = 0; i < 3; ++i) app.step(1.0 / 60);  // the cells cut ahead taken up
    check_held(start, "start", true);
    const size_t prepared = canvas.prepared_count();
    EXPECT_LT(world.held_cells(), 8u);
    // And the cells of the street's people: their steps and the one standing figure.
    EXPECT_LE(canvas.textures().live_cells(),
              world.held_cells() + CityStreetLife::walk_cells().size() + 1);

    camera.position = far;
    for (uint64_t i = 0; i <= CityWorld::PICTURE_LET_GO_FRAMES; ++i) app.step(1.0 / 60);
    check_held(far, "far away", true);

    camera.position = start;
    const Picture again = shot("again");
    check_held(start, "back at the start", false);
    // Once what was far is forgotten, the canvas keeps no more scaled copies than the first
    // time: none of the cells let go is left behind.
    for (int i = 0; i < 240; ++i) app.step(1.0 / 60);
    EXPECT_LE(canvas.prepared_count(), prepared);
    if (!::getenv("KEEP_PICTURES")) std::filesystem::remove_all(dir);
    ASSERT_EQ(first.pixels.size(), size_t(1280) * 720);
    EXPECT_EQ(compare(first, again).pixels, 0u);
}
