#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"

namespace engine {
class Canvas;
class Texture;
class TextureCache;
}  // namespace engine

// The look of one background person: which picture, its tint, and how far its centre
// stands above the foot point.
struct StreetPerson {
    int index = 0;
    bool walking = false;  // frames of the walk sheet; otherwise a still figure
    int cell = 3;          // still figure: cell of the transition-props sheet
    bool seated = false;   // the kitchen's diners: the same cell of the seated sheet
    Color tint;
    double lift = 0.0;  // the picture's centre is this far above the foot point
};

// One person and the stretch of pavement it paces: from a to b and back.
struct StreetWalker {
    StreetPerson person;
    Vec2 a;
    Vec2 b;
    double offset = 0.0;  // phase offset, in legs
};

// A person as it stands this frame. The world layers it at foot.y among its own pictures
// (the same foot-line order as the props and the player) and hands it back to draw_figure.
struct StreetFigure {
    StreetPerson person;
    Vec2 foot;
    Vec2 center;        // foot raised by the person's lift
    int frame = 0;      // walking people: frame of the walk sheet
    bool flip = false;  // still figures: mirrored
};

// Background people of the current room: pedestrians pacing short beats of pavement in the
// open city by day, two seated diners in the noodle shop's kitchen, and the passenger who
// waits at the pickup stop while the taxi drives there. Pictures only: no walls, no rules.
// The world builds a fresh one at every room rebuild (so the clock starts over), passes it
// the minute, the reduced-motion setting and the passenger every frame, and adds the frame
// time through process().
class CityStreetLife {
  public:
    struct Beat {
        Vec2 a;
        Vec2 b;
    };
    // Foot points of the open city's beats.
    static constexpr std::array<Beat, 9> BEATS{{
        {{370, 610}, {770, 610}},
        {{1490, 602}, {1810, 602}},
        {{1480, 1270}, {1830, 1270}},
        {{1430, 1410}, {1810, 1410}},
        {{2450, 600}, {2870, 600}},
        {{3220, 1200}, {3480, 1200}},
        {{350, 1970}, {760, 1970}},
        {{1440, 1960}, {1850, 1960}},
        {{2350, 1820}, {2900, 1820}},
    }};
    // The kitchen's two diners sit still at these foot points.
    static constexpr std::array<Vec2, 2> SEATS{{{310, 438}, {860, 440}}};
    static constexpr std::array<const char*, 5> TINTS{"c5d6b4", "e0c9a6", "a6c9d4", "c8b3d1",
                                                      "e0cfad"};

    static constexpr double OFFSET_STEP = 0.23;  // person i starts i x 0.23 legs along
    static constexpr double LEG_SECONDS = 24.0;  // a to b, whatever the beat's length
    static constexpr double FRAMES_PER_SECOND = 5.0;
    static constexpr double DAY_START = 360.0;     // 06:00
    static constexpr double NIGHT_START = 1320.0;  // 22:00
    static constexpr double START_MINUTE = 480.0;

    // The passers-by walk in frames laid out as the hero's sheet (man-walk.png) but are
    // people of their own, so that none of them looks like the hero.
    static constexpr const char* WALK_SHEET = "assets/art/passerby-walk.png";
    static constexpr int WALK_COLUMNS = 4;
    static constexpr int WALK_ROWS = 4;
    static constexpr int WALK_RIGHT = 8;  // first frame of the row facing right
    static constexpr int WALK_LEFT = 4;   // ... and of the row facing left
    static constexpr double WALK_WIDTH = 74.0;
    // The walk sheet's cells the passers-by step through: the rows facing each way.
    static std::vector<int> walk_cells();
    static constexpr double WALK_LIFT = 25.0;

    static constexpr const char* PROPS_SHEET = "assets/art/transition-props.png";
    static constexpr int PROPS_COLUMNS = 2;
    static constexpr int PROPS_ROWS = 2;
    static constexpr int COOK_CELL = 2;
    static constexpr int CUSTOMER_CELL = 3;
    static constexpr double STILL_HEIGHT = 90.0;
    static constexpr double STILL_LIFT = 44.0;
    // A person standing or seated this near the screen has its cell cut ahead.
    static constexpr double STILL_MARGIN = 128.0;
    // The diners sit: the cook and the customer seated, in the same cells as the standing
    // ones and at the same size.
    static constexpr const char* SEATED_SHEET = "assets/art/extras.png";

    static constexpr int PASSENGER_INDEX = 4;

    // The open city's pedestrians.
    CityStreetLife();
    // The kitchen's diners when `inside`. `resource_dir` holds assets/ (as the world's);
    // empty looks the sheets up through the texture cache's own search folders.
    explicit CityStreetLife(bool inside, std::string resource_dir = {});

    std::vector<StreetWalker> walkers;
    double elapsed = 0.0;  // the walking clock, real seconds
    bool inside = false;
    double minute = START_MINUTE;
    bool reduced = false;
    StreetPerson passenger;
    Vec2 passenger_point;
    bool show_passenger = false;
    std::string resource_dir;

    // Builds the walkers and the passenger for `inside` and restarts the clock.
    void start();
    // The picture of person `index` in this room.
    StreetPerson make_person(int index) const;

    // Every frame, from the world's update_life.
    void update_life(double minute_of_day, bool reduced_motion, bool passenger_wanted,
                     Vec2 passenger_at = {});
    // Every frame with the frame time; with reduced motion the scene stands still.
    void process(double delta);

    // Where walker i is in its round: 0 <= phase < 2, below 1 on the way from a to b.
    double phase(size_t i) const;
    Vec2 foot_point(size_t i) const;
    // Walkers show in the kitchen always, outdoors from 06:00 to before 22:00.
    bool walkers_visible() const;
    bool passenger_visible() const { return show_passenger && !inside; }

    StreetFigure walker_figure(size_t i) const;
    StreetFigure passenger_figure() const;
    // What shows this frame: the walkers in order, then the passenger.
    std::vector<StreetFigure> figures() const;

    // One figure: a cell of its sheet, or a simple drawn person when the sheet is missing.
    void draw_figure(engine::Canvas& canvas, const StreetFigure& figure) const;
    // Every figure of figures(), by foot line; for callers that layer nothing else.
    void draw(engine::Canvas& canvas) const;

  private:
    // The cell of a sheet, cut from it and held while this room lasts; null when the sheet
    // cannot be read (asked once).
    const std::shared_ptr<const engine::Texture>& cell(engine::TextureCache& cache,
                                                       const char* sheet, int columns, int rows,
                                                       int index) const;
    void draw_fallback(engine::Canvas& canvas, const StreetFigure& figure) const;

    // Looked up once per texture cache, so a missing sheet is not searched for every frame.
    mutable const engine::TextureCache* cells_from_ = nullptr;
    mutable std::string cells_dir_;
    struct Held {
        std::shared_ptr<const engine::Texture> texture;
        bool asked = false;
    };
    mutable std::map<std::pair<std::string_view, int>, Held> cells_;
};
