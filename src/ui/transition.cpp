#include "ui/transition.h"

#include <algorithm>

struct CityTransition::Impl {};

CityTransition::CityTransition(std::string resource_dir)
    : Control(Rect{0, 0, 1280, 720}), resource_dir_(std::move(resource_dir)) {
    set_mouse_filter(engine::MouseFilter::Stop);
}

CityTransition::~CityTransition() = default;

void CityTransition::start() {
    if (reduced_motion)
        duration = 0.35;
    else
        duration = kind == "night" ? 2.4 : kind == "rest" ? 2.1 : 1.65;
}

void CityTransition::advance(double delta) {
    if (finished) return;
    elapsed += delta;
    if (elapsed >= duration) finish();
}

void CityTransition::finish() {
    if (finished) return;
    finished = true;
    completed.emit();
}

double CityTransition::progress() const {
    if (reduced_motion) return 0.75;
    return duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
}

std::string CityTransition::clock_line() const {
    return {};
}

void CityTransition::draw(engine::Canvas& c) {
    (void)c;
}

bool CityTransition::on_pointer(const engine::PointerEvent& local) {
    (void)local;
    return true;
}
