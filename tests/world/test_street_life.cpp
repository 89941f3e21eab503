/*
 * Checks where the street's people stand, which picture they show and when they are hidden, by
 * setting the clock of a CityStreetLife and comparing its figures with worked positions. process()
 * moves the clock and update_life() sets the minute of the day, reduced motion and the passenger;
 * walker_figure() and figures() then turn that state into figures. The first tests need no picture
 * files, while the StreetArt ones write small sheets to a temporary folder and read back what
 * draw_figure() and draw() left on a recording canvas.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/headless/recording_canvas.h"
#include "world/street_life.h"

using engine::Canvas;
using engine::RecordingCanvas;
namespace fs = std::filesystem;

namespace {

// The tolerance absorbs rounding in interpolated points. EXPECT rather than ASSERT lets the caller
// go on, so one run reports both axes and the remaining walkers.
void expect_near(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
}

// Takes the whole time in a single step, so comparing with it also shows that several calls of
// process() add up.
CityStreetLife outdoors_at(double seconds) {
    CityStreetLife life;
    life.process(seconds);
    return life;
}

}  // namespace

// The phase is the offset plus seconds / 24, wrapped at 2. Below 1 the walker goes from a to b;
// from 1 on it is 2 - phase of the way along, coming back. Walker 0 at 30 s has phase 1.25, so it
// stands 0.75 of its 400-unit beat from a, at 370 + 300 = 670.
TEST(StreetLifePhases, EachWalkerPacesItsBeatInTwentyFourSecondLegs) {
    // frame -1: a still figure (no walk frame); flip only matters for still figures.
    struct Case {
        size_t walker;
        double seconds;
        Vec2 foot;
        int frame;
        bool flip;
    };
    // Frames 4 to 6 belong to walkers heading left here, 8 and 9 to those heading right, so a
    // wrong direction shows even where the foot is right. In the last case the phase is 0.46 + 13
    // / 24 = 1.0017: about 0.6 units short of b and already on a left-facing frame.
    const Case cases[] = {
        {0, 0.0, {370, 610}, 8, false},     // starts at a, facing right
        {0, 12.3, {575, 610}, 9, false},    // halfway out, fifth of a second on
        {0, 30.0, {670, 610}, 6, false},    // on its way back, left-facing row
        {0, 48.0, {370, 610}, 8, false},    // a full round brings it home
        {1, 0.0, {1563.6, 602}, -1, true},  // still figure going a to b: mirrored
        {5, 0.0, {3441, 1200}, -1, false},  // phase 1.15: already coming back
        {8, 0.0, {2438, 1820}, 4, false},   // offset 1.84: nearly back at a
        {2, 13.0, {1480 + 350 * (2 - (0.46 + 13.0 / 24)), 1270}, 5, false},  // just past b
    };
    for (const Case& c : cases) {
        CityStreetLife life = outdoors_at(c.seconds);
        std::string what =
            "walker " + std::to_string(c.walker) + " at " + std::to_string(c.seconds);
        StreetFigure f = life.walker_figure(c.walker);
        expect_near(f.foot, c.foot, what);
        // y grows downwards, so raising the picture above the foot means subtracting the lift.
        expect_near(f.center, c.foot - Vec2{0, f.person.lift}, what);
        EXPECT_EQ(f.person.walking, c.frame >= 0) << what;
        if (c.frame >= 0) {
            EXPECT_EQ(f.frame, c.frame) << what;
        } else {
            EXPECT_EQ(f.flip, c.flip) << what;
        }
        // The range is half-open: after a full round at 48 s walker 0 has to read 0 again, not 2.
        EXPECT_GE(life.phase(c.walker), 0.0);
        EXPECT_LT(life.phase(c.walker), 2.0);
    }
}

TEST(StreetLifePeople, OutdoorsFourWalkAndFiveStandWithTheirTints) {
    CityStreetLife life;
    // A wrong count has to end the test here, because the loop below indexes the walkers up to 8.
    ASSERT_EQ(life.walkers.size(), 9u);
    const char* tints[] = {"c5d6b4", "e0c9a6", "a6c9d4", "c8b3d1", "e0cfad"};
    const bool walks[] = {true, false, true, false, false, false, true, false, true};
    for (size_t i = 0; i < 9; ++i) {
        const StreetWalker& w = life.walkers[i];
        EXPECT_EQ(w.person.walking, walks[i]) << i;
        EXPECT_EQ(w.person.lift, walks[i] ? 25.0 : 44.0) << i;
        if (!walks[i]) {
            EXPECT_EQ(w.person.cell, CityStreetLife::CUSTOMER_CELL) << i;
        }
        // Nine walkers share five tints by index, so walker 5 wears the tint of walker 0 again.
        EXPECT_EQ(w.person.tint, Color::hex(tints[i % 5])) << i;
        // The largest offset, 8 * 0.23 = 1.84, still lies below 2, so no starting offset needs
        // wrapping.
        EXPECT_DOUBLE_EQ(w.offset, 0.23 * double(i)) << i;
        expect_near(w.a, CityStreetLife::BEATS[i].a, "beat a");
        expect_near(w.b, CityStreetLife::BEATS[i].b, "beat b");
    }
}

TEST(StreetLifeKitchen, TwoDinersSitStillAtTheirSeatsDayAndNight) {
    CityStreetLife life(true);
    ASSERT_EQ(life.walkers.size(), 2u);
    EXPECT_EQ(life.walkers[0].person.cell, CityStreetLife::COOK_CELL);
    EXPECT_EQ(life.walkers[1].person.cell, CityStreetLife::CUSTOMER_CELL);
    EXPECT_EQ(life.walkers[0].person.tint, Color::hex("c5d6b4"));
    EXPECT_EQ(life.walkers[1].person.tint, Color::hex("e0c9a6"));
    // Of these minutes only 480 falls in the hours when the street is populated, yet both diners
    // must be there each time.
    for (double minute : {0.0, 300.0, 480.0, 1320.0, 1439.9}) {
        life.update_life(minute, false, false);
        // The clock builds up over the loop from 7.7 s to 38.5 s, which is longer than one
        // 24-second leg, so a still figure of the street would have turned round in between.
        life.process(7.7);
        std::vector<StreetFigure> shown = life.figures();
        ASSERT_EQ(shown.size(), 2u) << minute;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(shown[i].person.walking);
            EXPECT_FALSE(shown[i].flip) << "diners face the same way whatever their phase";
            expect_near(shown[i].foot, CityStreetLife::SEATS[i], "seat");
            expect_near(shown[i].center, CityStreetLife::SEATS[i] - Vec2{0, 44}, "seat");
        }
    }
}

// Minute 360 is included and 1320 is not; the cases a tenth of a minute earlier pin both edges.
TEST(StreetLifeNight, OutdoorWalkersShowFromSixToBeforeTwentyTwo) {
    struct Case {
        double minute;
        bool shown;
    };
    const Case cases[] = {{0, false},     {359.9, false}, {360, true},    {480, true},
                          {1319.9, true}, {1320, false},  {1439.9, false}};
    for (const Case& c : cases) {
        CityStreetLife life;
        life.update_life(c.minute, false, false);
        EXPECT_EQ(life.walkers_visible(), c.shown) << c.minute;
        EXPECT_EQ(life.figures().size(), c.shown ? 9u : 0u) << c.minute;
    }
}

TEST(StreetLifeReducedMotion, FreezesWithFirstFramesAndResumesFromTheSameClock) {
    CityStreetLife life;
    life.process(10.0);
    std::vector<StreetFigure> before = life.figures();

    // Reduced motion stops the clock instead of hiding anyone: the 30 s given to process() are
    // dropped, and the feet stay where the first 10 s put them.
    life.update_life(480, true, false);
    life.process(30.0);
    std::vector<StreetFigure> frozen = life.figures();
    ASSERT_EQ(frozen.size(), before.size());
    for (size_t i = 0; i < frozen.size(); ++i) {
        expect_near(frozen[i].foot, before[i].foot, "frozen walker " + std::to_string(i));
        if (frozen[i].person.walking) {
            // Frame 0 lies outside the rows starting at 4 and 8, so a frozen walker shows the same
            // frame whichever way it was heading.
            EXPECT_EQ(frozen[i].frame, 0) << i;
        }
        EXPECT_EQ(frozen[i].flip, before[i].flip) << i;
    }

    // 10 s before the freeze and 1.5 s after it make 11.5 s. If the frozen 30 s counted, the
    // walkers would jump when motion returns.
    life.update_life(480, false, false);
    life.process(1.5);
    CityStreetLife fresh = outdoors_at(11.5);
    for (size_t i = 0; i < life.walkers.size(); ++i) {
        expect_near(life.foot_point(i), fresh.foot_point(i), "resumed walker " + std::to_string(i));
        EXPECT_EQ(life.walker_figure(i).frame, fresh.walker_figure(i).frame) << i;
    }
}

TEST(StreetLifePassenger, WaitsAtTheStopOnlyWhenWantedAndOutdoors) {
    CityStreetLife life;
    EXPECT_FALSE(life.passenger_visible());
    EXPECT_FALSE(life.passenger.walking);
    EXPECT_EQ(life.passenger.tint, Color::hex("e0cfad"));

    const Vec2 stop{1630, 775 + 68};
    life.update_life(100, false, true, stop);  // at night, with the walkers gone
    std::vector<StreetFigure> shown = life.figures();
    // The one figure is the passenger, who depends on the flag and not on the hours that hide the
    // walkers.
    ASSERT_EQ(shown.size(), 1u);
    expect_near(shown[0].foot, stop, "passenger foot");
    expect_near(shown[0].center, stop - Vec2{0, 44}, "passenger picture");

    // The stop is still passed, so it is the flag alone that takes the passenger away and leaves
    // the nine walkers.
    life.update_life(480, false, false, stop);
    EXPECT_EQ(life.figures().size(), 9u);

    CityStreetLife kitchen(true);
    kitchen.update_life(480, false, true, stop);
    EXPECT_FALSE(kitchen.passenger_visible());
    EXPECT_EQ(kitchen.figures().size(), 2u);
}

TEST(StreetLifeRoom, StartingAgainPutsEveryoneBackOnTheirOffsets) {
    CityStreetLife life;
    life.process(17.0);
    life.update_life(480, false, true, {900, 900});
    // start() must rewind the clock and drop the passenger, leaving the same state as a newly
    // built object that has had no call at all.
    life.start();
    CityStreetLife fresh;
    EXPECT_EQ(life.elapsed, 0.0);
    EXPECT_FALSE(life.passenger_visible());
    for (size_t i = 0; i < life.walkers.size(); ++i)
        expect_near(life.foot_point(i), fresh.foot_point(i), "walker " + std::to_string(i));
}

namespace {

// A temporary asset folder with the two sheets the street life draws from.
class StreetArt : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("halfway-street-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "assets" / "art");
        save_png("passerby-walk.png", 400, 400);     // 100-unit cells: scale 0.74
        save_png("transition-props.png", 200, 180);  // 100 x 90 cells: scale 1
        save_png("extras.png", 400, 360);            // 200 x 180 cells: scale 0.5
    }
    void TearDown() override { fs::remove_all(dir_); }
    // ASSERT needs a function returning void and leaves only this helper. Google Test still skips
    // the test body after a fatal failure during SetUp, so no test draws without its sheets.
    void save_png(const char* name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(s);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 220, 220, 220, 255));
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / "assets" / "art" / name).c_str()), 0);
        SDL_FreeSurface(s);
    }
    // The pointers lead into the canvas's own list of calls, so collect them after the last
    // drawing; recording more may move the list.
    std::vector<const Canvas::Call*> textures() const {
        std::vector<const Canvas::Call*> out;
        for (const Canvas::Call& c : canvas_.calls())
            if (c.kind == Canvas::Kind::Texture) out.push_back(&c);
        return out;
    }
    fs::path dir_;
    RecordingCanvas canvas_;
};

}  // namespace

TEST_F(StreetArt, WalkersUseTheirFrameCellAndStillFiguresTheirSheetCell) {
    CityStreetLife life(false, dir_.string());
    // Recorded bounds include this scale, while src stays in pixels of the cell. The customer at x
    // 1563.6 comes to 781.8.
    canvas_.scale(0.5);  // all three on the screen
    life.process(30.0);  // walker 0 on its way back: frame 6
    StreetFigure walker = life.walker_figure(0);
    ASSERT_EQ(walker.frame, 6);
    life.draw_figure(canvas_, walker);

    StreetFigure customer = life.walker_figure(1);
    life.draw_figure(canvas_, customer);
    CityStreetLife kitchen(true);
    StreetFigure cook = kitchen.walker_figure(0);
    // life can draw a figure of another object, because the figure carries its person and position
    // and life supplies the folder of sheets.
    life.draw_figure(canvas_, cook);

    std::vector<const Canvas::Call*> drawn = textures();
    ASSERT_EQ(drawn.size(), 3u);
    // Each cell is a texture of its own, named after its sheet and cell.
    EXPECT_NE(drawn[0]->text.find("passerby-walk.png#6"), std::string::npos);
    // src starts at 0, 0 whatever the cell number, so the cell is recognised by the name above and
    // not by this rectangle.
    EXPECT_EQ(drawn[0]->src, Rect(0, 0, 100, 100));
    EXPECT_NEAR(drawn[0]->bounds.w, 74.0 * 0.5, 1e-9);
    expect_near(drawn[0]->bounds.center(), walker.center * 0.5, "walker picture");
    EXPECT_TRUE(engine::same_color(drawn[0]->color, Color::hex("c5d6b4")));

    // A still figure of the street stands; the kitchen's diners sit, the cook seated in the
    // cook's cell of the seated sheet, as large as the standing one.
    EXPECT_NE(drawn[1]->text.find("transition-props.png#3"), std::string::npos);  // customer
    EXPECT_EQ(drawn[1]->src, Rect(0, 0, 100, 90));
    EXPECT_NE(drawn[2]->text.find("extras.png#2"), std::string::npos);  // the cook, seated
    EXPECT_EQ(drawn[2]->src, Rect(0, 0, 200, 180));
    // The seated cell is 180 high at scale 0.5, which gives the same 90 as a standing cell at
    // scale 1.
    EXPECT_NEAR(drawn[2]->bounds.h, 90.0 * 0.5, 1e-9);
    expect_near(drawn[2]->bounds.center(), (CityStreetLife::SEATS[0] - Vec2{0, 44}) * 0.5, "cook");
}

TEST_F(StreetArt, MirroredStillFiguresSwapTheirTextureEdges) {
    // Mirroring leaves the bounds unchanged and shows only in the texture coordinates, so the
    // canvas has to keep its vertices from before the first drawing.
    canvas_.set_keep_meshes(true);
    canvas_.scale(0.25);                          // both on the screen
    CityStreetLife life(false, dir_.string());    // sheets under the game's resource folder
    StreetFigure going = life.walker_figure(1);   // phase 0.23: mirrored
    StreetFigure coming = life.walker_figure(5);  // phase 1.15: not mirrored
    ASSERT_TRUE(going.flip);
    ASSERT_FALSE(coming.flip);
    life.draw_figure(canvas_, going);
    life.draw_figure(canvas_, coming);
    const engine::Mesh& mesh = canvas_.mesh();
    // Each picture gives four vertices in drawing order: 0 to 3 are the figure going out, 4 to 7
    // the one coming back.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_GT(mesh.vertices[0].u, mesh.vertices[1].u);  // left edge samples the right
    EXPECT_LT(mesh.vertices[4].u, mesh.vertices[5].u);
}

TEST_F(StreetArt, DrawLayersTheFiguresByTheirFootLine) {
    CityStreetLife life(false, dir_.string());
    // The passenger's foot line of 1000 lies between those of walker 1 at 602 and walker 5 at
    // 1200, so it has to be sorted in among the walkers and not added at the end.
    life.update_life(480, false, true, {100, 1000});
    canvas_.scale(0.25);  // the whole city on the screen
    life.draw(canvas_);
    std::vector<const Canvas::Call*> drawn = textures();
    ASSERT_EQ(drawn.size(), 10u);
    std::vector<StreetFigure> shown = life.figures();
    double last_foot = -1;
    for (const Canvas::Call* c : drawn) {
        // Each picture's centre is its foot raised by 25 or 44; find its foot line.
        double foot = -1;
        for (const StreetFigure& f : shown)
            if (std::abs(f.center.x * 0.25 - c->bounds.center().x) < 1e-6 &&
                std::abs(f.center.y * 0.25 - c->bounds.center().y) < 1e-6)
                foot = f.foot.y;
        ASSERT_GE(foot, 0) << "a picture stands over a shown figure";
        // Equal foot lines may come in either order; otherwise the lower figure is drawn later and
        // covers those behind it.
        EXPECT_GE(foot, last_foot);
        last_foot = foot;
    }
}

TEST(StreetLifeDrawing, MissingSheetsGiveDrawnPeopleInTheirColours) {
    RecordingCanvas canvas;
    CityStreetLife life(false, "/nonexistent-halfway-resources");
    canvas.scale(0.25);  // the whole city on the screen
    life.draw(canvas);
    EXPECT_EQ(canvas.count(Canvas::Kind::Texture), 0u);
    // Lower bounds, since one drawn person may take several boxes.
    EXPECT_GE(canvas.count(Canvas::Kind::RoundedBox), 9u);
    for (const char* tint : CityStreetLife::TINTS)
        EXPECT_GE(canvas.count(Canvas::Kind::RoundedBox, Color::hex(tint)), 1u) << tint;

    canvas.clear();
    life.update_life(1400, false, false);
    life.draw(canvas);
    EXPECT_TRUE(canvas.calls().empty()) << "nobody walks the streets at night";
}
