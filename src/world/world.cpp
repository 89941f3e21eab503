#include "world/world.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "engine/canvas.h"
#include "engine/palette.h"
#include "engine/texture.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

using city_places::Place;

const Color NIGHT = Color::hex("596d98");
const Color DAY = Color(1, 1, 1, 1);
const Color DUSK = Color::hex("d8aa85");
const Color KITCHEN_LIGHT = Color::hex("fff2d9");

// Solid: labels are drawn every frame, over the people, and an opaque box is copied rather
// than blended. The shade is what the earlier see-through box gave over the streets' ground.
const Color LABEL_BOX = Color::hex("37433b");
const Color LABEL_TEXT = palette::CREAM;
const Color SHADOW = Color(0, 0, 0, 0.18f);
const Color TRUNK = Color::hex("7a5a3a");
const Color CROWN_DARK = Color::hex("4f7d4a");
const Color CROWN = Color::hex("5f9257");
const Color CROWN_LIGHT = Color::hex("74a765");
const Color ROADWORK_FILL = Color::hex("d9a54a");
const Color CONE = palette::CONE_ORANGE;
const Color BOARD_FRAME = Color::hex("7b5534");
const Color BOARD_PAPER = Color::hex("f3ead2");
const Color STOP_RING = palette::CREAM.with_alpha(0.85f);
const Color ROUTE = Color::hex("f3d98b").with_alpha(0.7f);
const Color MARKER = Color::hex("ffd36b");
const Color TAXI_BODY = palette::TAXI_YELLOW;
const Color TAXI_GLASS = Color::hex("34505e");
const Color LAMP_POST = Color::hex("3b3f3c");
const Color LANTERN = Color::hex("2e2a24");
const Color LANTERN_PANE = Color::hex("ffe7a8");
// The noodle shop's bowls and its door mat, in the kitchen and in the dining room beside it.
const Color BOWL = Color::hex("f4efe4");
const Color DOOR_MAT = Color::hex("8b3b32");

constexpr Vec2 TREE_CROWNS[3] = {{-12, -43}, {15, -51}, {-5, -64}};
constexpr double TREE_RADII[3] = {29, 35, 27};

// Grid trees; the ones crowding the sponsor board, the clinic or the petrol station are left
// out when the room is built.
constexpr std::array<double, 4> TREE_COLUMNS = {220, 900, 1270, 2000};
constexpr std::array<double, 4> TREE_ROWS = {270, 555, 940, 1270};

constexpr std::array<Vec2, 12> OUTER_TREES = {
    Vec2{2410, 300},  Vec2{2890, 400},  Vec2{3290, 350},  Vec2{3330, 850},
    Vec2{2460, 1160}, Vec2{2850, 1170}, Vec2{300, 1680},  Vec2{1880, 1680},
    Vec2{380, 2340},  Vec2{1810, 2360}, Vec2{2360, 1550}, Vec2{3960, 1680},
};

constexpr std::array<Vec2, 3> MARKET_LAMPS = {Vec2{420, 1760}, Vec2{680, 1760}, Vec2{1570, 1800}};

struct DistrictProp {
    const char* at;  // place id, or null for a bare point
    Vec2 point;
    int cell;
    const char* sheet;
    double width;
};

constexpr const char* DISTRICT = CityWorld::DISTRICT_SHEET;
constexpr const char* STREET = CityWorld::STREET_SHEET;
constexpr const char* EXTRAS = CityWorld::EXTRAS_SHEET;

constexpr std::array<DistrictProp, 10> DISTRICT_PROPS = {{
    {"market", {}, 0, DISTRICT, 360},
    {"depot", {}, 1, DISTRICT, 420},
    {"pier", {}, 2, DISTRICT, 240},
    {"recycle", {}, 3, DISTRICT, 320},
    {"driving_school", {}, 0, EXTRAS, 300},
    {"riverside", {}, 1, EXTRAS, 260},
    {nullptr, {295, 1900}, 0, DISTRICT, 185},
    {nullptr, {825, 1900}, 0, DISTRICT, 185},
    {nullptr, {2520, 1030}, 2, STREET, 190},
    {nullptr, {3800, 1750}, 1, DISTRICT, 180},
}};

// Titles go 60 below their place. Where the game sets the player down just south of a place
// (the start beside the home, the bus stops and the training yard, 65 south), that is where
// he stands: those titles go below his feet instead.
constexpr double TITLE_BELOW = 60.0;
constexpr double TITLE_BELOW_LANDING = 100.0;
constexpr std::array<std::string_view, 6> LANDINGS = {
    "home", "old_bus", "river_bus", "market_bus", "freight_bus", "driving_school"};

// The roadwork's six cones, 16 wide, 25 apart from 1344 (the sixth reaches past the site's
// east edge: the row is longer than the site).
constexpr double CONE_FIRST = 1344.0;
constexpr double CONE_WIDTH = 16.0;
constexpr double CONE_STEP = 25.0;

constexpr std::string_view HOME_IMPROVED = "小院 · 已整修";

constexpr std::array<Vec2, 4> DISTRICT_NAME_POINTS = {Vec2{1080, 50}, Vec2{3100, 50},
                                                      Vec2{1080, 1550}, Vec2{3100, 1550}};

Vec2 place_point(std::string_view id) {
    const Place* p = city_places::find_place(id);
    return p ? p->pos : CityWorld::NO_TARGET;
}

bool is_night(double minute) {
    return minute < CityWorld::DAY_START || minute > CityWorld::DUSK_START;
}

Color fallback_color(const std::string& sheet) {
    if (sheet == CityWorld::BUILDINGS_SHEET) return Color::hex("c98f6b");
    if (sheet == CityWorld::STREET_SHEET) return Color::hex("8fb1a0");
    if (sheet == CityWorld::SPONSOR_BOARD) return Color::hex("d9b25a");
    return Color::hex("b79a73");
}

}  // namespace

// A label's box for a text `w` wide, as draw_city_label draws it.
Rect label_box(Vec2 at, double w, double size) {
    return Rect{at.x - w / 2 - 16, at.y - size - 8, w + 32, size + 22};
}

void draw_city_label(engine::Canvas& c, Vec2 at, std::string_view text, double size) {
    draw_city_label(c, at, text, size, c.measure_text(text, size).x);
}

void draw_city_label(engine::Canvas& c, Vec2 at, std::string_view text, double size, double width) {
    c.rounded_box(label_box(at, width, size), 8, LABEL_BOX);
    engine::TextStyle style;
    style.size = size;
    style.color = LABEL_TEXT;
    style.align = engine::Align::Center;
    style.valign = engine::VAlign::Middle;
    // The middle of a CJK line sits about 0.38 em above its baseline.
    c.text({at.x, at.y - size * 0.38}, text, style);
}

std::optional<Rect> clear_spot(const Rect& box, std::span<const Rect> cover, const Rect& screen,
                               double reach) {
    auto meets = [&](const Rect& r) {
        for (const Rect& c : cover)
            if (r.intersects(c)) return true;
        return false;
    };
    if (!meets(box)) return box;
    constexpr double GAP = 4.0;
    auto moved = [](const Rect& r, Vec2 by) { return Rect{r.x + by.x, r.y + by.y, r.w, r.h}; };
    // The ways out of each cover the box meets; then, from each of those that runs into
    // another cover, the ways out of that one as well.
    std::vector<Vec2> moves;
    auto ways_out = [&](const Rect& r, Vec2 from) {
        for (const Rect& c : cover) {
            if (!r.intersects(c)) continue;
            moves.push_back(from + Vec2{c.left() - GAP - r.right(), 0});
            moves.push_back(from + Vec2{c.right() + GAP - r.left(), 0});
            moves.push_back(from + Vec2{0, c.top() - GAP - r.bottom()});
            moves.push_back(from + Vec2{0, c.bottom() + GAP - r.top()});
        }
    };
    ways_out(box, {});
    const size_t first = moves.size();
    for (size_t i = 0; i < first; ++i) {
        const Vec2 m = moves[i];
        if (m.length() < reach && meets(moved(box, m))) ways_out(moved(box, m), m);
    }
    // A spot mostly off the screen would show a sliver of a label: no better than none.
    auto seen = [&screen](const Rect& r) {
        const double w = std::min(r.right(), screen.right()) - std::max(r.x, screen.x);
        const double h = std::min(r.bottom(), screen.bottom()) - std::max(r.y, screen.y);
        return w > 0 && h > 0 && 2 * w * h >= r.w * r.h;
    };
    std::optional<Vec2> best;
    for (Vec2 m : moves)
        if (m.length() <= reach && (!best || m.length() < best->length()) &&
            !meets(moved(box, m)) && seen(moved(box, m)))
            best = m;
    if (!best) return std::nullopt;
    return moved(box, *best);
}

std::array<Vec2, 3> CityWorld::roadwork_cone(int k) {
    const double x = CONE_FIRST + CONE_STEP * k;
    return {Vec2{x, 700}, Vec2{x + CONE_WIDTH, 700}, Vec2{x + CONE_WIDTH / 2, 674}};
}

Vec2 CityWorld::title_point(std::string_view id) {
    const Vec2 p = place_point(id);
    if (id == "sponsor") return p + Vec2{0, 30};
    const bool landing = std::find(LANDINGS.begin(), LANDINGS.end(), id) != LANDINGS.end();
    return p + Vec2{0, landing ? TITLE_BELOW_LANDING : TITLE_BELOW};
}

CityWorld::CityWorld(std::string resource_dir) : resource_dir_(std::move(resource_dir)) {
    _rebuild();
}

CityWorld::~CityWorld() = default;

namespace {

std::string art_file(const std::string& resource_dir, const std::string& path) {
    return resource_dir.empty() ? path : resource_dir + "/" + path;
}

// Where a picture is drawn, for a cell of `cell` pixels; for one not known yet, as far as
// it may reach: the side not given at most twice the given one.
Rect picture_box(const CityPicture& p, Vec2 cell) {
    double w = p.width, h = p.height;
    if (cell.x > 0 && cell.y > 0) {
        if (w <= 0) w = h * cell.x / cell.y;
        if (h <= 0) h = w * cell.y / cell.x;
    } else {
        if (w <= 0) w = 2 * h;
        if (h <= 0) h = 2 * w;
    }
    return {p.center.x - w / 2, p.center.y - h / 2, w, h};
}

// The steps of the people in the streets (those standing are cut as they come near).
void prefetch_street_life(engine::TextureCache& cache, const std::string& resource_dir) {
    cache.prefetch_cells(art_file(resource_dir, CityStreetLife::WALK_SHEET),
                         CityStreetLife::WALK_COLUMNS, CityStreetLife::WALK_ROWS,
                         CityStreetLife::walk_cells());
}

}  // namespace

void CityWorld::switch_room(bool inside) {
    interior = inside;
    _rebuild();
    // The kitchen's diners show at once: their cells are cut while the frame is made.
    if (inside && textures_from_)
        textures_from_->prefetch_cells(art_file(resource_dir_, CityStreetLife::SEATED_SHEET),
                                       CityStreetLife::PROPS_COLUMNS, CityStreetLife::PROPS_ROWS,
                                       {CityStreetLife::COOK_CELL, CityStreetLife::CUSTOMER_CELL});
}

Vec2 CityWorld::room_size() const {
    return interior ? city_places::KITCHEN_SIZE : city_places::SIZE;
}

void CityWorld::_rebuild() {
    street_life.reset();
    pictures.clear();
    trees.clear();
    obstacles.clear();
    night_lamps.clear();
    house_lamp.reset();
    porch_light.reset();

    Vec2 size = room_size();
    const double t = WALL_THICKNESS;
    _add_wall({-t, -t, size.x + 2 * t, t});
    _add_wall({-t, size.y, size.x + 2 * t, t});
    _add_wall({-t, 0, t, size.y});
    _add_wall({size.x, 0, t, size.y});

    if (interior)
        _build_kitchen();
    else
        _build_city();

    _build_labels();
    // The car keeps to the city's streets; the kitchen has none.
    if (interior)
        navigation.configure(size, obstacles);
    else
        navigation.configure(size, obstacles, district_tables::ROADS);
    street_life = std::make_unique<CityStreetLife>(interior, resource_dir_);
    rebuilt.emit();
}

void CityWorld::_build_kitchen() {
    _add_wall({70, 70, 860, 110});   // back counter
    _add_wall({120, 180, 220, 55});  // sink
    _add_wall({620, 180, 260, 55});  // pickup counter
    for (Vec2 table : {Vec2{210, 420}, Vec2{780, 420}})
        _add_wall({table.x - 60, table.y - 35, 120, 70});
}

void CityWorld::_build_labels() {
    labels_.clear();
    auto add = [this](Vec2 at, std::string_view text, double size) {
        RoomLabel l;
        l.at = at;
        l.text = text;
        l.size = size;
        labels_.push_back(l);
    };
    if (interior) {
        add({500, 110}, "老陈面馆 · 后厨", 30);
        add({735, 175}, "取餐台", 22);
        add({230, 175}, "洗碗池", 22);
        add({500, 689}, "回到街上", 22);
        return;
    }
    add({1406, 630}, "施工 · 减速绕行", 18);
    for (const StopName& stop : CityJobs::STOP_NAMES)
        if (stop.id != "clinic") add(place_point(stop.id) + Vec2{0, 65}, stop.name, 18);
    for (const city_places::Title& t : city_places::TITLES) {
        add(title_point(t.id), t.title, 24);
        labels_.back().place = t.id;
        if (t.id == "home") labels_.back().home = true;
    }
    for (size_t i = 0; i < district_tables::DISTRICTS.size(); ++i)
        add(DISTRICT_NAME_POINTS[i], district_tables::DISTRICTS[i].name, 29);
    add(place_point("taxi") + Vec2{0, -80}, city_places::TAXI_STAND, 20);
}

void CityWorld::_draw_labels(engine::Canvas& c, bool placed) {
    shown_.clear();
    const engine::Transform2D& t = c.transform();
    // Moved only under the camera's plain scale-and-shift, which keeps boxes upright.
    const bool move = placed && !hud_cover.empty() && t.axis_aligned() && t.a > 0 && t.d > 0;
    const engine::Transform2D px = c.pixel_transform();
    const std::optional<Rect>& clip = c.clip_pixels();
    const void* font = c.font().get();
    for (RoomLabel& l : labels_) {
        if (!l.place.empty() && is_closed(l.place)) continue;
        const std::string_view text = l.home && home_improved ? HOME_IMPROVED : l.text;
        if (l.font != font || l.measured.data() != text.data()) {
            l.width = c.measure_text(text, l.size).x;
            l.font = font;
            l.measured = text;
        }
        const Rect box = label_box(l.at, l.width, l.size);
        // Off the screen a label costs nothing; a picture of the whole room has them all.
        if (placed && clip) {
            const Vec2 a = px.apply(box.position()), b = px.apply({box.right(), box.bottom()});
            const Rect seen{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                            std::abs(b.y - a.y)};
            if (!seen.grown(2).intersects(*clip)) continue;
        }
        const Vec2 top_left = t.apply(box.position()),
                   bottom_right = t.apply({box.right(), box.bottom()});
        Rect screen{top_left, bottom_right - top_left};
        Vec2 at = l.at;
        if (move) {
            const std::optional<Rect> spot = clear_spot(screen, hud_cover, c.screen());
            if (!spot) continue;  // no room near its place: left out whole
            at += Vec2{(spot->x - screen.x) / t.a, (spot->y - screen.y) / t.d};
            screen = *spot;
        }
        draw_city_label(c, at, text, l.size, l.width);
        shown_.push_back({text, screen});
    }
}

void CityWorld::_add_tree(Vec2 p) {
    trees.push_back(p);
    _add_wall({p.x - 14, p.y - 18, 28, 30});
}

std::vector<CityWorld::PlacedPicture> CityWorld::city_pictures() {
    std::vector<PlacedPicture> out;
    const char* buildings[] = {"home", "restaurant", "office", "shop"};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = place_point(buildings[i]);
        Rect wall{p.x - 192, p.y - 320, 384, 295};
        CityPicture pic;
        pic.sheet = BUILDINGS_SHEET;
        pic.cell = i;
        pic.center = p + Vec2{0, -205};
        pic.width = 480;
        pic.layer = p.y - 25;
        pic.footprint = {wall.x, wall.y - 90, wall.w, wall.h + 90};
        out.push_back({pic, wall});
    }

    auto prop = [&](const char* sheet, int cell, Vec2 at, double width, double top, double height) {
        CityPicture pic;
        pic.sheet = sheet;
        pic.cell = cell;
        pic.center = at + Vec2{0, -width / 2 - 25};
        pic.width = width;
        pic.layer = at.y - 25;
        Rect wall{at.x - 0.39 * width, at.y - top * width - 25, 0.78 * width, height * width};
        pic.footprint = {wall.x, wall.y - wall.h * 0.4, wall.w, wall.h * 1.4};
        out.push_back({pic, wall});
    };
    const char* street[] = {"newsstand", "clinic", "park", "gas"};
    const double street_widths[] = {190, 225, 190, 215};
    for (int i = 0; i < 4; ++i)
        prop(STREET_SHEET, i, place_point(street[i]), street_widths[i], 0.7, 0.59);
    for (const DistrictProp& d : DISTRICT_PROPS) {
        Vec2 at = d.at ? place_point(d.at) : d.point;
        prop(d.sheet, d.cell, at, d.width, 0.66, 0.58);
    }

    Vec2 sponsor = place_point("sponsor");
    CityPicture board;
    board.sheet = SPONSOR_BOARD;
    board.columns = board.rows = 1;
    board.center = sponsor + Vec2{0, -110};
    board.height = 180;
    board.layer = sponsor.y - 25;
    board.footprint = {board.center.x - 70, board.center.y - 90, 140, 180};
    out.push_back({board, {sponsor.x - 65, sponsor.y - 48, 130, 28}});
    return out;
}

void CityWorld::_build_city() {
    // The pictures and their walls; the walls go in among the others in this order.
    const std::vector<PlacedPicture> placed = city_pictures();
    auto place = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            pictures.push_back(placed[i].picture);
            _add_wall(placed[i].wall);
        }
    };
    const size_t street_end = 8, district_end = street_end + DISTRICT_PROPS.size();
    place(0, 4);

    Vec2 sponsor = place_point("sponsor");
    Vec2 clinic = place_point("clinic");
    Vec2 gas = place_point("gas");
    for (double x : TREE_COLUMNS)
        for (double y : TREE_ROWS) {
            Vec2 p{x, y};
            if (p.distance_to(sponsor) < 85 || p.distance_to(clinic) < 170 ||
                p.distance_to(gas) < 170)
                continue;
            _add_tree(p);
        }

    place(4, street_end);
    _add_wall(city_places::ROADWORK);
    place(street_end, district_end);
    _add_wall(district_tables::RIVER);
    for (Vec2 cone : district_tables::CONES) _add_wall({cone.x - 10, cone.y - 9, 20, 20});
    for (Vec2 p : OUTER_TREES) _add_tree(p);
    for (Vec2 p : MARKET_LAMPS) night_lamps.push_back({p, Color::hex("ffc281"), 0.85, 3.0, false});

    place(district_end, placed.size());

    Vec2 lamp_foot = place_point("home") + Vec2{215, 28};
    house_lamp = CityLampPost{lamp_foot, false};
    porch_light = CityLight{lamp_foot + Vec2{0, -55}, Color::hex("ffcb80"), 0.8, 2.0, false};
}

std::string CityWorld::pick_nearest(std::span<const Place> candidates, Vec2 pos, bool driving) {
    std::string_view best;
    double best_distance = REACH;
    for (const Place& p : candidates) {
        if (driving ? !p.drive : !p.walk) continue;
        double d = pos.distance_to(p.pos);
        // Strictly closer: on a tie the earlier place in the table keeps it.
        if (d < best_distance) {
            best_distance = d;
            best = p.id;
        }
    }
    return std::string(best);
}

bool CityWorld::is_closed(std::string_view id) const {
    return std::find(closed.begin(), closed.end(), id) != closed.end();
}

std::string CityWorld::nearest(Vec2 pos, bool driving) const {
    if (!interior && closed.empty()) return pick_nearest(city_places::PLACES, pos, driving);
    if (!interior) {
        std::vector<Place> open;
        for (const Place& p : city_places::PLACES)
            if (!is_closed(p.id)) open.push_back(p);
        return pick_nearest(open, pos, driving);
    }
    // The kitchen's spots are for walking; nothing there is a stop for the taxi.
    std::array<Place, city_places::INSIDE.size()> inside;
    for (size_t i = 0; i < inside.size(); ++i)
        inside[i] = {city_places::INSIDE[i].id, city_places::INSIDE[i].pos, 0, true, false};
    return pick_nearest(inside, pos, driving);
}

Vec2 CityWorld::target_point(std::string_view id) const {
    if (interior) {
        const city_places::Spot* s = city_places::find_inside(id);
        return s ? s->pos : NO_TARGET;
    }
    return place_point(id);
}

double CityWorld::speed_limit(Vec2 pos) const {
    if (TRAINING_GROUND.contains(pos)) return LIMIT_TRAINING;
    for (const Rect& road : district_tables::ROADS)
        if (road.contains(pos))
            return district_tables::is_main_street(road) ? LIMIT_MAIN_STREET : LIMIT_STREET;
    return LIMIT_OFF_ROAD;
}

Color CityWorld::light_color(double minute) const {
    if (interior) return KITCHEN_LIGHT;
    const double span = DAY_START - DAWN_START;
    if (minute < DAWN_START || minute >= NIGHT_START) return NIGHT;
    if (minute < DAY_START) return NIGHT.lerp(DAY, (minute - DAWN_START) / span);
    if (minute < DUSK_START) return DAY;
    if (minute < EVENING) return DAY.lerp(DUSK, (minute - DUSK_START) / span);
    return DUSK.lerp(NIGHT, (minute - EVENING) / span);
}

void CityWorld::update_life(double minute, const std::optional<TaxiTrip>& trip, TaxiStage stage,
                            bool reduced) {
    bool night = is_night(minute);
    for (CityLight& lamp : night_lamps) lamp.enabled = night;
    if (house_lamp) house_lamp->visible = home_improved;
    if (porch_light) porch_light->enabled = home_improved && night;
    if (!street_life) return;
    bool wanted = trip.has_value() && stage == TaxiStage::pickup;
    Vec2 at;
    if (wanted) {
        const Place* from = city_places::find_place(trip->from);
        if (from)
            at = from->pos + Vec2{0, 68};
        else
            wanted = false;  // a ride from nowhere has nobody waiting
    }
    street_life->update_life(minute, reduced, wanted, at);
}

void CityWorld::process(double delta) {
    pulse += delta;
    if (street_life) street_life->process(delta);
}

CityWorld::ActorId CityWorld::add_actor(std::function<double()> layer,
                                        std::function<void(engine::Canvas&)> draw) {
    actors_.push_back({++last_actor_, std::move(layer), std::move(draw)});
    return last_actor_;
}

void CityWorld::remove_actor(ActorId id) {
    std::erase_if(actors_, [id](const Actor& a) { return a.id == id; });
}

engine::TextureCache& CityWorld::_textures(engine::Canvas& c) {
    engine::TextureCache& cache = c.textures();
    if (textures_from_ != &cache) {
        textures_.clear();
        cells_.clear();
        glows_.clear();
        tree_shadow_.reset();
        textures_from_ = &cache;
        prefetch_street_life(cache, resource_dir_);
    }
    return cache;
}

void CityWorld::prefetch(engine::TextureCache& cache, const std::string& resource_dir,
                         Vec2 around) {
    // The pictures about the point the game starts at, read (and while the game starts)
    // rather than when the first frame asks for them.
    const Rect near{around.x - PREFETCH_REACH.x, around.y - PREFETCH_REACH.y, 2 * PREFETCH_REACH.x,
                    2 * PREFETCH_REACH.y};
    std::map<engine::TextureCache::CellKey, bool> wanted;
    for (const PlacedPicture& placed : city_pictures()) {
        const CityPicture& p = placed.picture;
        const Vec2 cell = cache.cell_size(art_file(resource_dir, p.sheet), p.columns, p.rows);
        if (!picture_box(p, cell).intersects(near)) continue;
        wanted[{art_file(resource_dir, p.sheet), p.columns, p.rows, p.cell}] = true;
    }
    prefetch_street_life(cache, resource_dir);
    prefetch_cells(cache, wanted);
}

void CityWorld::prefetch_cells(engine::TextureCache& cache,
                               const std::map<engine::TextureCache::CellKey, bool>& wanted) {
    // A sheet's cells go together: the sheet is read once for them all.
    for (auto it = wanted.begin(); it != wanted.end();) {
        const engine::TextureCache::CellKey& first = it->first;
        std::vector<int> indices;
        auto same = it;
        for (; same != wanted.end() && same->first.path == first.path &&
               same->first.columns == first.columns && same->first.rows == first.rows;
             ++same)
            indices.push_back(same->first.index);
        cache.prefetch_cells(first.path, first.columns, first.rows, indices);
        it = same;
    }
}

void CityWorld::_hold_pictures(engine::Canvas& c) {
    engine::TextureCache& cache = _textures(c);
    ++picture_frame_;
    // The cells of the pictures on the screen or within a margin of it are held (cut
    // ahead, in the background, as they come near); those out of it long enough go.
    const Rect screen = c.screen_local();
    const Rect near{screen.x - PICTURE_MARGIN, screen.y - PICTURE_MARGIN,
                    screen.w + 2 * PICTURE_MARGIN, screen.h + 2 * PICTURE_MARGIN};
    std::map<engine::TextureCache::CellKey, bool>& ahead = ahead_;
    ahead.clear();
    for (const CityPicture& p : pictures) {
        engine::TextureCache::CellKey key{art_file(resource_dir_, p.sheet), p.columns, p.rows,
                                          p.cell};
        if (!picture_box(p, cache.cell_size(key.path, key.columns, key.rows)).intersects(near))
            continue;
        HeldCell& held = cells_[key];
        held.seen = picture_frame_;
        if (held.texture || held.asked) continue;
        held.texture = cache.cell(key.path, key.columns, key.rows, key.index, false);
        if (!held.texture && !cache.missing(key.path)) ahead[key] = true;
    }
    if (!ahead.empty()) prefetch_cells(cache, ahead);
    std::erase_if(cells_, [&](const auto& entry) {
        return picture_frame_ - entry.second.seen > PICTURE_LET_GO_FRAMES;
    });
}

size_t CityWorld::held_cells() const {
    return size_t(std::count_if(cells_.begin(), cells_.end(),
                                [](const auto& entry) { return entry.second.texture != nullptr; }));
}

bool CityWorld::holds_cell(const CityPicture& p) const {
    auto it = cells_.find({art_file(resource_dir_, p.sheet), p.columns, p.rows, p.cell});
    return it != cells_.end() && it->second.texture;
}

std::shared_ptr<const engine::Texture> CityWorld::_picture_cell(
    engine::Canvas& c, const engine::TextureCache::CellKey& key) {
    engine::TextureCache& cache = _textures(c);
    HeldCell& held = cells_[key];
    held.seen = picture_frame_;
    if (!held.texture && !held.asked) {
        // Drawn now: waited for, or cut here. A sheet that cannot be read is asked once.
        held.texture = cache.cell(key.path, key.columns, key.rows, key.index);
        held.asked = !held.texture;
    }
    return held.texture;
}

std::shared_ptr<const engine::Texture> CityWorld::_texture(engine::Canvas& c,
                                                           const std::string& path) {
    engine::TextureCache& cache = _textures(c);
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    std::string file = art_file(resource_dir_, path);
    std::shared_ptr<const engine::Texture> tex;
    if (path == TAXI_PICTURE)
        tex = cache.load_svg(file, 232, 120);  // twice its size on the ground, to stay crisp
    else
        tex = cache.load(file);
    textures_[path] = tex;
    return tex;
}

void CityWorld::draw(engine::Canvas& c) {
    draw_scene(c);
    draw_lights(c);
}

void CityWorld::draw_scene(engine::Canvas& c) {
    if (!static_cache || !_draw_cached(c)) _draw_ground(c, Rect{-1e9, -1e9, 2e9, 2e9});
    if (!interior && !taxi_out) _draw_taxi(c);
    _draw_route(c);
    _draw_marker(c);
    _draw_layered(c);
    // Over everything that stands on the ground, so nobody hides a name.
    draw_labels(c);
}

void CityWorld::draw_static(engine::Canvas& c, const Rect& area) {
    _draw_ground(c, area);
    _draw_labels(c, false);
}

void CityWorld::_draw_ground(engine::Canvas& c, const Rect& area) {
    if (interior)
        _draw_kitchen(c, area);
    else
        _draw_city(c, area);
}

bool CityWorld::_draw_cached(engine::Canvas& c) {
    if (!c.supports_offscreen()) return false;
    // Pictures drawn pixel for pixel: only for an upright, evenly scaled view whose grid
    // falls on whole pixels (the world layer's camera is snapped to them).
    const engine::Transform2D px = c.pixel_transform();
    if (!px.axis_aligned() || !(px.a > 0) || std::abs(px.a - px.d) > 1e-9) return false;
    const Vec2 origin{px.tx, px.ty};
    if (std::abs(origin.x - std::round(origin.x)) > 1e-6 ||
        std::abs(origin.y - std::round(origin.y)) > 1e-6)
        return false;
    const double s = px.a;
    const void* font = c.font().get();
    if (tiles_.canvas != &c || tiles_.scale != s || tiles_.interior != interior ||
        tiles_.font != font) {
        tiles_.tiles.clear();
        tiles_.canvas = &c;
        tiles_.scale = s;
        tiles_.interior = interior;
        tiles_.font = font;
        tiles_.heading = {};
        tiles_.origin = origin;
    }
    // Which way the view goes, kept while it stands: the grid moves the other way.
    const Vec2 step = tiles_.origin - origin;
    if (step.x != 0 || step.y != 0)
        tiles_.heading = {double((step.x > 0) - (step.x < 0)), double((step.y > 0) - (step.y < 0))};
    tiles_.origin = origin;

    // The tiles over what can be seen of the room, in the grid's pixels (tile i covers pixels
    // i * TILE .. (i + 1) * TILE - 1 of the room's picture, world 0 at pixel 0).
    const Vec2 size = room_size();
    const Vec2 margin = interior ? KITCHEN_SURROUNDS : Vec2{};
    Rect view{-margin.x * s, -margin.y * s, (size.x + 2 * margin.x) * s,
              (size.y + 2 * margin.y) * s};
    const Rect whole = view;
    if (const auto& clip = c.clip_pixels()) {
        const Rect seen{clip->x - origin.x, clip->y - origin.y, clip->w, clip->h};
        const double x0 = std::max(view.x, seen.x), y0 = std::max(view.y, seen.y);
        const double x1 = std::min(view.right(), seen.right());
        const double y1 = std::min(view.bottom(), seen.bottom());
        if (x1 <= x0 || y1 <= y0) return true;
        view = {x0, y0, x1 - x0, y1 - y0};
    }
    const double t = TILE_PIXELS;
    struct Span {
        int i0, i1, j0, j1;
        bool holds(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
    };
    auto tiles_over = [&](const Rect& r) {
        const int i0 = int(std::floor(r.x / t)), i1 = int(std::ceil(r.right() / t)) - 1;
        const int j0 = int(std::floor(r.y / t)), j1 = int(std::ceil(r.bottom() / t)) - 1;
        return Span{i0, i1, j0, j1};
    };
    const Span seen = tiles_over(view);
    // What the next frames need besides: a thin margin all round (the view may start to
    // move any way) and a tile's width ahead where it is going. Nothing else is kept.
    Rect ahead = view.grown(TILE_MARGIN);
    const double lead = TILE_PIXELS;
    if (tiles_.heading.x < 0) ahead.x -= lead;
    if (tiles_.heading.x != 0) ahead.w += lead;
    if (tiles_.heading.y < 0) ahead.y -= lead;
    if (tiles_.heading.y != 0) ahead.h += lead;
    const Span room = tiles_over(whole);
    Span ring = tiles_over(ahead);
    ring = {std::max(ring.i0, room.i0), std::min(ring.i1, room.i1), std::max(ring.j0, room.j0),
            std::min(ring.j1, room.j1)};

    auto world_rect = [&](int i, int j) { return Rect{i * t / s, j * t / s, t / s, t / s}; };
    engine::TextureStyle copy;
    copy.opaque = true;  // the room's ground covers every tile: nothing under it to blend with

    // The ground is drawn a block at a time on the grid of blocks it has always been drawn
    // on, and tiles are cut from it: a shape's edge drawn from another origin can come out a
    // shade different, so every pixel stays what it was whatever the tile size. One block
    // is held while the frame makes tiles, and let go after.
    const double b = BLOCK_PIXELS;
    constexpr int PER_BLOCK = BLOCK_PIXELS / TILE_PIXELS;
    std::shared_ptr<engine::Texture> block;
    std::pair<int, int> block_at;
    auto block_of = [](int i) {
        return i >= 0 ? i / PER_BLOCK : -((PER_BLOCK - 1 - i) / PER_BLOCK);
    };
    auto draw_block = [&](int bi, int bj) {
        if (block && block_at == std::pair{bi, bj}) return true;
        if (!block) block = c.create_offscreen(BLOCK_PIXELS, BLOCK_PIXELS, "ground block", true);
        if (!block) return false;
        block_at = {bi, bj};
        const engine::Transform2D to_px = engine::Transform2D::translation({-bi * b, -bj * b}) *
                                          engine::Transform2D::scaling({s, s});
        if (!c.begin_offscreen(*block, to_px)) {
            block.reset();
            return false;
        }
        _draw_ground(c, Rect{bi * b / s, bj * b / s, b / s, b / s});
        c.end_offscreen();
        return true;
    };
    int blocks_drawn = 0;
    auto build = [&](int i, int j) -> engine::Texture* {
        const int bi = block_of(i), bj = block_of(j);
        const bool fresh = !block || block_at != std::pair{bi, bj};
        if (!draw_block(bi, bj)) return nullptr;
        blocks_drawn += fresh;
        auto picture = c.create_offscreen(TILE_PIXELS, TILE_PIXELS,
                                          interior ? "kitchen tile" : "city tile", true);
        if (!picture || !c.begin_offscreen(*picture, engine::Transform2D{})) return nullptr;
        c.texture(*block, Rect{(i - bi * PER_BLOCK) * t, (j - bj * PER_BLOCK) * t, t, t},
                  Rect{0, 0, t, t}, copy);
        c.end_offscreen();
        engine::Texture* made = picture.get();
        tiles_.tiles[{i, j}] = std::move(picture);
        return made;
    };

    // Those that have left the ring go at once, before any is made.
    std::erase_if(tiles_.tiles,
                  [&](const auto& kv) { return !ring.holds(kv.first.first, kv.first.second); });

    // The view's tiles, a block at a time so that each block is drawn once.
    for (int bj = block_of(seen.j0); bj <= block_of(seen.j1); ++bj)
        for (int bi = block_of(seen.i0); bi <= block_of(seen.i1); ++bi)
            for (int j = bj * PER_BLOCK; j < (bj + 1) * PER_BLOCK; ++j)
                for (int i = bi * PER_BLOCK; i < (bi + 1) * PER_BLOCK; ++i) {
                    if (!seen.holds(i, j)) continue;
                    auto it = tiles_.tiles.find({i, j});
                    engine::Texture* tile = it != tiles_.tiles.end() ? it->second.get() : nullptr;
                    if (!tile) tile = build(i, j);
                    if (!tile) {
                        // No picture to be had: this part directly, as without a cache.
                        _draw_ground(c, world_rect(i, j));
                        continue;
                    }
                    c.texture(*tile, {}, world_rect(i, j), copy);
                }
    // The rest of the ring, nearest the view first, a block or two drawn a frame (a tenth of
    // a millisecond each): made before the view reaches them, even driving diagonally in a
    // large window, so that no frame makes a row of them at once. The tiles of a block drawn
    // for the view come with it.
    while (true) {
        int best_i = 0, best_j = 0, best = INT_MAX;
        for (int j = ring.j0; j <= ring.j1; ++j)
            for (int i = ring.i0; i <= ring.i1; ++i) {
                if (tiles_.tiles.count({i, j})) continue;
                const bool drawn = block && block_at == std::pair{block_of(i), block_of(j)};
                if (!drawn && blocks_drawn >= BLOCKS_PER_FRAME) continue;
                // Those of the block at hand first, then the nearest.
                const int away =
                    drawn ? -1 : std::max({seen.i0 - i, i - seen.i1, seen.j0 - j, j - seen.j1});
                if (away < best) best = away, best_i = i, best_j = j;
            }
        if (best == INT_MAX || !build(best_i, best_j)) break;
    }
    return true;
}

void CityWorld::draw_lights(engine::Canvas& c) {
    for (const CityLight& lamp : night_lamps) _draw_light(c, lamp);
    if (porch_light) _draw_light(c, *porch_light);
}

// What lies around the kitchen, as far as a wide screen can show past its walls: the
// building's walls, its tiled roof to the north, the storeroom to the west and the dining
// room (through which the door leads to the street) to the east and south.
void CityWorld::_draw_kitchen_surrounds(engine::Canvas& c, const Rect& area) {
    const Color roof = Color::hex("56636b");
    const Color roof_ridge = Color::hex("6d7b83");
    const Color roof_shadow = Color::hex("3f4a51");
    const Color store_floor = Color::hex("7a5b40");
    const Color store_seam = Color::hex("664b34");
    const Color sack = Color::hex("d8c7a0");
    const Color sack_tie = Color::hex("a08a62");
    const Color crate = Color::hex("9a7048");
    const Color crate_edge = Color::hex("6e4f33");
    const Color hall_floor = Color::hex("b98a5e");
    const Color hall_seam = Color::hex("a67a50");
    const Color table = Color::hex("8a5a3a");
    const Color stool = Color::hex("6f4a30");
    const Color lantern = Color::hex("c8432f");
    const Color lantern_cap = Color::hex("e2b04a");
    const Color wall = Color::hex("5a4232");
    const Color wall_cap = Color::hex("7d604a");

    const double mx = KITCHEN_SURROUNDS.x, my = KITCHEN_SURROUNDS.y, t = KITCHEN_WALL;
    const double w = city_places::KITCHEN_SIZE.x, h = city_places::KITCHEN_SIZE.y;
    auto fill = [&](const Rect& r, Color col) {
        if (r.intersects(area)) c.rect(r, col);
    };

    // The roof over everything north of the walls: rows of grey tiles.
    const Rect north{-mx, -my, w + 2 * mx, my - t};
    if (north.intersects(area)) {
        c.rect(north, roof);
        for (double y = -t - 26; y > -my - 26; y -= 26) {
            fill({-mx, y, w + 2 * mx, 4}, roof_shadow);
            for (double x = -mx + (int(-y / 26) % 2) * 20; x < w + mx; x += 40)
                fill({x, y + 4, 6, 22}, roof_ridge);
        }
    }

    // The storeroom to the west: dark boards, sacks of flour and crates along the wall.
    const Rect west{-mx, -t, mx - t, h + my + t};
    if (west.intersects(area)) {
        c.rect(west, store_floor);
        for (double y = -t + 36; y < h + my; y += 36) fill({-mx, y, mx - t, 3}, store_seam);
        for (int i = 0; i < 4; ++i) {
            const Rect sk{-t - 78, 40.0 + 130 * i, 58, 76};
            if (!sk.grown(4).intersects(area)) continue;
            c.rounded_box(sk, 22, sack);
            c.rect({sk.x + 14, sk.y + 16, sk.w - 28, 5}, sack_tie);
        }
        for (int i = 0; i < 3; ++i) {
            const Rect cr{-t - 190, 90.0 + 190 * i, 84, 84};
            if (!cr.grown(4).intersects(area)) continue;
            c.rect(cr, crate_edge);
            c.rect(cr.grown(-7), crate);
            c.line({cr.x + 8, cr.y + 8}, {cr.right() - 8, cr.bottom() - 8}, 6, crate_edge);
        }
    }

    // The dining room to the east and south: warm boards, tables with stools and bowls,
    // and red lanterns.
    const Rect east{w + t, -t, mx - t, h + my + t};
    const Rect south{-t, h + t, w + 2 * t, my - t};
    for (const Rect& r : {east, south}) {
        if (!r.intersects(area)) continue;
        c.rect(r, hall_floor);
        for (double y = r.y + 40; y < r.bottom(); y += 40) fill({r.x, y, r.w, 3}, hall_seam);
    }
    for (int i = 0; i < 3; ++i) {
        const Vec2 at{w + t + 150, 110.0 + 230 * i};
        if (!Rect{at.x - 100, at.y - 100, 200, 200}.intersects(area)) continue;
        c.circle(at + Vec2{-62, 0}, 18, stool);
        c.circle(at + Vec2{62, 0}, 18, stool);
        c.rounded_box({at.x - 45, at.y - 36, 90, 72}, 8, table);
        c.circle(at, 13, BOWL);
        c.circle(at + Vec2{0, -80}, 14, lantern);
        c.rect({at.x - 6, at.y - 97, 12, 5}, lantern_cap);
    }

    // The building's own walls round the room, open where the door leads out.
    const double door_x = 430, door_w = 140;
    fill({-t, -t, w + 2 * t, t}, wall);
    fill({-t, 0, t, h + t}, wall);
    fill({w, 0, t, h + t}, wall);
    fill({-t, h, door_x + t, t}, wall);
    fill({door_x + door_w, h, w - door_x - door_w + t, t}, wall);
    fill({-t, -t, w + 2 * t, 6}, wall_cap);
    fill({-t, -t, 6, h + 2 * t}, wall_cap);
    fill({w + t - 6, -t, 6, h + 2 * t}, wall_cap);
    fill({door_x, h, door_w, t}, DOOR_MAT);  // the door mat runs out through it
}

void CityWorld::_draw_kitchen(engine::Canvas& c, const Rect& area) {
    _draw_kitchen_surrounds(c, area);
    const Color grout = Color::hex("b59c74");
    const Color tile_light = Color::hex("e3cfa6");
    const Color tile_dark = Color::hex("d2ba8e");
    const Color wall = Color::hex("8a6a4d");
    const Color counter = Color::hex("6b4f3a");
    const Color steel = Color::hex("b8c2c4");
    const Color basin = Color::hex("7f9aa3");
    const Color wood = Color::hex("a0784f");
    const Color stool = Color::hex("7b5a3c");

    c.rect({0, 0, 1000, 720}, grout);
    // The last column is cut by the east wall: 1000 is no multiple of the tile.
    for (int x = 0; x < 1000; x += 80)
        for (int y = 0; y < 720; y += 80)
            c.rect({x + 1.0, y + 1.0, std::min(78.0, 999.0 - x), 78},
                   (x + y) % 160 == 0 ? tile_light : tile_dark);
    c.rect({0, 0, 1000, 150}, wall);
    c.rect({65, 62, 870, 110}, counter);

    c.rect({120, 180, 220, 55}, steel);
    c.rect({140, 192, 82, 33}, basin);
    c.circle({285, 204}, 20, BOWL);
    c.rect({620, 180, 260, 55}, steel);
    for (double x : {670.0, 720.0, 770.0, 820.0}) c.circle({x, 205}, 17, BOWL);

    for (Vec2 t : {Vec2{210, 420}, Vec2{780, 420}}) {
        c.circle(t + Vec2{-80, 0}, 20, stool);
        c.circle(t + Vec2{80, 0}, 20, stool);
        c.rounded_box({t.x - 65, t.y - 40, 130, 80}, 8, wood);
        c.circle(t, 15, BOWL);
    }
    c.rect({430, 620, 140, 100}, DOOR_MAT);
}

void CityWorld::_draw_city(engine::Canvas& c, const Rect& area) {
    ground_.draw(c, area);

    const auto shadow = _tree_shadow(c);
    for (Vec2 p : trees) {
        if (!Rect{p.x - 42, p.y - 100, 96, 150}.intersects(area)) continue;
        const Vec2 shade = p + Vec2{12, 6};
        if (shadow)
            c.texture(*shadow, {}, Rect{shade.x - 40, shade.y - 40, 80, 80});
        else
            c.circle(shade, 40, SHADOW);
        c.rect({p.x - 7, p.y - 30, 14, 40}, TRUNK);
        const Color crowns[3] = {CROWN_DARK, CROWN, CROWN_LIGHT};
        for (int i = 0; i < 3; ++i) c.circle(p + TREE_CROWNS[i], TREE_RADII[i], crowns[i]);
    }

    if (city_places::ROADWORK.grown(4).intersects(area)) {
        c.rect(city_places::ROADWORK, ROADWORK_FILL);
        for (int k = 0; k < 6; ++k) c.polygon(roadwork_cone(k), CONE);
    }

    Vec2 board = place_point("board");
    if (Rect{board.x - 56, board.y - 90, 112, 102}.intersects(area)) {
        c.rect({board.x - 45, board.y - 30, 5, 40}, BOARD_FRAME);
        c.rect({board.x + 40, board.y - 30, 5, 40}, BOARD_FRAME);
        c.rect({board.x - 54, board.y - 88, 108, 68}, BOARD_FRAME);
        c.rect({board.x - 44, board.y - 78, 88, 48}, BOARD_PAPER);
    }

    for (const StopName& stop : CityJobs::STOP_NAMES) {
        if (stop.id == "clinic") continue;
        Vec2 p = place_point(stop.id);
        if (Rect{p.x - 48, p.y - 48, 96, 96}.intersects(area)) c.ring(p, 43, 45, STOP_RING);
    }
}

void CityWorld::_draw_taxi(engine::Canvas& c) {
    Vec2 taxi = place_point("taxi");
    Rect dst{taxi.x - 58, taxi.y - 30, 116, 60};
    if (auto tex = _texture(c, TAXI_PICTURE)) {
        c.texture(*tex, {}, dst);
        return;
    }
    c.rounded_box(dst, 14, TAXI_BODY);
    c.rounded_box({dst.x + 62, dst.y + 8, 22, 44}, 5, TAXI_GLASS);
    c.rounded_box({dst.x + 18, dst.y + 10, 14, 40}, 4, TAXI_GLASS);
}

void CityWorld::_draw_route(engine::Canvas& c) {
    const std::vector<Vec2>& path = navigation.path;
    if (path.size() < 2) return;
    if (navigation.plans != route_plans_ || path.size() != route_from_ ||
        path.front() != route_start_ || path.back() != route_end_) {
        navigation.smooth_path(route_);
        route_plans_ = navigation.plans;
        route_from_ = path.size();
        route_start_ = path.front();
        route_end_ = path.back();
    }
    c.polyline(route_, 3, ROUTE);
}

void CityWorld::_draw_marker(engine::Canvas& c) {
    Vec2 p = target_point(destination);
    if (p.x <= 0) return;
    double r = 31 + 4 * std::sin(3 * pulse);
    c.circle(p, r, MARKER.with_alpha(0.22f));
    c.ring(p, r - 1.5, r + 1.5, MARKER);
    std::array<Vec2, 3> tip{p + Vec2{-10, -54}, p + Vec2{10, -54}, p + Vec2{0, -40}};
    c.polygon(tip, MARKER);
}

void CityWorld::_draw_layered(engine::Canvas& c) {
    // Everything that stands on the ground, back to front by foot line; on equal lines the
    // props come first, then the lamp, the people and the actors.
    _hold_pictures(c);
    std::vector<Layered>& items = layered_;
    items.clear();
    for (size_t i = 0; i < pictures.size(); ++i) items.push_back({pictures[i].layer, 0, i});
    if (house_lamp && house_lamp->visible) items.push_back({house_lamp->foot.y, 1, 0});
    std::vector<StreetFigure>& figures = figures_;
    figures.clear();
    if (street_life) figures = street_life->figures();
    for (size_t i = 0; i < figures.size(); ++i) items.push_back({figures[i].foot.y, 2, i});
    for (size_t i = 0; i < actors_.size(); ++i) items.push_back({actors_[i].layer(), 3, i});
    std::stable_sort(items.begin(), items.end(),
                     [](const Layered& a, const Layered& b) { return a.layer < b.layer; });
    for (const Layered& it : items) {
        switch (it.kind) {
            case 0:
                _draw_picture(c, pictures[it.index]);
                break;
            case 1:
                _draw_lamp_post(c, *house_lamp);
                break;
            case 2:
                street_life->draw_figure(c, figures[it.index]);
                break;
            default:
                actors_[it.index].draw(c);
                break;
        }
    }
}

void CityWorld::_draw_picture(engine::Canvas& c, const CityPicture& p) {
    // Off the screen a picture shows nothing: its cell is not cut for it.
    const engine::TextureCache::CellKey key{art_file(resource_dir_, p.sheet), p.columns, p.rows,
                                            p.cell};
    engine::TextureCache& cache = _textures(c);
    if (!cache.missing(key.path) &&
        !picture_box(p, cache.cell_size(key.path, key.columns, key.rows))
             .intersects(c.screen_local()))
        return;
    if (auto tex = _picture_cell(c, key)) {
        const Vec2 src = tex->size();
        double w = p.width, h = p.height;
        if (w <= 0 && src.y > 0) w = h * src.x / src.y;
        if (h <= 0 && src.x > 0) h = w * src.y / src.x;
        c.texture(*tex, {}, Rect{p.center.x - w / 2, p.center.y - h / 2, w, h});
        return;
    }
    // A missing sheet: a plain block where the picture stands, with a darker top.
    Color body = fallback_color(p.sheet);
    const Rect& f = p.footprint;
    c.rounded_box(f, 10, body);
    c.rounded_box({f.x - 6, f.y, f.w + 12, f.h * 0.28}, 8, body * Color(0.72f, 0.72f, 0.72f));
}

void CityWorld::_draw_lamp_post(engine::Canvas& c, const CityLampPost& lamp) {
    Vec2 f = lamp.foot;
    c.rect({f.x - 3, f.y - 58, 6, 64}, LAMP_POST);
    c.rect({f.x - 10, f.y - 72, 20, 26}, LANTERN);
    c.rect({f.x - 6, f.y - 68, 12, 18}, LANTERN_PANE);
}

// A radial glow: the light's colour laid over what it shines on, strongest in a broad core
// and fading smoothly to nothing at the edge, so that a lamp makes a pool of light on the
// ground rather than a faint haze. White here, coloured when drawn. Made once per energy,
// 128 x 128, so a frame draws one picture.
std::shared_ptr<const engine::Texture> CityWorld::_glow(engine::Canvas& c, double energy) {
    engine::TextureCache& cache = _textures(c);
    auto it = glows_.find(energy);
    if (it != glows_.end()) return it->second;
    constexpr int SIZE = 128;
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0) / (SIZE / 2.0);
            const auto byte = uint32_t(std::lround(CityLight::glow_alpha(energy, d) * 255.0));
            pixels[size_t(y) * SIZE + size_t(x)] = byte << 24 | 0xffffffu;
        }
    auto tex = cache.from_pixels("light glow", SIZE, SIZE, pixels.data());
    glows_[energy] = tex;
    return tex;
}

double CityLight::glow_alpha(double energy, double d) {
    const double t = std::clamp((d - CORE) / (1.0 - CORE), 0.0, 1.0);
    return std::clamp(energy * PEAK, 0.0, 1.0) * (1.0 - t * t * (3.0 - 2.0 * t));
}

// A tree's shadow: dark green, even over most of its disc and fading out over its outer
// third, so that it lies on the ground softly instead of reading as a grey plate. Made once.
std::shared_ptr<const engine::Texture> CityWorld::_tree_shadow(engine::Canvas& c) {
    engine::TextureCache& cache = _textures(c);
    if (tree_shadow_) return tree_shadow_;
    constexpr int SIZE = 64;
    constexpr double DARKEST = 0.30, EVEN = 0.55;
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0) / (SIZE / 2.0);
            const double t = std::clamp((d - EVEN) / (1.0 - EVEN), 0.0, 1.0);
            const double alpha = DARKEST * (1.0 - t * t * (3.0 - 2.0 * t));
            const auto byte = uint32_t(std::lround(alpha * 255.0));
            pixels[size_t(y) * SIZE + size_t(x)] = byte << 24 | 0x1d2e1bu;
        }
    tree_shadow_ = cache.from_pixels("tree shadow", SIZE, SIZE, pixels.data());
    return tree_shadow_;
}

void CityWorld::_draw_light(engine::Canvas& c, const CityLight& light) {
    if (!light.enabled) return;
    const double r = light.radius();
    if (auto glow = _glow(c, light.energy)) {
        engine::TextureStyle style;
        style.tint = light.color.with_alpha(1.0f);
        c.texture(*glow, {}, Rect{light.position.x - r, light.position.y - r, 2 * r, 2 * r}, style);
        return;
    }
    // Without a picture: discs from the edge inward, each covering what lies inside it so
    // that ring i (between discs i - 1 and i) ends up as covered as the profile's middle of it.
    constexpr int RINGS = 12;
    for (int i = RINGS; i >= 1; --i) {
        const double outer = CityLight::glow_alpha(light.energy, (i + 0.5) / RINGS);
        const double inner = CityLight::glow_alpha(light.energy, (i - 0.5) / RINGS);
        const double alpha = 1.0 - (1.0 - inner) / std::max(1e-6, 1.0 - outer);
        c.circle(light.position, r * i / RINGS, light.color.with_alpha(float(alpha)));
    }
}