#include "world/player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas.h"
#include "engine/palette.h"
#include "engine/texture.h"
#include "model/city_places.h"

namespace {

constexpr double PI = std::numbers::pi;

// The walk sheet: four rows (down, left, right, up) of four frames.
constexpr int SHEET_COLUMNS = 4;
constexpr int SHEET_ROWS = 4;
constexpr double FRAME_WIDTH = 94.0;
constexpr double SPRITE_LIFT = 31.0;  // the frame's centre sits this far above the feet
constexpr double ANIMATION_FPS = 8.0;
constexpr double STILL_SPEED = 8.0;  // slower than this the walker shows its standing frame

constexpr double CAR_PICTURE_W = 116.0;
constexpr double CAR_PICTURE_H = 60.0;
// Rasterised at twice its size so it stays sharp when the camera magnifies.
constexpr int TAXI_PIXELS_W = 232;
constexpr int TAXI_PIXELS_H = 120;

constexpr double SHARP_TURN = 2.0;      // radians: beyond it the car only swings round
constexpr double TURN_SLOWDOWN = 0.75;  // share of the speed lost at a right angle
constexpr double CREEP = 3.0;           // slower than this the car stands

constexpr int LAYER_MIN = 1;
constexpr int LAYER_MAX = 4090;

// A turn of the capsule pushes its ends by a few units at most; a nudge this far is enough
// to free it from the wall it swung into, and far too short to carry it through one.
constexpr double NUDGE_MAX = 6.0;
constexpr int NUDGE_DIRECTIONS = 16;

const Color SHADOW = Color::hex("1e3a2b").with_alpha(0.3f);

double move_toward(double from, double to, double by) {
    if (std::abs(to - from) <= by) return to;
    return from + (to > from ? by : -by);
}

Vec2 move_toward(Vec2 from, Vec2 to, double by) {
    Vec2 d = to - from;
    double len = d.length();
    if (len <= by || len == 0.0) return to;
    return from + d * (by / len);
}

// Into (-pi, pi].
double wrap_angle(double a) {
    a = std::remainder(a, 2.0 * PI);
    return a <= -PI ? a + 2.0 * PI : a;
}

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

CityPlayer::CityPlayer() {
    space_.set_shape(engine::BodyShape::circle(WALKER_RADIUS));
    set_bounds(false);
}

void CityPlayer::set_driving(bool value) {
    driving_ = value;
    velocity = {};
    car_speed = 0.0;
    braking = false;
    if (driving_)
        space_.set_shape(engine::BodyShape::capsule(CAR_RADIUS, CAR_LENGTH, heading + PI / 2.0));
    else
        space_.set_shape(engine::BodyShape::circle(WALKER_RADIUS));
}

void CityPlayer::set_position(Vec2 p) {
    if (!finite(p)) return;
    space_.set_position(p);
}

void CityPlayer::jump_to(Vec2 p) {
    set_position(p);
    velocity = {};
    car_speed = 0.0;
    snap_camera();
}

void CityPlayer::set_walls(const std::vector<Rect>& walls) {
    space_.set_rects(walls);
}

void CityPlayer::set_bounds(bool inside) {
    Vec2 size = inside ? city_places::KITCHEN_SIZE : city_places::SIZE;
    bounds_ = Rect{0.0, 0.0, size.x, size.y};
    camera.zoom = inside ? KITCHEN_ZOOM : OUTDOOR_ZOOM;
    camera.limits = bounds_;
    _write_view();
}

Vec2 CityPlayer::_camera_target() const {
    // Aim at where the limited view will sit, so the camera leaves an edge as soon as the
    // body turns back from it instead of first catching up on ground it cannot show.
    engine::Camera aim = camera;
    if (view_) aim.view = view_->view;  // the window's shape is the layer's to know
    aim.position = position();
    return aim.center();
}

void CityPlayer::snap_camera() {
    camera.position = _camera_target();
    _write_view();
}

void CityPlayer::_write_view() {
    if (!view_) return;
    camera.view = view_->view;
    *view_ = camera;
}

void CityPlayer::process(double delta) {
    if (!(delta > 0.0) || !std::isfinite(delta)) {
        _write_view();
        return;
    }
    // Exponential approach: frame-rate independent and never past the target.
    double t = 1.0 - std::exp(-CAMERA_SMOOTHING * delta);
    camera.position = camera.position + (_camera_target() - camera.position) * t;
    _write_view();
}

void CityPlayer::physics_process(double dt) {
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    layer = int(std::clamp(std::trunc(position().y), double(LAYER_MIN), double(LAYER_MAX)));
    Vec2 motion = locked ? Vec2{} : direction.limit_length(1.0);
    if (!finite(motion)) motion = {};
    if (driving_)
        _drive(motion, dt);
    else
        _walk(motion, dt);
    _keep_in_bounds();
    _animate(dt);
}

void CityPlayer::_steer(Vec2 motion, double dt) {
    double target = 0.0;
    double amount = motion.length();
    if (amount > STEER_DEAD_ZONE && !locked && !braking) {
        double diff = wrap_angle(motion.angle() - heading);
        double turn = std::abs(diff);
        double step = TURN_RATE * dt;
        heading = wrap_angle(heading + std::clamp(diff, -step, step));
        target = road_speed_limit * amount * (1.0 - TURN_SLOWDOWN * std::min(1.0, turn / (PI / 2)));
        if (turn > SHARP_TURN) target = 0.0;
    }
    double rate = (braking || locked) ? BRAKE_RATE : target < car_speed ? SLOW_RATE : SPEED_UP_RATE;
    car_speed = move_toward(car_speed, std::max(0.0, target), rate * dt);
    if (car_speed < CREEP) car_speed = 0.0;
    velocity = Vec2::from_angle(heading) * car_speed;
}

void CityPlayer::_turn_shape() {
    const double old_rotation = space_.shape().rotation;
    const double new_rotation = heading + PI / 2.0;
    if (old_rotation == new_rotation) return;
    const Vec2 at = position();
    const bool was_clear = !space_.overlaps_at(at);
    space_.set_rotation(new_rotation);
    if (!was_clear || !space_.overlaps_at(at)) return;
    // The turn swung an end into a wall: step the car off it, the shortest way found.
    for (double d = 1.0; d <= NUDGE_MAX; d += 1.0) {
        for (int i = 0; i < NUDGE_DIRECTIONS; ++i) {
            Vec2 p = at + Vec2::from_angle(2.0 * PI * i / NUDGE_DIRECTIONS) * d;
            if (!space_.overlaps_at(p)) {
                space_.set_position(p);
                return;
            }
        }
    }
    // No room to turn here: the heading stays and the car turns no further.
    space_.set_rotation(old_rotation);
    heading = wrap_angle(old_rotation - PI / 2.0);
    velocity = Vec2::from_angle(heading) * car_speed;
}

void CityPlayer::_drive(Vec2 motion, double dt) {
    _steer(motion, dt);
    _turn_shape();
    const Vec2 before = position();
    if (space_.move_and_stop(velocity * dt)) {
        if (car_speed > BUMP_SPEED && bump_cooldown <= 0.0) {
            bump_cooldown = BUMP_COOLDOWN;
            bumped.emit(car_speed);
        }
        car_speed = 0.0;
        velocity = {};
    }
    bump_cooldown = std::max(0.0, bump_cooldown - dt);
    if (!locked) traveled.emit(before.distance_to(position()), dt);
}

void CityPlayer::_walk(Vec2 motion, double dt) {
    velocity = move_toward(velocity, motion * walking_speed, WALK_ACCELERATION * dt);
    engine::SlideResult r = space_.move_and_slide(velocity, dt);
    velocity = r.velocity;
}

void CityPlayer::_keep_in_bounds() {
    // The room's boundary walls keep the body in; this only guards a room built without them.
    Vec2 p = position();
    Vec2 q{std::clamp(p.x, bounds_.left(), bounds_.right()),
           std::clamp(p.y, bounds_.top(), bounds_.bottom())};
    if (q != p) space_.set_position(q);
}

void CityPlayer::_animate(double dt) {
    if (!driving_ && velocity.length() > STILL_SPEED) {
        pace += ANIMATION_FPS * dt;
        if (std::abs(velocity.x) > std::abs(velocity.y))
            row = velocity.x > 0.0 ? 2 : 1;
        else
            row = velocity.y < 0.0 ? 3 : 0;
        frame = row * SHEET_COLUMNS + int(std::fmod(pace, double(SHEET_COLUMNS)));
    } else {
        frame = row * SHEET_COLUMNS;
    }
}

void CityPlayer::_load_art(engine::TextureCache& cache) {
    // A missing file is asked for once per cache, not on every frame.
    if (art_cache_ == &cache) return;
    art_cache_ = &cache;
    auto path = [&](const char* relative) {
        return resource_dir.empty() ? std::string(relative) : resource_dir + "/" + relative;
    };
    walk_frames_ = {};
    frames_asked_ = false;
    std::vector<int> frames(walk_frames_.size());
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int(i);
    cache.prefetch_cells(path(WALK_SHEET), SHEET_COLUMNS, SHEET_ROWS, frames);
    taxi_ = cache.load_svg(path(TAXI_PICTURE), TAXI_PIXELS_W, TAXI_PIXELS_H);
}

const engine::Texture* CityPlayer::_walk_frame(int index) {
    if (!frames_asked_) {
        // All of them at once (the first waits for the sheet, the others come with it): a
        // turn must not wait for a reading of the sheet.
        frames_asked_ = true;
        const std::string path =
            resource_dir.empty() ? std::string(WALK_SHEET) : resource_dir + "/" + WALK_SHEET;
        for (size_t i = 0; i < walk_frames_.size(); ++i)
            walk_frames_[i] = art_cache_->cell(path, SHEET_COLUMNS, SHEET_ROWS, int(i));
    }
    const int n = int(walk_frames_.size());
    return walk_frames_[size_t(((index % n) + n) % n)].get();
}

void CityPlayer::draw(engine::Canvas& c) {
    _load_art(c.textures());
    const Vec2 p = position();
    if (driving_) {
        c.push();
        c.translate(p);
        c.rotate(heading);
        const Rect box{-CAR_PICTURE_W / 2, -CAR_PICTURE_H / 2, CAR_PICTURE_W, CAR_PICTURE_H};
        if (taxi_) {
            c.texture(*taxi_, Rect{}, box);
        } else {
            // A plain taxi, nose to +x, until the picture is there.
            c.rounded_box(box, 16.0, palette::TAXI_YELLOW, Color::hex("3a2e12"), 3.0);
            c.rounded_box(Rect{8, -22, 22, 44}, 6.0, Color::hex("8fc6d8"));
            c.rounded_box(Rect{-34, -20, 18, 40}, 6.0, Color::hex("6f9fb0"));
            c.rounded_box(Rect{-6, -9, 14, 18}, 3.0, palette::CHARCOAL);
        }
        c.pop();
        return;
    }
    c.ellipse(p + Vec2{0, 4}, Vec2{22, 9}, SHADOW);
    if (const engine::Texture* walk = _walk_frame(frame); walk && walk->width() > 0) {
        c.texture(*walk, {}, p - Vec2{0, SPRITE_LIFT}, FRAME_WIDTH / walk->width());
        return;
    }
    // A simple figure until the sheet is there: legs, coat, head, and eyes for the facing.
    const Color coat = Color::hex("3f6e8c");
    const Color skin = Color::hex("f0c9a0");
    const Color dark = palette::CHARCOAL;
    const double stride = frame % 2 == 1 ? 3.0 : 0.0;  // odd frames lift the left foot
    c.rounded_box(Rect{p.x - 9, p.y - 14 - stride, 7, 16}, 3.0, dark);
    c.rounded_box(Rect{p.x + 2, p.y - 14, 7, 16}, 3.0, dark);
    c.rounded_box(Rect{p.x - 14, p.y - 44, 28, 34}, 10.0, coat);
    c.circle(p - Vec2{0, 54}, 12.0, skin);
    if (row != 3) {
        double look = row == 1 ? -5.0 : row == 2 ? 5.0 : 0.0;
        c.circle(p + Vec2{look - 4, -55}, 1.8, dark);
        c.circle(p + Vec2{look + 4, -55}, 1.8, dark);
    }
}
