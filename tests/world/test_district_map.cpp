#include "world/district_map.h"

#include <gtest/gtest.h>

#include "engine/headless/recording_canvas.h"
#include "model/district_tables.h"

namespace {

using Kind = engine::Canvas::Kind;

TEST(CityDistrictMap, DistrictsFirstThenRoadsOverTheirVerges) {
    CityDistrictMap ground;
    engine::RecordingCanvas canvas;
    ground.draw(canvas);
    const auto& calls = canvas.calls();
    ASSERT_GT(calls.size(), 4u);
    for (size_t i = 0; i < district_tables::DISTRICTS.size(); ++i) {
        const auto& d = district_tables::DISTRICTS[i];
        EXPECT_EQ(calls[i].kind, Kind::Rect);
        EXPECT_EQ(calls[i].bounds, d.rect);
        EXPECT_TRUE(engine::same_color(calls[i].color, Color::hex(d.color))) << d.name;
    }
    // Every road lies on its own verge, 32 wider on each side, drawn before it.
    for (const Rect& road : district_tables::ROADS) {
        auto at = [&](const Rect& r) {
            for (size_t i = 0; i < calls.size(); ++i)
                if (calls[i].kind == Kind::Rect && calls[i].bounds == r) return i;
            return calls.size();
        };
        size_t verge = at(road.grown(32)), asphalt = at(road);
        ASSERT_LT(asphalt, calls.size());
        EXPECT_LT(verge, asphalt);
    }
    // A triangle for each of the course's cones.
    EXPECT_EQ(canvas.count(Kind::Polygon), district_tables::CONES.size());
    // The four bus stops' rings.
    EXPECT_EQ(canvas.count(Kind::Ring), district_tables::BUS_STOPS.size());
}

}  // namespace
