#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/app.h"
#include "engine/physics.h"

namespace engine {
class Canvas;
class Texture;
class TextureCache;
}  // namespace engine

// The player's body: a person on foot who slides along walls, or the taxi, which turns at a
// limited rate and stops dead at the first wall it touches. It carries the following camera.
//
// A plain object: the game root sets the input fields every frame, calls physics_process
// at the fixed rate, process once per frame (the camera) and draw inside the world layer.
// It never reads the models.
class CityPlayer {
  public:
    static constexpr double WALKER_RADIUS = 15.0;
    static constexpr double CAR_RADIUS = 23.0;
    static constexpr double CAR_LENGTH = 106.0;  // round ends included
    static constexpr double WALK_ACCELERATION = 1600.0;
    static constexpr double TURN_RATE = 7.5;         // radians per second
    static constexpr double STEER_DEAD_ZONE = 0.18;  // stick length that counts as let go
    static constexpr double BRAKE_RATE = 2200.0;     // braking or locked
    static constexpr double SLOW_RATE = 1700.0;
    static constexpr double SPEED_UP_RATE = 700.0;
    static constexpr double BUMP_SPEED = 70.0;
    static constexpr double BUMP_COOLDOWN = 1.2;
    static constexpr double CAMERA_SMOOTHING = 6.0;
    static constexpr double OUTDOOR_ZOOM = 1.05;
    static constexpr double KITCHEN_ZOOM = 0.82;
    static constexpr const char* WALK_SHEET = "assets/art/man-walk.png";
    static constexpr const char* TAXI_PICTURE = "assets/art/taxi.svg";

    CityPlayer();

    // Inputs, written by the game root every frame.
    Vec2 direction;  // cut to length 1 when longer
    bool locked = false;
    bool braking = false;
    double walking_speed = 230.0;
    double road_speed_limit = 350.0;

    // State, readable by everyone.
    double heading = 0.0;  // radians; 0 points to +x, pi/2 to +y. The root may set it.
    double car_speed = 0.0;
    double bump_cooldown = 0.0;
    double pace = 0.0;  // walk animation clock, in frames
    int row = 0;        // facing row of the walk sheet: 0 down, 1 left, 2 right, 3 up
    int frame = 0;      // cell of the walk sheet shown
    int layer = 1;      // draw order among the world's pictures: the foot line, 1..4090
    Vec2 velocity;      // its length is the speed

    // Raised from physics_process.
    Signal<double> bumped;            // car speed at a hit above BUMP_SPEED
    Signal<double, double> traveled;  // distance moved, step time; every unlocked driving step

    bool driving() const { return driving_; }
    // Swaps the collision shape and stops the body; the heading stays as it is.
    void set_driving(bool value);

    Vec2 position() const { return space_.position(); }
    // Moves the body without a sweep (nothing else changes).
    void set_position(Vec2 p);
    // A jump (room change, bus ride, rescue, restore): moves the body, stops it and snaps
    // the camera onto it.
    void jump_to(Vec2 p);

    // The walls of the current room; the world hands them over at every room build.
    void set_walls(const std::vector<Rect>& walls);
    const engine::PhysicsSpace& space() const { return space_; }

    // Kitchen (inside) or the open city: the camera's zoom and limits.
    void set_bounds(bool inside);
    // The room's rectangle from (0, 0); the body never leaves it.
    Rect bounds() const { return bounds_; }

    // The following camera. When a view is attached (the world layer's camera) it is
    // written on every process() and snap_camera().
    engine::Camera camera;
    void attach_view(engine::Camera* view) { view_ = view; }
    // Puts the camera on the body now, with no smoothing from the old place.
    void snap_camera();

    // Where assets/ lives; empty: paths are left to the canvas's texture cache.
    std::string resource_dir;

    void physics_process(double dt);
    void process(double delta);
    // In world units, under the camera's transform.
    void draw(engine::Canvas& c);

  private:
    void _steer(Vec2 motion, double dt);
    void _turn_shape();
    void _drive(Vec2 motion, double dt);
    void _walk(Vec2 motion, double dt);
    void _animate(double dt);
    void _keep_in_bounds();
    void _load_art(engine::TextureCache& cache);
    Vec2 _camera_target() const;
    void _write_view();

    engine::PhysicsSpace space_;
    bool driving_ = false;
    Rect bounds_;
    engine::Camera* view_ = nullptr;

    engine::TextureCache* art_cache_ = nullptr;
    // The walk sheet's frames, each a cell cut from it, asked for when first shown.
    std::array<std::shared_ptr<const engine::Texture>, 16> walk_frames_;
    bool frames_asked_ = false;
    const engine::Texture* _walk_frame(int index);
    std::shared_ptr<const engine::Texture> taxi_;
};
