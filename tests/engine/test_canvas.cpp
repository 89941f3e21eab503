/*
 * Checks the canvas end to end without a window: shapes go through a recording canvas that can
 * keep both the triangles it would send and a list of the calls made. The geometry tests turn
 * meshes on before the frame begins, draw under a transform, then measure the vertices in window
 * pixels. The other tests read the recorded calls instead, whose bounds are in canvas units, to
 * check tints, text, clips and measuring. Text widths come from a fixed advance, so the numbers do
 * not depend on a font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/canvas.h"
#include "engine/headless/recording_canvas.h"
#include "engine/text.h"
#include "engine/texture.h"

using engine::Canvas;
using engine::Mesh;
using engine::RecordingCanvas;

namespace {

using Kind = Canvas::Kind;

// Starts inside out, so the first vertex added sets all four sides. A span that received nothing
// keeps x0 greater than x1, which the upright rectangle test uses to prove that there were no
// fringe vertices.
struct Span {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    void add(const engine::Vertex& v) {
        x0 = std::min(x0, double(v.x)), y0 = std::min(y0, double(v.y));
        x1 = std::max(x1, double(v.x)), y1 = std::max(y1, double(v.y));
    }
};

// Extent of the opaque vertices and of the transparent (fringe) ones.
std::pair<Span, Span> spans(const Mesh& m) {
    Span solid, fringe;
    // Sorted by alpha alone: exactly zero counts as fringe. Shapes measured this way need a colour
    // with some alpha, or their solid vertices would land in the fringe span.
    for (const auto& v : m.vertices) (v.color.a > 0 ? solid : fringe).add(v);
    return {solid, fringe};
}

// The name is passed in so that a failure says which shape broke. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void expect_well_formed(const Mesh& m, const char* what) {
    ASSERT_FALSE(m.indices.empty()) << what;
    EXPECT_EQ(m.indices.size() % 3, 0u) << what;
    for (int i : m.indices) {
        // The sign is checked first, because a negative index cast to size_t would turn into a
        // huge number and give a misleading failure below.
        ASSERT_GE(i, 0) << what;
        ASSERT_LT(size_t(i), m.vertices.size()) << what;
    }
}

}  // namespace

TEST(Tessellation, EveryShapeGivesWholeTrianglesWithATransparentFringe) {
    const Color c(0.2f, 0.6f, 0.4f, 0.8f);
    engine::Texture tex("sheet.png", 64, 32);
    const std::vector<Vec2> zigzag{{0, 0}, {40, 30}, {80, 0}, {120, 30}};
    const std::vector<Vec2> quad{{0, 0}, {50, 10}, {60, 60}, {5, 40}};
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        // Whether some vertex must have zero alpha. The textured quad is the one case without this
        // demand, even though it is drawn rotated.
        bool fringe;
    };
    const Case cases[] = {
        {"rect",
         [&](Canvas& k) {
             k.rect({10, 10, 100, 50}, c);
         },
         true},
        {"rounded box with border",
         [&](Canvas& k) {
             k.rounded_box({10, 10, 200, 80}, 14, c, Color(1, 1, 1), 3);
         },
         true},
        {"circle",
         [&](Canvas& k) {
             k.circle({50, 50}, 30, c);
         },
         true},
        {"ring",
         [&](Canvas& k) {
             k.ring({50, 50}, 20, 30, c);
         },
         true},
        {"arc",
         [&](Canvas& k) {
             k.arc({50, 50}, 30, 0, 2.0, 6, c);
         },
         true},
        {"line",
         [&](Canvas& k) {
             k.line({0, 0}, {100, 40}, 3, c);
         },
         true},
        {"hairline",
         [&](Canvas& k) {
             k.line({0, 0}, {100, 40}, 0.5, c);
         },
         true},
        {"polyline", [&](Canvas& k) { k.polyline(zigzag, 4, c); }, true},
        {"polygon", [&](Canvas& k) { k.polygon(quad, c); }, true},
        {"ellipse",
         [&](Canvas& k) {
             k.ellipse({60, 40}, {50, 20}, c);
         },
         true},
        {"texture",
         [&](Canvas& k) {
             k.texture(tex, {}, Rect{0, 0, 64, 32});
         },
         false},
    };
    for (const Case& cs : cases) {
        // A new canvas for each case keeps the mesh down to one shape, so the index count of its
        // single call must equal that of the whole mesh.
        RecordingCanvas k;
        k.set_keep_meshes(true);
        k.begin_frame();
        k.push();
        // The turn is needed for the rectangle case: an upright rectangle gets no fringe, and the
        // check for zero alpha would then fail.
        k.rotate(0.3);  // slanted edges too
        cs.draw(k);
        k.pop();
        expect_well_formed(k.mesh(), cs.name);
        ASSERT_EQ(k.calls().size(), 1u) << cs.name;
        EXPECT_EQ(k.calls()[0].indices, k.mesh().indices.size()) << cs.name;
        // Both start at the wrong end of the range, so they can only move towards the alphas
        // really found.
        float lo = 1, hi = 0;
        for (const auto& v : k.mesh().vertices)
            lo = std::min(lo, v.color.a), hi = std::max(hi, v.color.a);
        if (cs.fringe) {
            EXPECT_EQ(lo, 0.0f) << cs.name;
        }
        EXPECT_GT(hi, 0.0f) << cs.name;
    }
}

// The edge at x = 10 should give solid vertices at 10.5 and fringe ones at 9.5, and the bottom at
// 60 a fringe at 60.5. Running the same points backwards catches an outward normal taken with the
// wrong sign, which would swap the two.
TEST(Tessellation, FringeIsHalfAPixelEachSideOfTheEdgeWhicheverTheWinding) {
    const std::vector<Vec2> clockwise{{10, 10}, {110, 10}, {110, 60}, {10, 60}};
    const std::vector<Vec2> counter(clockwise.rbegin(), clockwise.rend());
    for (const auto* pts : {&clockwise, &counter}) {
        Mesh m;
        engine::tessellate_convex(m, *pts, Color(1, 1, 1));
        auto [solid, fringe] = spans(m);
        EXPECT_NEAR(solid.x0, 10.5, 1e-4);
        EXPECT_NEAR(solid.x1, 109.5, 1e-4);
        EXPECT_NEAR(fringe.x0, 9.5, 1e-4);
        EXPECT_NEAR(fringe.y1, 60.5, 1e-4);
    }
    Mesh hard;
    // With a fringe width of zero only the outline remains: four corners and two triangles, hence
    // six indices.
    engine::tessellate_convex(hard, clockwise, Color(1, 1, 1), 0.0);
    EXPECT_EQ(hard.vertices.size(), 4u);
    EXPECT_EQ(hard.indices.size(), 6u);
}

TEST(Tessellation, TransformedRectLandsWhereExpectedInPixels) {
    struct Case {
        int pw, ph;      // window pixels
        Vec2 translate;  // canvas transform
        double scale;
        Rect expect_px;  // where rect (0, 0, 10, 10) lands
    };
    // The window scale multiplies the transform. At 2560 pixels it is 2, so an offset of 100 lands
    // at 200 and a side of 10 becomes 20. At 1024 by 768 it is 0.8, the 720 units take 576 pixels,
    // and half of the 192 left over puts the top at 96.
    const Case cases[] = {
        {1280, 720, {100, 50}, 2.0, {100, 50, 20, 20}},
        {2560, 1440, {100, 50}, 1.0, {200, 100, 20, 20}},
        // 4:3 window: scale 0.8, bars of 60 pixels above and below.
        {1024, 768, {0, 0}, 1.0, {0, 96, 8, 8}},
    };
    for (const Case& cs : cases) {
        RecordingCanvas k;
        k.set_keep_meshes(true);
        k.begin_frame(cs.pw, cs.ph);
        k.push();
        k.translate(cs.translate);
        k.scale(cs.scale);
        k.rect({0, 0, 10, 10}, Color(1, 0, 0));
        k.pop();
        // Upright: no fringe, so neighbouring tiles share their edges exactly.
        auto [solid, fringe] = spans(k.mesh());
        // Both ends still hold their starting values, since nothing was added to the fringe span.
        EXPECT_GT(fringe.x0, fringe.x1) << "no transparent vertex expected";
        EXPECT_NEAR(solid.x0, cs.expect_px.x, 1e-4) << cs.pw;
        EXPECT_NEAR(solid.y0, cs.expect_px.y, 1e-4) << cs.pw;
        EXPECT_NEAR(solid.x1, cs.expect_px.right(), 1e-4) << cs.pw;
        EXPECT_NEAR(solid.y1, cs.expect_px.bottom(), 1e-4) << cs.pw;
        // Recorded in canvas units, whatever the window.
        EXPECT_EQ(k.calls()[0].bounds, Rect(cs.translate, Vec2{10, 10} * cs.scale)) << cs.pw;
    }
}

TEST(Tessellation, AWideWindowIsDrawnToItsEdgesANarrowOneBetweenBars) {
    struct Case {
        int pw, ph;
        Rect clip;    // window pixels
        Rect screen;  // canvas units
    };
    // At 2400 by 1080 the scale is 1.5, so the window is 1600 units wide, 320 more than the
    // canvas, and the screen starts at -160. At 1280 by 1024 the scale is 1 and the spare 304
    // pixels split into bars of 152.
    const Case cases[] = {
        {2400, 1080, {0, 0, 2400, 1080}, {-160, 0, 1600, 720}},
        {1280, 1024, {0, 152, 1280, 720}, {0, 0, 1280, 720}},
        {1920, 1080, {0, 0, 1920, 1080}, {0, 0, 1280, 720}},
    };
    for (const Case& cs : cases) {
        RecordingCanvas k;
        k.set_keep_meshes(true);
        k.begin_frame(cs.pw, cs.ph);
        // Asserted before the value is dereferenced on the next line.
        ASSERT_TRUE(k.clip_pixels()) << cs.pw;
        EXPECT_EQ(*k.clip_pixels(), cs.clip) << cs.pw;
        EXPECT_EQ(k.screen(), cs.screen) << cs.pw;
        // A backdrop in a control's own units fills the window's drawn part exactly.
        k.push();
        k.translate({300, 40});
        // Takes the current translation back out: on the wide window the left side becomes -160 -
        // 300 = -460, and drawing there lands on pixel 0 again.
        const Rect local = k.screen_local();
        EXPECT_EQ(local, Rect(cs.screen.x - 300, cs.screen.y - 40, cs.screen.w, cs.screen.h));
        k.rect(local, Color(1, 0, 0));
        k.pop();
        const auto solid = spans(k.mesh()).first;
        EXPECT_NEAR(solid.x0, cs.clip.x, 1e-4) << cs.pw;
        EXPECT_NEAR(solid.y0, cs.clip.y, 1e-4) << cs.pw;
        EXPECT_NEAR(solid.x1, cs.clip.right(), 1e-4) << cs.pw;
        EXPECT_NEAR(solid.y1, cs.clip.bottom(), 1e-4) << cs.pw;
    }
}

// Runs from a quarter size to eight times, because the number of segments has to follow the radius
// in pixels and not the one in canvas units.
TEST(Tessellation, CircleStaysRoundAtAnyZoom) {
    for (double zoom : {0.25, 1.0, 8.0}) {
        RecordingCanvas k;
        k.set_keep_meshes(true);
        k.begin_frame();
        k.scale(zoom);
        k.circle({100, 100}, 40, Color(1, 1, 1));
        // Solid vertices sit half a pixel inside the true circle.
        for (const auto& v : k.mesh().vertices) {
            if (v.color.a == 0) continue;
            // The zoom moves the centre as well as the radius, so the distance is taken from 100 *
            // zoom.
            double r = std::hypot(v.x - 100 * zoom, v.y - 100 * zoom);
            EXPECT_NEAR(r, 40 * zoom - 0.5, 0.05) << zoom;
        }
        // The polygon's flat sides bulge no more than a third of a pixel from the circle.
        const double n = double(engine::circle_segments(40 * zoom));
        // The gap between an arc and its chord at the middle is r * (1 - cos(pi / n)). For a
        // radius of 40 pixels, the limit of 0.31 calls for at least 26 segments.
        EXPECT_LE(40 * zoom * (1 - std::cos(std::numbers::pi / n)), 0.31) << zoom;
    }
}

TEST(Tint, PushedTintsMultiplyEveryColourAndPopRestores) {
    RecordingCanvas k;
    engine::Texture tex("t.png", 8, 8);
    const Color base(0.8f, 0.6f, 1.0f, 1.0f);
    // Nested tints multiply channel by channel: red 0.8 * 0.5 * 1 = 0.4, green 0.6 * 1 * 0.5 =
    // 0.3, alpha 1 * 1 * 0.5 = 0.5. The texture's own opacity of 0.5 joins in, which brings its
    // alpha to 0.25.
    k.push_tint(Color(0.5f, 1.0f, 1.0f, 1.0f));
    k.push_tint(Color(1.0f, 0.5f, 1.0f, 0.5f));
    k.rect({0, 0, 1, 1}, base);
    k.text({0, 0}, "夜", engine::TextStyle{24, base});
    engine::TextureStyle ts;
    ts.opacity = 0.5f;
    k.texture(tex, {}, Rect{0, 0, 8, 8}, ts);
    k.pop_tint();
    k.pop_tint();
    k.rect({0, 0, 1, 1}, base);  // after the world layer: untinted

    const Color tinted(0.4f, 0.3f, 1.0f, 0.5f);
    ASSERT_EQ(k.calls().size(), 4u);
    EXPECT_TRUE(engine::same_color(k.calls()[0].color, tinted));
    EXPECT_TRUE(engine::same_color(k.calls()[1].color, tinted));
    EXPECT_TRUE(engine::same_color(k.calls()[2].color, Color(0.5f, 0.5f, 1.0f, 0.25f)));
    EXPECT_TRUE(engine::same_color(k.calls()[3].color, base));
}

TEST(RecordingCanvas, AnswersWhatWasDrawnThisFrame) {
    RecordingCanvas k;
    const Color cream = Color::hex("f5e4bd");
    k.begin_frame();
    k.rect({0, 0, 10, 10}, cream);
    k.rect({20, 0, 10, 10}, cream);
    k.rect({40, 0, 10, 10}, Color(0, 0, 0));
    k.text({640, 360}, "出租车接单",
           engine::TextStyle{20, cream, engine::Align::Center, 0, engine::VAlign::Middle});
    // Counting by kind ignores colour unless one is given. In the same way has_text wants the
    // whole string, while find_text_containing accepts a part of it.
    EXPECT_EQ(k.count(Kind::Rect), 3u);
    EXPECT_EQ(k.count(Kind::Rect, cream), 2u);
    EXPECT_TRUE(k.has_text("出租车接单"));
    EXPECT_FALSE(k.has_text("出租车"));
    ASSERT_TRUE(k.find_text_containing("接单"));
    // Five characters of 20 at 1.0 each, centred on the anchor.
    const Rect b = k.find_text("出租车接单")->bounds;
    EXPECT_DOUBLE_EQ(b.w, 100.0);
    EXPECT_DOUBLE_EQ(b.x, 590.0);
    EXPECT_DOUBLE_EQ(b.center().y, 360.0);

    // A new frame must forget the old one, or counts would pile up from frame to frame.
    k.begin_frame();
    EXPECT_TRUE(k.calls().empty());
    EXPECT_TRUE(k.texts().empty());
}

TEST(RecordingCanvas, MeasuresWithoutAFontByFixedAdvance) {
    RecordingCanvas k;
    // A narrow character advances 0.55 of the size and a wide one the full size, so the mixed
    // string below measures 2 * 20 + 2 * 11 = 62.
    EXPECT_DOUBLE_EQ(k.measure_text("ab", 20).x, 22.0);
    EXPECT_DOUBLE_EQ(k.measure_text("体力80", 20).x, 62.0);
    const Vec2 two = k.measure_text("第一行\n第二行更长", 10);
    // The width is that of the longest line, five characters of 10, and the height counts both
    // lines.
    EXPECT_DOUBLE_EQ(two.x, 50.0);
    EXPECT_DOUBLE_EQ(two.y, 2 * engine::fixed_line_height(10));
    // Wrapped at the width given.
    EXPECT_EQ(k.layout_text("今天的账本还是空的", 10, 40).lines.size(), 3u);
}

TEST(RecordingCanvas, ClipIsRecordedUnderTheTransform) {
    RecordingCanvas k;
    k.translate({100, 200});
    k.push_clip({0, 0, 50, 40});
    k.pop_clip();
    // Only the push is recorded as a clip; popping it adds no second one.
    ASSERT_EQ(k.count(Kind::Clip), 1u);
    EXPECT_EQ(k.calls()[0].bounds, Rect(100, 200, 50, 40));
}

TEST(Transform2D, InverseUndoesAndOrderComposes) {
    using engine::Transform2D;
    // The product applies from right to left: scale, rotate, then translate. Uneven scaling
    // together with a rotation makes the order matter, so an inverse that undid the steps in the
    // wrong order would not return to the start.
    Transform2D t = Transform2D::translation({5, 7}) * Transform2D::rotation(0.7) *
                    Transform2D::scaling({2, 3});
    Vec2 p{11, -4};
    Vec2 back = t.inverse().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    // Scale first, then move.
    Vec2 q = (Transform2D::translation({5, 0}) * Transform2D::scaling({2, 2})).apply({1, 1});
    EXPECT_EQ(q, Vec2(7, 2));
}
