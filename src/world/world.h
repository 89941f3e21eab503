#pragma once
// The playfield: the open city of four districts or the noodle shop's kitchen, with the
// walls of the current room, its props and labels, the lamps, the route line and the
// destination marker. Answers the game root's per-frame questions: the place the player
// stands at, the speed limit under the car, the tint of the hour and where the destination is.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/input.h"
#include "engine/texture.h"
#include "model/city_jobs.h"
#include "model/city_places.h"
#include "world/city_navigation.h"
#include "world/district_map.h"
#include "world/street_life.h"

namespace engine {
class Canvas;
class Texture;
class TextureCache;
}  // namespace engine

// A light that brightens the ground around it: a radial glow of 128 units' texture size
// times `scale`, in `color` at `energy`.
struct CityLight {
    Vec2 position;
    Color color;
    double energy = 1.0;
    double scale = 1.0;
    bool enabled = false;
    double radius() const { return 64.0 * scale; }
    // How strongly the glow covers what lies at `d` (0 at the light, 1 at the glow's edge):
    // energy x PEAK out to CORE, then a smooth fall to nothing.
    static double glow_alpha(double energy, double d);
    static constexpr double PEAK = 0.6;
    static constexpr double CORE = 0.35;
};

// The lamp post beside the home, shown once the home is renovated.
struct CityLampPost {
    Vec2 foot;
    bool visible = false;
};

// A picture of the world cut from an art sheet, layered by its foot line.
struct CityPicture {
    std::string sheet;  // path under the resource folder
    int columns = 2;
    int rows = 2;
    int cell = 0;
    Vec2 center;
    double width = 0.0;   // drawn this wide, or
    double height = 0.0;  // this high when width is 0; the other side keeps the aspect
    double layer = 0.0;   // foot line
    Rect footprint;       // what a missing sheet is replaced by
};

class CityWorld {
  public:
    static constexpr double REACH = 94.0;  // a place is at hand strictly below this
    static constexpr Vec2 NO_TARGET{-10000.0, -10000.0};
    static constexpr double WALL_THICKNESS = 50.0;

    static constexpr double LIMIT_TRAINING = 290.0;
    static constexpr double LIMIT_MAIN_STREET = 350.0;
    static constexpr double LIMIT_STREET = 300.0;
    static constexpr double LIMIT_OFF_ROAD = 145.0;
    static constexpr Rect TRAINING_GROUND{CityDistrictMap::TRAINING_X, CityDistrictMap::TRAINING_Y,
                                          CityDistrictMap::TRAINING_W, CityDistrictMap::TRAINING_H};

    // Minutes of day where the outdoor tint changes.
    static constexpr double DAWN_START = 300.0;
    static constexpr double DAY_START = 420.0;
    static constexpr double DUSK_START = 1020.0;
    static constexpr double EVENING = 1140.0;
    static constexpr double NIGHT_START = 1260.0;

    static constexpr const char* BUILDINGS_SHEET = "assets/art/buildings.png";
    static constexpr const char* STREET_SHEET = "assets/art/street-props.png";
    static constexpr const char* DISTRICT_SHEET = "assets/art/district-props.png";
    static constexpr const char* SPONSOR_BOARD = "assets/art/sponsor-board.png";
    // 2 x 2: the driving school, the riverside tea house (pictures of their own instead of
    // the depot's and the park's), and the kitchen's seated diners.
    static constexpr const char* EXTRAS_SHEET = "assets/art/extras.png";
    static constexpr const char* TAXI_PICTURE = "assets/art/taxi.svg";

    // `resource_dir` holds assets/ (Platform::resource_dir); empty looks the art up by
    // relative path. Builds the open city.
    explicit CityWorld(std::string resource_dir = {});
    // Starts cutting the cells of the open city's pictures about `around` (where a game
    // starts) and of its people in the background (see TextureCache::prefetch_cells).
    static void prefetch(engine::TextureCache& cache, const std::string& resource_dir, Vec2 around);
    // How far about that point: a wide screen's view, and more.
    static constexpr Vec2 PREFETCH_REACH{800, 400};
    // A picture's cell is cut when it comes this near the screen (world units), and let go
    // once it has been farther for this many frames (longer than the canvas keeps a
    // prepared copy of a picture not drawn, so that none outlives its cell).
    static constexpr double PICTURE_MARGIN = 128.0;
    static constexpr uint64_t PICTURE_LET_GO_FRAMES = 300;
    // The cells of pictures held now, and whether this picture's is.
    size_t held_cells() const;
    bool holds_cell(const CityPicture& p) const;

    // The open city's pictures, each with the wall it stands on.
    struct PlacedPicture {
        CityPicture picture;
        Rect wall;
    };
    static std::vector<PlacedPicture> city_pictures();
    ~CityWorld();
    CityWorld(const CityWorld&) = delete;
    CityWorld& operator=(const CityWorld&) = delete;

    // Places this build does not open (the sponsor board without an advert service): no
    // label, never within reach. Set before the first frame.
    std::vector<std::string> closed;
    bool is_closed(std::string_view id) const;

    // Fields the game root writes every frame.
    bool interior = false;
    std::string destination = "restaurant";
    bool taxi_out = false;
    bool home_improved = false;

    double pulse = 0.0;           // the destination marker's clock, seconds
    std::vector<Vec2> trees;      // foot points of the current room's trees
    std::vector<Rect> obstacles;  // every wall of the current room, in the order built
    CityNavigation navigation;
    std::unique_ptr<CityStreetLife> street_life;
    std::optional<CityLampPost> house_lamp;
    std::optional<CityLight> porch_light;
    std::vector<CityLight> night_lamps;
    std::vector<CityPicture> pictures;  // the placed props of the current room

    // Raised after every rebuild, when walls() holds the new room's walls.
    Signal<> rebuilt;

    // What the interface covers of the screen this frame, in canvas units (set before the
    // scene is drawn). A label never shows partly under it: it moves to a free spot near its
    // place, or is left out whole.
    std::vector<Rect> hud_cover;
    // The labels as draw_scene draws them, last: those on the screen, clear of hud_cover.
    void draw_labels(engine::Canvas& c) { _draw_labels(c, true); }
    // A label as the last scene drew it: its text and its box on the screen, canvas units.
    struct ShownLabel {
        std::string_view text;
        Rect box;
    };
    const std::vector<ShownLabel>& shown_labels() const { return shown_; }

    // Sets `interior` and rebuilds the room.
    void switch_room(bool inside);
    // The place within reach of `pos`, or "": at the wheel only taxi stops, the stand and
    // the petrol station count; on foot the untitled taxi stops do not.
    std::string nearest(Vec2 pos, bool driving) const;
    // The same choice over any table: the closest candidate allowed in the mode and
    // strictly within REACH, the earlier one on equal distances.
    static std::string pick_nearest(std::span<const city_places::Place> candidates, Vec2 pos,
                                    bool driving);
    // The id's point in the current room, or NO_TARGET.
    Vec2 target_point(std::string_view id) const;
    double speed_limit(Vec2 pos) const;
    Color light_color(double minute) const;
    // Lamps, pedestrians and the passenger waiting for the taxi (`trip` on its way to the
    // pickup when `stage` is "pickup").
    void update_life(double minute, const std::optional<TaxiTrip>& trip, TaxiStage stage,
                     bool reduced);
    // Cone k (0 to 5) of the roadwork site: its base corners and its tip, all within
    // ROADWORK.
    static std::array<Vec2, 3> roadwork_cone(int k);
    // The baseline centre of a titled place's label in the open city.
    static Vec2 title_point(std::string_view id);

    // The walls of the current room, for the player's body.
    const std::vector<Rect>& walls() const { return obstacles; }
    // The room's size: the kitchen or the whole city.
    Vec2 room_size() const;

    void process(double delta);
    // The whole room in world units: draw_scene, then draw_lights.
    void draw(engine::Canvas& c);
    // Ground, own drawing, then the pictures, pedestrians and actors by foot line.
    void draw_scene(engine::Canvas& c);
    // What of the room never moves (the ground, the trees, the roadwork, the board and the
    // stop rings) where it can show in `area`, world units, with every label at its place.
    // draw_scene takes the ground from square tiles drawn once (made again when the room or
    // the pixel scale changes) on a canvas that has offscreen pictures, and draws it directly
    // on one that has none or when `static_cache` is off; its labels come last, over the
    // people, and keep clear of `hud_cover`. Only the tiles over the view, a margin round it
    // and a tile ahead of where it moves are held.
    void draw_static(engine::Canvas& c, const Rect& area);
    bool static_cache = true;
    // Small enough that the tiles partly in view waste little, large enough that a frame
    // draws few of them.
    static constexpr int TILE_PIXELS = 128;
    static constexpr double TILE_MARGIN = 16.0;  // pixels round the view held when still
    static constexpr int BLOCK_PIXELS = 256;     // the ground is drawn a block at a time, then cut
    static constexpr int BLOCKS_PER_FRAME = 2;   // beyond those the view needs at once
    // How far past the kitchen's walls its surroundings are drawn (as far as a screen twice
    // as wide as high shows at the kitchen's zoom), and how thick the walls are.
    static constexpr Vec2 KITCHEN_SURROUNDS{720, 420};
    static constexpr double KITCHEN_WALL = 30.0;
    size_t cached_tiles() const { return tiles_.tiles.size(); }
    // The glow of the lamps that shine. Lights add to the picture, so a caller that darkens
    // the scene with a tint should draw these after popping it.
    void draw_lights(engine::Canvas& c);

    // Something else drawn among the pictures by its foot line (the player). The layer
    // function is asked every frame.
    using ActorId = size_t;
    ActorId add_actor(std::function<double()> layer, std::function<void(engine::Canvas&)> draw);
    void remove_actor(ActorId id);

  private:
    void _rebuild();
    void _build_city();
    void _build_kitchen();
    void _add_wall(const Rect& r) { obstacles.push_back(r); }
    void _add_tree(Vec2 p);

    void _build_labels();
    // Every label of the room at its place; `placed`: only those on the screen, kept clear
    // of hud_cover.
    void _draw_labels(engine::Canvas& c, bool placed);
    void _draw_ground(engine::Canvas& c, const Rect& area);
    void _draw_kitchen(engine::Canvas& c, const Rect& area);
    void _draw_kitchen_surrounds(engine::Canvas& c, const Rect& area);
    void _draw_city(engine::Canvas& c, const Rect& area);
    bool _draw_cached(engine::Canvas& c);
    std::shared_ptr<const engine::Texture> _glow(engine::Canvas& c, double energy);
    std::shared_ptr<const engine::Texture> _tree_shadow(engine::Canvas& c);
    // The canvas's texture cache; what was looked up in another one is forgotten.
    engine::TextureCache& _textures(engine::Canvas& c);
    void _draw_route(engine::Canvas& c);
    void _draw_marker(engine::Canvas& c);
    void _draw_layered(engine::Canvas& c);
    void _draw_picture(engine::Canvas& c, const CityPicture& p);
    void _draw_lamp_post(engine::Canvas& c, const CityLampPost& lamp);
    void _draw_light(engine::Canvas& c, const CityLight& light);
    void _draw_taxi(engine::Canvas& c);
    std::shared_ptr<const engine::Texture> _texture(engine::Canvas& c, const std::string& path);
    // The cells near the screen held, those long away let go.
    void _hold_pictures(engine::Canvas& c);
    std::shared_ptr<const engine::Texture> _picture_cell(engine::Canvas& c,
                                                         const engine::TextureCache::CellKey& key);
    static void prefetch_cells(engine::TextureCache& cache,
                               const std::map<engine::TextureCache::CellKey, bool>& wanted);

    struct Actor {
        ActorId id;
        std::function<double()> layer;
        std::function<void(engine::Canvas&)> draw;
    };

    std::string resource_dir_;
    CityDistrictMap ground_;
    std::vector<Actor> actors_;
    ActorId last_actor_ = 0;
    // Art looked up once per texture cache, misses included, so a missing file is not
    // searched for every frame.
    engine::TextureCache* textures_from_ = nullptr;
    std::map<std::string, std::shared_ptr<const engine::Texture>> textures_;
    std::map<double, std::shared_ptr<const engine::Texture>> glows_;
    std::shared_ptr<const engine::Texture> tree_shadow_;
    // The pictures' cells, by sheet and cell, with the frame they were last near the screen;
    // `asked` when the sheet could not be read.
    struct HeldCell {
        std::shared_ptr<const engine::Texture> texture;
        uint64_t seen = 0;
        bool asked = false;
    };
    std::map<engine::TextureCache::CellKey, HeldCell> cells_;
    std::map<engine::TextureCache::CellKey, bool> ahead_;
    uint64_t picture_frame_ = 0;

    // The still parts as pictures, by tile column and row of the pixel grid they were drawn
    // for; all of them go when what they show or the grid changes.
    struct Tiles {
        const engine::Canvas* canvas = nullptr;
        const void* font = nullptr;
        double scale = 0.0;
        bool interior = false;
        Vec2 origin;   // the grid's place on the screen last frame
        Vec2 heading;  // the way the view last moved, -1, 0 or 1 on each axis
        std::map<std::pair<int, int>, std::shared_ptr<engine::Texture>> tiles;
    };
    Tiles tiles_;

    struct Layered {
        double layer;
        int kind;
        size_t index;
    };
    // The drawn route: navigation's path smoothed, made again when a new path is planned.
    std::vector<Vec2> route_;
    long route_plans_ = -1;
    size_t route_from_ = 0;  // the path's length it was made from
    Vec2 route_start_, route_end_;

    std::vector<Layered> layered_;
    std::vector<StreetFigure> figures_;

    struct RoomLabel {
        Vec2 at;  // the baseline's centre
        std::string_view text;
        double size = 22.0;
        bool home = false;       // reads otherwise once the home is renovated
        std::string_view place;  // the place it names, if any (a closed one goes unlabelled)
        // The text's width, measured with `font` for the text `measured`.
        double width = 0.0;
        const void* font = nullptr;
        std::string_view measured;
    };
    std::vector<RoomLabel> labels_;
    std::vector<ShownLabel> shown_;
};

// A label: the text centred on `at` with its baseline there, on a dark rounded box.
void draw_city_label(engine::Canvas& c, Vec2 at, std::string_view text, double size = 22.0);
// The same for a text already measured `width` wide.
void draw_city_label(engine::Canvas& c, Vec2 at, std::string_view text, double size, double width);

// How far a label may move to keep clear of the interface, canvas units.
inline constexpr double LABEL_REACH = 80.0;
// Where a box on the screen (canvas units) may stand so that it meets none of `cover`: the
// box itself when it is clear already, else the nearest free spot at most `reach` away that
// keeps most of it on `screen` (what the window shows of the canvas), or none.
std::optional<Rect> clear_spot(const Rect& box, std::span<const Rect> cover,
                               const Rect& screen = {0, 0, engine::CANVAS_WIDTH,
                                                     engine::CANVAS_HEIGHT},
                               double reach = LABEL_REACH);
