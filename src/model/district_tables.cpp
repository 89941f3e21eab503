#include "model/district_tables.h"

namespace district_tables {

int district_at(Vec2 point) {
    for (size_t i = 0; i < DISTRICTS.size(); ++i)
        if (DISTRICTS[i].rect.contains(point)) return static_cast<int>(i);
    // Off the map counts as the old town, where the game starts.
    return 0;
}

}  // namespace district_tables
