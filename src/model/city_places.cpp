/*
 * Looks ids up in the fixed tables by linear scan; the pointers refer to constexpr array elements,
 * so they stay valid for the whole run.
 */
#include "model/city_places.h"

namespace city_places {

const Place* find_place(std::string_view id) {
    for (const Place& p : PLACES)
        if (p.id == id) return &p;
    return nullptr;
}

const Spot* find_inside(std::string_view id) {
    for (const Spot& s : INSIDE)
        if (s.id == id) return &s;
    return nullptr;
}

std::string_view title_of(std::string_view id) {
    for (const Title& t : TITLES)
        if (t.id == id) return t.title;
    return {};
}

}  // namespace city_places
