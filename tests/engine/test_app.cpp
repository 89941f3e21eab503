/*
 * Drives an App on a headless backend and checks what reaches the game, in what order. A test
 * queues input or window events on the backend, calls step with a chosen frame time, then compares
 * a shared log of strings that probes, controls and listeners append to. Within a step the input
 * goes out first, then physics, process, drawing and finally deferred work. The camera and the
 * frame pacer are also tested on their own, with positions and times worked out by hand.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/controls.h"
#include "engine/headless/headless_backend.h"
#include "engine/headless/recording_canvas.h"
#include "test_data.h"

using engine::App;
using engine::HeadlessBackend;
using engine::InputEvent;
using engine::PointerEvent;
using engine::Processor;

namespace {

using Log = std::vector<std::string>;

// A processor that writes what happens to it into a shared log.
struct Probe : Processor {
    // The log is held by reference, so it must outlive the probe; several probes write to the same
    // one, which is what makes their relative order visible.
    Probe(Log& l, std::string n) : log(l), name(std::move(n)) {}
    void process(double) override { log.push_back(name + ".process"); }
    void physics_process(double) override { log.push_back(name + ".physics"); }
    // The return value decides whether the event travels on: false, the default, lets older
    // processors see it too.
    bool unhandled_input(const InputEvent&) override {
        log.push_back(name + ".unhandled");
        return takes_input;
    }
    Log& log;
    std::string name;
    bool takes_input = false;
};

// A control that notes the events it is offered and takes them or lets them pass.
struct Catcher : engine::Control {
    // The default rectangle reaches a million units each way from the origin, so any position used
    // here hits it. The mouse filter is set to agree with what on_pointer returns.
    Catcher(Log& l, std::string n, bool take, Rect r = {-1e6, -1e6, 2e6, 2e6})
        : Control(r), log(l), name(std::move(n)), takes(take) {
        set_mouse_filter(take ? engine::MouseFilter::Stop : engine::MouseFilter::Pass);
    }
    bool on_pointer(const PointerEvent& e) override {
        log.push_back(name);
        last = e;
        return takes;
    }
    Log& log;
    std::string name;
    bool takes;
    // A copy of the last event, kept so that a test can check the position after it was mapped
    // into the control's own space.
    PointerEvent last;
};

class AppTest : public ::testing::Test {
  protected:
    // Declared before app because members are constructed in this order and app takes the backend
    // in its constructor.
    HeadlessBackend backend;
    App app{backend};
    Log log;

    // Matches whole entries, so a probe's process and physics calls are counted apart.
    size_t count(const std::string& entry) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

// The log for each row must end with its taker: everyone earlier in the order has seen the press,
// nobody later has. With no taker it runs through to the processor.
TEST_F(AppTest, PointerEventsGoToRawListenersThenLayersTopDownThenUnhandled) {
    struct Case {
        const char* taker;  // who consumes; "" nobody
        Log want;
    };
    const Case cases[] = {
        {"", {"raw1", "raw2", "top", "interface", "world", "game.unhandled"}},
        {"raw1", {"raw1"}},
        {"raw2", {"raw1", "raw2"}},
        {"top", {"raw1", "raw2", "top"}},
        {"interface", {"raw1", "raw2", "top", "interface"}},
        {"world", {"raw1", "raw2", "top", "interface", "world"}},
    };
    for (const Case& c : cases) {
        // A new backend and app for each row, since listeners and controls added for one taker
        // would otherwise still answer in the next.
        HeadlessBackend b;
        App a(b);
        Log l;
        // A std::string, so that the comparisons with names below compare text and not pointers.
        std::string taker = c.taker;
        for (const char* name : {"raw1", "raw2"}) {
            a.add_raw_listener([&l, name, taker](const InputEvent&) {
                l.push_back(name);
                return taker == name;
            });
        }
        a.top_layer().root().add<Catcher>(l, "top", taker == "top");
        a.interface_layer().root().add<Catcher>(l, "interface", taker == "interface");
        a.world_layer().root().add<Catcher>(l, "world", taker == "world");
        Probe game(l, "game");
        a.add_processor(game);
        b.mouse_down({100, 100});
        a.step(0.0);
        Log input_only;
        // Process runs in each frame whoever took the press, so its entries are dropped before
        // comparing. A step of 0.0 adds no physics entries.
        for (auto& e : l)
            if (e.find(".process") == std::string::npos) input_only.push_back(e);
        EXPECT_EQ(input_only, c.want) << "taker: " << c.taker;
    }
}

TEST_F(AppTest, KeysSkipTheControlsAndAConsumingRawListenerStopsThem) {
    bool raw_takes = false;
    app.add_raw_listener([&](const InputEvent& e) {
        if (e.is_key()) log.push_back("raw");
        return raw_takes;
    });
    // This control would take any pointer event, so its missing log entry shows that keys are not
    // offered to controls at all.
    app.interface_layer().root().add<Catcher>(log, "interface", true);
    Probe game(log, "game");
    app.add_processor(game);
    app.input().bind("back", SDL_SCANCODE_ESCAPE);

    backend.key_down(SDL_SCANCODE_ESCAPE);
    app.step(0.0);
    EXPECT_EQ(count("raw"), 1u);
    EXPECT_EQ(count("interface"), 0u);
    EXPECT_EQ(count("game.unhandled"), 1u);

    // The log is not cleared, so the counts below are totals: the listener goes from 1 to 2 while
    // the processor stays at 1.
    raw_takes = true;
    backend.key_up(SDL_SCANCODE_ESCAPE);
    app.step(0.0);
    EXPECT_EQ(count("raw"), 2u);
    EXPECT_EQ(count("game.unhandled"), 1u);
    // Consumed or not, the key state follows the keyboard.
    EXPECT_FALSE(app.input().held("back"));
}

TEST_F(AppTest, UnhandledInputReachesTheNewestProcessorFirstUntilOneTakesIt) {
    Probe root(log, "root"), gate(log, "gate");
    app.add_processor(root);
    app.add_processor(gate);
    backend.key_down(SDL_SCANCODE_ESCAPE);
    app.step(0.0);
    // The two orders are opposite: input goes to the newest processor first, while process runs in
    // the order of adding.
    EXPECT_EQ(log, (Log{"gate.unhandled", "root.unhandled", "root.process", "gate.process"}));

    log.clear();
    gate.takes_input = true;
    backend.key_up(SDL_SCANCODE_ESCAPE);
    app.step(0.0);
    EXPECT_EQ(count("gate.unhandled"), 1u);
    EXPECT_EQ(count("root.unhandled"), 0u);
}

// The canvas is 1280 by 720, scaled to fit the window and centred in it. At 1920x1080 the scale is
// 1.5, so 960 becomes 640. At 1280x1024 the scale is 1 with a 152 pixel bar above, so y 152
// becomes 0. At 2000x720 there are 360 spare pixels on each side, so x 1000 becomes 640.
TEST_F(AppTest, PointerPositionsAreMappedThroughTheLetterbox) {
    struct Case {
        int w, h;
        Vec2 pixel, canvas;
    };
    const Case cases[] = {
        {1280, 720, {10, 20}, {10, 20}},
        {1920, 1080, {960, 540}, {640, 360}},
        {1280, 1024, {640, 152}, {640, 0}},
        {2000, 720, {1000, 700}, {640, 700}},
    };
    Vec2 seen;
    app.add_raw_listener([&](const InputEvent& e) {
        seen = e.pointer.pos;
        return true;
    });
    for (const Case& c : cases) {
        // The resize comes before the touch and both are handled in one step, so the position must
        // already be mapped with the new window size.
        backend.resize(c.w, c.h);
        backend.touch_down(0, c.pixel);
        app.step(0.0);
        EXPECT_NEAR(seen.x, c.canvas.x, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(seen.y, c.canvas.y, 1e-9) << c.w << "x" << c.h;
    }
}

TEST_F(AppTest, WorldControlsSeeWorldPositionsThroughTheCamera) {
    auto* world =
        app.world_layer().root().add<Catcher>(log, "world", true, Rect{1000, 400, 100, 100});
    app.world_layer().camera.position = {1000, 500};
    app.world_layer().camera.zoom = 2.0;
    // The camera's position sits at the middle of the canvas, (640, 360), and zoom 2 halves
    // distances: x is 1000 + (740 - 640) / 2 = 1050 and y is 500 + (310 - 360) / 2 = 475.
    backend.mouse_down({740, 310});
    app.step(0.0);
    ASSERT_EQ(count("world"), 1u);
    // World point (1050, 475), local to the control at (1000, 400).
    EXPECT_NEAR(world->last.pos.x, 50, 1e-9);
    EXPECT_NEAR(world->last.pos.y, 75, 1e-9);
}

TEST(CameraTest, AWiderViewStopsFurtherFromTheMapsEdgesAndIsCentredOnASmallRoom) {
    engine::Camera cam;
    cam.view = {1600, 720};  // a 20:9 screen
    struct Case {
        Rect limits;
        Vec2 position;
        double zoom;
        Vec2 center;
    };
    // The centre stays half a view from each edge, where the half view is 800 by 360 divided by
    // the zoom. Position (5000, 3000) is held at 4200 - 800 = 3400 and 2600 - 360 = 2240; zoom 0.5
    // doubles the margins to 1600 and 720. At 0.82 the view spans about 1951 by 878 units, more
    // than the room on both axes, so the room's middle is used.
    const Case cases[] = {
        {{0, 0, 4200, 2600}, {0, 0}, 1.0, {800, 360}},
        {{0, 0, 4200, 2600}, {5000, 3000}, 1.0, {3400, 2240}},
        {{0, 0, 4200, 2600}, {0, 0}, 0.5, {1600, 720}},
        {{0, 0, 1000, 720}, {100, 100}, 0.82, {500, 360}},  // the kitchen, all of it in view
    };
    for (const Case& c : cases) {
        cam.limits = c.limits;
        cam.position = c.position;
        cam.zoom = c.zoom;
        EXPECT_EQ(cam.center(), c.center);
        // The screen's edges stay on a map wider than the view.
        if (c.limits.w * c.zoom < 1600) continue;
        // The 1280 wide canvas is centred in the 1600 wide view, which leaves 160 on each side:
        // the screen runs from canvas x -160 to 1440.
        EXPECT_GE(cam.to_world({-160, 0}).x, c.limits.left() - 1e-9);
        EXPECT_LE(cam.to_world({1440, 0}).x, c.limits.right() + 1e-9);
    }
}

// A wider window widens the view: 2400x1080 at scale 1.5 shows 1600 by 720. A taller one does not
// extend it: 1280x1024 still shows 1280 by 720 and the rest is bars.
TEST_F(AppTest, TheWorldCameraShowsWhatTheWindowShows) {
    struct Case {
        int w, h;
        Vec2 view;
    };
    const Case cases[] = {
        {2400, 1080, {1600, 720}}, {1280, 720, {1280, 720}}, {1280, 1024, {1280, 720}}};
    for (const Case& c : cases) {
        backend.resize(c.w, c.h);
        // The camera takes up the new view during a step, not at the resize itself.
        app.step(0.0);
        EXPECT_EQ(app.world_layer().camera.view, c.view) << c.w << "x" << c.h;
    }
}

TEST(CameraTest, LimitsKeepTheViewOnTheMap) {
    engine::Camera cam;
    cam.limits = {0, 0, 4200, 2600};
    struct Case {
        Vec2 position;
        double zoom;
        Vec2 center;
    };
    // The view here is the default 1280 by 720, so the margins at zoom 1 are 640 and 360: x 5000
    // is held at 4200 - 640 = 3560. Zoom 2 halves the margins to 320 and 180. Zoom 0.1 shows 12800
    // by 7200 units, far more than the map.
    const Case cases[] = {
        {{2000, 1000}, 1.0, {2000, 1000}}, {{0, 0}, 1.0, {640, 360}},
        {{5000, 3000}, 1.0, {3560, 2240}}, {{0, 0}, 2.0, {320, 180}},
        {{100, 100}, 0.1, {2100, 1300}},  // the view is larger than the map: centred on it
    };
    for (const Case& c : cases) {
        cam.position = c.position;
        cam.zoom = c.zoom;
        EXPECT_EQ(cam.center(), c.center);
        // The round trip is also made where the centre was held back, so both directions must use
        // the limited centre and not the raw position.
        Vec2 back = cam.to_world(cam.to_canvas({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-9);
        EXPECT_NEAR(back.y, 456, 1e-9);
    }
}

TEST_F(AppTest, PhysicsStepsAtSixtyPerSecondAndCarriesTheLeftover) {
    struct Case {
        std::vector<double> deltas;
        std::vector<int> steps;
    };
    // Time short of a whole step is carried over. With frames of 0.01 the sum is 0.01, then 0.02,
    // which runs one step and leaves about 0.0033; then 0.0133, then 0.0233, which runs another.
    // In the row with 0.03, about 0.0133 is left, so a further 0.004 is enough for a step. The
    // zero frame after the one-second stall runs none, so the backlog is dropped and not spread
    // over later frames.
    const Case cases[] = {
        {{0.05}, {3}},
        {{1.0 / 60}, {1}},
        {{0.01, 0.01, 0.01, 0.01}, {0, 1, 0, 1}},
        {{0.03, 0.004}, {1, 1}},
        {{0.0}, {0}},
        {{1.0, 0.0}, {engine::MAX_PHYSICS_STEPS, 0}},  // a stall is not caught up
    };
    for (const Case& c : cases) {
        HeadlessBackend b;
        App a(b);
        Log l;
        Probe p(l, "p");
        a.add_processor(p);
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            // Cleared before each step, so the count is for this frame alone.
            l.clear();
            a.step(c.deltas[i]);
            EXPECT_EQ(std::count(l.begin(), l.end(), "p.physics"), c.steps[i])
                << "frame " << i << " of case starting " << c.deltas[0];
            // The leftover is always less than one step and not negative, even after a stall has
            // hit the step limit.
            EXPECT_LT(a.physics_leftover(), engine::PHYSICS_DT);
            EXPECT_GE(a.physics_leftover(), 0.0);
        }
    }
}

TEST_F(AppTest, ASecondOfFramesGivesSixtyStepsWhateverTheFrameRate) {
    for (int fps : {30, 60, 144}) {
        HeadlessBackend b;
        App a(b);
        Log l;
        Probe p(l, "p");
        a.add_processor(p);
        for (int i = 0; i < fps; ++i) a.step(1.0 / fps);
        // Adding 1.0 / fps many times rounds, so the last step may fall just inside or outside the
        // second; one step either way is allowed. Process has no such slack and runs exactly once
        // a frame.
        EXPECT_NEAR(std::count(l.begin(), l.end(), "p.physics"), 60, 1) << fps << " fps";
        EXPECT_EQ(std::count(l.begin(), l.end(), "p.process"), fps);
    }
}

TEST_F(AppTest, FrameRunsPhysicsProcessDrawThenDeferredCalls) {
    struct Deferring : Probe {
        using Probe::Probe;
        void process(double d) override {
            Probe::process(d);
            // Queued from process, yet logged after the drawing. The inner call is queued while
            // the deferred calls are already running, which is the case the second frame checks.
            app()->call_deferred([this] {
                log.push_back("deferred");
                app()->call_deferred([this] { log.push_back("deferred.next"); });
            });
        }
    };
    Deferring p(log, "p");
    app.add_processor(p);
    app.interface_layer().add_draw([&](engine::Canvas&) { log.push_back("draw"); });
    app.step(1.0 / 60);
    EXPECT_EQ(log, (Log{"p.physics", "p.process", "draw", "deferred"}));
    log.clear();
    // The inner call was queued at the end of the first frame, before this frame's process queues
    // its own, so deferred.next comes ahead of deferred.
    app.step(0.0);
    // A call queued by a deferred call waits for the next frame's end.
    EXPECT_EQ(log, (Log{"p.process", "draw", "deferred.next", "deferred"}));
}

TEST_F(AppTest, QueueFreeTakesEffectAtTheEndOfTheFrame) {
    struct Mortal : Probe {
        // The flag belongs to the test and is held by reference, so it can still be read once the
        // object is gone.
        Mortal(Log& l, bool& gone) : Probe(l, "m"), dead(gone) {}
        ~Mortal() override { dead = true; }
        bool& dead;
    };
    bool dead = false;
    // The app takes over ownership through the unique_ptr; the reference that comes back is good
    // only until the queued free is carried out.
    Mortal& m = app.adopt(std::make_unique<Mortal>(log, dead));
    Probe killer(log, "k");
    app.add_processor(killer);
    auto* panel = app.interface_layer().root().add<engine::Panel>(
        Rect{0, 0, 100, 100}, engine::BoxStyle{Color::hex("123456")});
    // The frees are asked for while input is being handled, before process and draw, so the frame
    // has the rest of its work to do with both objects still alive.
    app.add_raw_listener([&](const InputEvent&) {
        app.queue_free(m);
        app.queue_free(*panel);
        app.queue_free(*panel);  // twice is once
        return true;
    });
    backend.key_down(SDL_SCANCODE_E);
    app.step(0.0);
    // Still processed and drawn in the frame it was freed in.
    EXPECT_EQ(count("m.process"), 1u);
    // The two kinds are added up so that the test does not depend on which shape the panel's style
    // is drawn with.
    EXPECT_EQ(backend.recording().count(engine::Canvas::Kind::Rect) +
                  backend.recording().count(engine::Canvas::Kind::RoundedBox),
              1u);
    EXPECT_TRUE(dead);
    EXPECT_TRUE(app.interface_layer().root().children().empty());

    log.clear();
    app.step(0.0);
    // Only the other processor is left, so the freed one was taken out of the frame's calls as
    // well as destroyed.
    EXPECT_EQ(log, (Log{"k.process"}));
}

TEST_F(AppTest, AProcessorDestroyedMidFrameGetsNoFurtherCalls) {
    // Owned by the test and not by the app, so it can be destroyed at any moment, here from inside
    // another processor's process.
    auto victim = std::make_unique<Probe>(log, "victim");
    struct Killer : Processor {
        std::unique_ptr<Probe>* target;
        void process(double) override { target->reset(); }
    } killer;
    killer.target = &victim;
    // Added ahead of the victim so that its process runs first and destroys the victim before the
    // victim's turn.
    app.add_processor(killer);
    app.add_processor(*victim);
    app.step(1.0 / 60);
    // Physics runs for all processors before any process, so the victim logs its physics step once
    // and its process is never reached. In the second frame the pointer is already null and reset
    // does nothing.
    EXPECT_EQ(log, (Log{"victim.physics"}));
    app.step(1.0 / 60);
    EXPECT_EQ(log, (Log{"victim.physics"}));
}

TEST_F(AppTest, ASuspendedProcessorStopsWithItsChildrenAndListenersWhileOthersRun) {
    Probe root(log, "root"), scene(log, "scene"), gate(log, "gate");
    app.add_processor(root);
    // The second argument ties the scene to root, as it does for the listener below. Neither is
    // suspended directly; both must fall silent because root is.
    app.add_processor(scene, &root);
    app.add_processor(gate);
    app.add_raw_listener(
        [&](const InputEvent&) {
            log.push_back("stick");
            return false;
        },
        &root);

    root.set_suspended(true);
    backend.key_down(SDL_SCANCODE_ESCAPE);
    app.step(1.0 / 60);
    // The exact log shows that nothing tied to root ran, while gate, added without a parent, still
    // got its input, physics and process.
    EXPECT_EQ(log, (Log{"gate.unhandled", "gate.physics", "gate.process"}));

    log.clear();
    root.set_suspended(false);
    backend.key_up(SDL_SCANCODE_ESCAPE);
    app.step(1.0 / 60);
    // Everything is back after one call to set_suspended(false) on root, with each entry logged
    // once, so the suspended frame's input and steps are not replayed.
    for (const char* e : {"stick", "root.unhandled", "scene.unhandled", "root.physics",
                          "scene.physics", "root.process", "scene.process", "gate.process"})
        EXPECT_EQ(count(e), 1u) << e;
}

TEST_F(AppTest, TerminationSignalArrivesAsOneCloseNotification) {
    int closes = 0;
    app.close_requested.connect([&] { ++closes; });
    app.set_auto_quit(false);
    // std::raise runs the handler before it returns. The default action for SIGTERM would end the
    // test process, so the app must already be handling the signal; the notification itself comes
    // in the next step.
    std::raise(SIGTERM);
    backend.request_close();  // a window close in the same frame
    app.step(0.0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(app.quit_requested());  // the game decides

    std::raise(SIGINT);
    app.step(0.0);
    EXPECT_EQ(closes, 2);

    // With auto quit on, the signal is still emitted, and the app asks to quit as well.
    app.set_auto_quit(true);
    std::raise(SIGTERM);
    app.step(0.0);
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(app.quit_requested());
}

TEST_F(AppTest, PauseResumeAndBackNotifications) {
    int pauses = 0, resumes = 0, backs = 0;
    app.paused.connect([&] { ++pauses; });
    app.resumed.connect([&] { ++resumes; });
    app.back_requested.connect([&] { ++backs; });
    // With auto quit off, the back request is only reported and does not ask the app to quit.
    app.set_auto_quit(false);
    app.input().bind("brake", SDL_SCANCODE_SPACE);

    // The key is pressed and never released, so only the pause can clear its held state.
    backend.key_down(SDL_SCANCODE_SPACE);
    app.step(0.0);
    backend.request_pause();
    backend.request_pause();  // focus lost and minimised together
    app.step(0.0);
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(app.input().held("brake"));  // no key stays down while away
    // Unlike the doubled pause above, these are real changes of state, so a resume and a pause in
    // the same frame are both reported.
    backend.request_resume();
    backend.request_pause();
    backend.request_back();
    app.step(0.0);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(app.quit_requested());
}

TEST_F(AppTest, LayersDrawWorldUnderCameraAndTintThenInterfaceThenTop) {
    const auto red = Color(1, 0, 0, 1), green = Color(0, 1, 0, 1), blue = Color(0, 0, 1, 1);
    app.world_layer().camera.position = {1000, 500};
    app.world_layer().camera.zoom = 2.0;
    app.world_layer().tint = Color(0.5f, 0.5f, 0.5f, 1);
    // The draws are added in the reverse of the expected order, so the result comes from the
    // layers and not from the order of adding.
    app.top_layer().add_draw([&](engine::Canvas& c) { c.rect({0, 0, 10, 10}, blue); });
    app.interface_layer().add_draw([&](engine::Canvas& c) { c.rect({0, 0, 10, 10}, green); });
    app.world_layer().add_draw([&](engine::Canvas& c) { c.rect({1000, 500, 10, 10}, red); });
    app.step(0.0);
    const auto& calls = backend.recording().calls();
    ASSERT_EQ(calls.size(), 3u);
    // The tint multiplies the colour: red 1 * 0.5 gives 0.5.
    EXPECT_TRUE(engine::same_color(calls[0].color, Color(0.5f, 0, 0, 1)));
    // The rectangle's corner is at the camera's position, which lands on the canvas middle (640,
    // 360), and zoom 2 turns 10 by 10 into 20 by 20.
    EXPECT_EQ(calls[0].bounds, (Rect{640, 360, 20, 20}));
    EXPECT_TRUE(engine::same_color(calls[1].color, green));  // the interface is not tinted
    EXPECT_EQ(calls[1].bounds, (Rect{0, 0, 10, 10}));
    EXPECT_TRUE(engine::same_color(calls[2].color, blue));
    EXPECT_EQ(backend.presented(), 1);

    // A hidden layer is not drawn. The count is 2 and not 5, so the recording holds only the
    // latest frame.
    app.world_layer().visible = false;
    app.step(0.0);
    EXPECT_EQ(backend.recording().calls().size(), 2u);
}

struct FakeCompliance : engine::TapComplianceBridge {
    bool isConfigured() override { return true; }
    bool hasConsent() override { return false; }
    // Posts its answer before returning, the hardest case for a caller that has not finished its
    // own work yet.
    void begin(const std::string& id, bool) override { compliance_event.post("login", id, 0); }
    std::string privacyUrl() override { return {}; }
    bool logout(bool) override { return true; }
};

TEST_F(AppTest, PluginEventsArriveBetweenFramesNeverInsideTheCall) {
    EXPECT_EQ(app.find_plugin(engine::TapComplianceBridge::NAME), nullptr);
    app.plugins().add(engine::TapComplianceBridge::NAME, std::make_unique<FakeCompliance>());
    auto* bridge =
        app.plugins().find<engine::TapComplianceBridge>(engine::TapComplianceBridge::NAME);
    ASSERT_NE(bridge, nullptr);
    bridge->compliance_event.signal.connect(
        [&](std::string kind, std::string id, int64_t) { log.push_back(kind + " " + id); });
    struct Caller : Probe {
        using Probe::Probe;
        engine::TapComplianceBridge* b = nullptr;
        void process(double) override {
            b->begin("r1", false);
            log.push_back("begun");
        }
    } caller(log, "caller");
    caller.b = bridge;
    app.add_processor(caller);
    app.step(0.0);
    // The event was posted inside begin, but its listener runs only after process has gone on to
    // log begun. It still arrives within the same step.
    EXPECT_EQ(log, (Log{"begun", "login r1"}));
}

// As on a phone, whose loop sleeps in the background: a service's events wait for the return.
TEST_F(AppTest, PluginEventsWaitInTheBackgroundForTheReturn) {
    app.plugins().add(engine::TapComplianceBridge::NAME, std::make_unique<FakeCompliance>());
    auto* bridge =
        app.plugins().find<engine::TapComplianceBridge>(engine::TapComplianceBridge::NAME);
    bridge->compliance_event.signal.connect(
        [&](std::string kind, std::string id, int64_t) { log.push_back(kind + " " + id); });
    // The step after this lets the app enter the paused state before the event is posted.
    backend.request_pause();
    app.step(0.0);
    bridge->begin("r1", false);
    // Two steps, to show that the event is held for as long as the app is paused and not just for
    // one frame. It is not lost either: the first step after the resume delivers it.
    app.step(0.0);
    app.step(0.0);
    EXPECT_TRUE(log.empty());
    backend.request_resume();
    app.step(0.0);
    EXPECT_EQ(log, (Log{"login r1"}));
}

TEST_F(AppTest, RunStepsFramesUntilQuit) {
    struct Quitter : Processor {
        int frames = 0;
        double total = 0.0;
        void process(double delta) override {
            total += delta;
            // Quitting from inside the third frame ends the loop after that frame, and run returns
            // the code given here.
            if (++frames == 3) app()->quit(7);
        }
    } q;
    app.add_processor(q);
    EXPECT_EQ(app.run(), 7);
    EXPECT_EQ(q.frames, 3);
    EXPECT_GT(q.total, 0.0);
    // The loop limits each frame's delta to MAX_FRAME_DELTA, so a slow machine cannot push the
    // total over three times that.
    EXPECT_LE(q.total, 3 * engine::MAX_FRAME_DELTA);
}

// Frames as the loop times them on a fake clock: when each began, how long it took up to its
// present, whether the present waited for the display; then the wait the pacer asks for.
TEST(FramePacer, WaitsForTheNextSlotOnAFixedSchedule) {
    struct Frame {
        const char* what;
        double start;
        double took;
        bool vsync;
        double wait;
    };
    const double f = 1.0 / 60.0;
    // Slots end at multiples of f, whatever the sleeps did. The second frame ends at f + 0.003 and
    // waits only until 2f. The slow one, from 2f to 2f + 0.020, has overrun its slot at 3f, so the
    // next waits just until 4f. The stall abandons that schedule, and the new one counts from the
    // stalled frame's end at 1.002.
    const Frame frames[] = {
        {"a quick frame waits out its slot", 0.0, 0.002, false, f - 0.002},
        {"a sleep that ran over is taken from the next wait", f + 0.001, 0.002, false,
         2 * f - (f + 0.003)},
        {"a slow frame does not wait", 2 * f, 0.020, false, 0.0},
        {"the frame after it catches up", 2 * f + 0.020, 0.002, false, 4 * f - (2 * f + 0.022)},
        {"after a stall the schedule starts afresh", 1.0, 0.002, false, 0.0},
        {"and keeps the new slots", 1.002, 0.002, false, 1.002 + f - 1.004},
        {"a present that waited for the display needs no wait", 1.1, f, true, 0.0},
        {"a vsync present that came back at once is paced by the clock", 1.1 + f, 0.001, true,
         f - 0.001},
    };
    // One pacer serves all the rows and carries its schedule from each to the next, so their order
    // matters and a row cannot be moved or removed alone.
    engine::FramePacer pacer;
    EXPECT_DOUBLE_EQ(pacer.interval(), f);
    for (const Frame& fr : frames)
        EXPECT_NEAR(pacer.wait_after(fr.start, fr.start + fr.took, fr.vsync), fr.wait, 1e-9)
            << fr.what;
}

TEST(FramePacer, KeepsToTheDisplaysRate) {
    engine::FramePacer pacer(144.0);
    EXPECT_DOUBLE_EQ(pacer.interval(), 1.0 / 144.0);
    EXPECT_NEAR(pacer.wait_after(0.0, 0.001, false), 1.0 / 144.0 - 0.001, 1e-12);
    // Zero, negative, absurdly high and not-a-number rates all give the default. The first of them
    // replaces the valid 144, so a bad rate does not leave the earlier one in force.
    for (double nonsense : {0.0, -5.0, 1e9, std::nan("")}) {
        pacer.set_rate(nonsense);
        EXPECT_DOUBLE_EQ(pacer.interval(), 1.0 / engine::FRAME_RATE) << nonsense;
    }
}

// The headless clock moves only while the loop sleeps: every frame gets exactly its slot.
TEST_F(AppTest, RunPacesFramesToSixtyASecond) {
    struct Counter : Processor {
        std::vector<double> deltas;
        void process(double delta) override {
            deltas.push_back(delta);
            if (deltas.size() == 30) app()->quit();
        }
    } c;
    app.add_processor(c);
    app.run();
    ASSERT_EQ(c.deltas.size(), 30u);
    // Starts at 1 because the first frame has no earlier one to be measured from.
    for (size_t i = 1; i < c.deltas.size(); ++i) EXPECT_NEAR(c.deltas[i], 1.0 / 60.0, 1e-9) << i;
    EXPECT_NEAR(backend.now(), 29.0 / 60.0, 1e-9);  // no wait after the last frame
}

TEST_F(AppTest, FindsTheGameFontInTheSourceTree) {
    // An empty path from find_resource means that the font is not there.
    HALFWAY_NEEDS_DATA(!app.platform().find_resource("assets/fonts/game-font.ttc").empty(),
                       "the game font (scripts/setup.sh puts it in place)");
    // Loading must both report success and leave the canvas with a font to draw with.
    ASSERT_TRUE(app.load_game_font());
    EXPECT_NE(app.canvas().font(), nullptr);
}

}  // namespace
