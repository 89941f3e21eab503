#include "ui/wash_game.h"

CityWash::CityWash() : Control(Rect{0, 0, 1280, 720}) {
    set_mouse_filter(engine::MouseFilter::Stop);
    new_plate();
}

CityWash::~CityWash() = default;

void CityWash::new_plate() {
    dirt.fill(1.0);
}

void CityWash::scrub(Vec2 point, double distance) {
    (void)point, (void)distance;
}

void CityWash::handle_input(const engine::InputEvent& e) {
    (void)e;
}

void CityWash::draw(engine::Canvas& c) {
    (void)c;
}
