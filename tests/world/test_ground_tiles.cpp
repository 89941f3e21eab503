// The ground's tiles as the camera travels: the view is always drawn from tiles made in
// earlier frames, a frame makes few of them, and what the view has left is let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/headless/recording_canvas.h"
#include "world/world.h"

namespace {

// Counts the ground blocks drawn and the tiles made in each frame.
class CountingCanvas : public engine::RecordingCanvas {
  public:
    CountingCanvas() { set_offscreen(true); }
    std::shared_ptr<engine::Texture> create_offscreen(int w, int h, const std::string& name,
                                                      bool opaque) override {
        auto picture = RecordingCanvas::create_offscreen(w, h, name, opaque);
        // By address, which a later picture may take over.
        blocks_[picture.get()] = name == "ground block";
        if (name.find("tile") != std::string::npos) ++tiles_made;
        return picture;
    }
    void next_frame(int w, int h) {
        begin_frame(w, h);
        blocks_drawn = tiles_made = 0;
    }
    int blocks_drawn = 0, tiles_made = 0;

  protected:
    bool bind_offscreen(const engine::Texture* target, bool fresh) override {
        if (fresh && blocks_[target]) ++blocks_drawn;
        return RecordingCanvas::bind_offscreen(target, fresh);
    }

  private:
    std::map<const engine::Texture*, bool> blocks_;
};

struct Journey {
    const char* name;
    bool inside;
    int window_w, window_h;
    double zoom;
    Vec2 from;
    Vec2 step;       // world units a frame: a car at its top speed makes 5.8
    int turn_every;  // frames; 0 goes straight on
    int frames;
};

const Journey kJourneys[] = {
    {"walking to and fro", false, 1280, 720, 1.05, {1500, 1300}, {3.5, 0}, 120, 480},
    {"driving across the city diagonally", false, 1280, 720, 1.05, {900, 800}, {4.1, 4.1}, 0, 360},
    {"driving north and south", false, 1280, 720, 1.05, {1100, 1000}, {0, 5.8}, 90, 360},
    {"driving in a large window", false, 2400, 1080, 1.05, {1200, 1200}, {5.8, 0}, 0, 300},
    {"driving diagonally in a large window",
     false,
     2400,
     1080,
     1.05,
     {900, 800},
     {4.1, 4.1},
     0,
     300},
    {"walking in the kitchen", true, 1280, 720, 0.82, {500, 560}, {3.5, 0}, 60, 240},
};

class GroundTiles : public ::testing::TestWithParam<Journey> {};

TEST_P(GroundTiles, AreMadeAheadOfTheViewAndLetGoBehindIt) {
    const Journey& j = GetParam();
    CityWorld world;
    if (j.inside) world.switch_room(true);
    CountingCanvas c;
    const double t = CityWorld::TILE_PIXELS;
    Vec2 at = j.from;
    for (int f = 0; f < j.frames; ++f) {
        const double way = j.turn_every > 0 && (f / j.turn_every) % 2 == 1 ? -1.0 : 1.0;
        at += j.step * way;
        c.next_frame(j.window_w, j.window_h);
        c.push_clip(c.screen());
        c.translate(c.screen().center());
        c.scale(j.zoom);
        c.translate(-at);
        c.snap_to_pixels();
        world.draw_scene(c);
        c.pop_clip();
        ASSERT_GT(world.cached_tiles(), 0u);
        if (f == 0) continue;  // the first frame makes the whole view
        // Never a row of tiles at once: a block or two's worth at most, each drawn once.
        EXPECT_LE(c.blocks_drawn, CityWorld::BLOCKS_PER_FRAME) << "frame " << f;
        const int per_block = CityWorld::BLOCK_PIXELS / CityWorld::TILE_PIXELS;
        EXPECT_LE(c.tiles_made, CityWorld::BLOCKS_PER_FRAME * per_block * per_block)
            << "frame " << f;
        // Held: the view and not much more than a tile's width round it.
        const double most = (j.window_w / t + 3) * (j.window_h / t + 3);
        EXPECT_LE(double(world.cached_tiles()), most) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(CityWorld, GroundTiles, ::testing::ValuesIn(kJourneys),
                         [](const auto& param_info) {
                             std::string n = param_info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
