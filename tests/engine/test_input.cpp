/*
 * Feeds hand-made key, pointer and pad events to Input and checks what the named actions answer,
 * then checks how Letterbox maps window pixels to the canvas and how FingerSlots numbers fingers.
 * No window or device takes part: events go in through feed and feed_pad, and the state is read
 * straight afterwards. begin_frame marks the edge between frames, so it decides how long pressed
 * and released stay true, while held lasts until the key goes up. The frame table and the trigger
 * table each run on one Input, so the order of their rows matters.
 */
#include <gtest/gtest.h>

#include "engine/input.h"

using engine::FingerSlots;
using engine::Input;
using engine::KeyEvent;
using engine::Letterbox;

namespace {

KeyEvent down(SDL_Scancode k, bool repeat = false) {
    return {k, true, repeat};
}
KeyEvent up(SDL_Scancode k) {
    return {k, false, false};
}

TEST(InputTest, PressedOnlyInTheFrameTheKeyWentDownHeldUntilReleased) {
    Input in;
    in.bind("interact", SDL_SCANCODE_E);
    struct Frame {
        std::vector<KeyEvent> events;
        bool pressed, held, released;
    };
    // Each row builds on the one before: the empty third row is still held because of the press in
    // the first. In the quick tap both edges fall within one frame, so pressed and released are
    // true while held is already false, and code that asks once a frame still notices the tap.
    const Frame frames[] = {
        {{down(SDL_SCANCODE_E)}, true, true, false},
        {{down(SDL_SCANCODE_E, true)}, false, true, false},  // auto-repeat is no new press
        {{}, false, true, false},
        {{up(SDL_SCANCODE_E)}, false, false, true},
        {{}, false, false, false},
        {{down(SDL_SCANCODE_E), up(SDL_SCANCODE_E)}, true, false, true},  // quick tap
        {{down(SDL_SCANCODE_Q)}, false, false, false},                    // unbound key
    };
    int n = 0;
    for (const Frame& f : frames) {
        // Must come before the frame's events, since it ends the edges of the previous frame.
        // Without it the press from the first row would still count in the second.
        in.begin_frame();
        for (const KeyEvent& e : f.events) in.feed(e);
        EXPECT_EQ(in.pressed("interact"), f.pressed) << "frame " << n;
        EXPECT_EQ(in.held("interact"), f.held) << "frame " << n;
        EXPECT_EQ(in.released("interact"), f.released) << "frame " << n;
        ++n;
    }
}

TEST(InputTest, BindAddsKeysToExistingActionsAndAddActionKeepsThem) {
    Input in;
    in.bind("move_left", SDL_SCANCODE_A);
    in.add_action("move_left");  // already there: keeps its key
    in.bind("move_left", SDL_SCANCODE_LEFT);
    in.bind("move_left", SDL_SCANCODE_LEFT);  // no duplicate
    in.add_action("brake");
    // Comparing whole vectors also fixes the order: keys are listed in the order they were bound.
    EXPECT_EQ(in.keys("move_left"), (std::vector<SDL_Scancode>{SDL_SCANCODE_A, SDL_SCANCODE_LEFT}));
    EXPECT_TRUE(in.has_action("brake"));
    EXPECT_TRUE(in.keys("brake").empty());
    // An action that was never added is not an error to ask about; it simply is not held.
    EXPECT_FALSE(in.has_action("jump"));
    EXPECT_FALSE(in.held("jump"));

    in.begin_frame();
    in.feed(down(SDL_SCANCODE_LEFT));
    EXPECT_TRUE(in.held("move_left"));
    in.feed(down(SDL_SCANCODE_A));
    // An action stays held while at least one of its keys is down, so lifting LEFT leaves A to
    // carry it.
    in.feed(up(SDL_SCANCODE_LEFT));
    EXPECT_TRUE(in.held("move_left"));  // the other key still holds it
}

TEST(InputTest, DirectionIsScaledDownToLengthOne) {
    Input in;
    in.bind("l", SDL_SCANCODE_A);
    in.bind("r", SDL_SCANCODE_D);
    in.bind("u", SDL_SCANCODE_W);
    in.bind("d", SDL_SCANCODE_S);
    // Left and down together give (-1, 1), whose length is the square root of 2; scaled to length
    // one, each part has size 0.7071.
    const double h = std::sqrt(0.5);
    struct Case {
        std::vector<SDL_Scancode> keys;
        Vec2 want;
    };
    // Opposite keys cancel before the scaling, so A, D and W together give a full (0, -1) and not
    // a shortened diagonal.
    const Case cases[] = {
        {{}, {0, 0}},
        {{SDL_SCANCODE_D}, {1, 0}},
        {{SDL_SCANCODE_W}, {0, -1}},  // up is negative y
        {{SDL_SCANCODE_A, SDL_SCANCODE_S}, {-h, h}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_W}, {0, -1}},
    };
    for (const Case& c : cases) {
        // One Input serves the whole table, so the keys of the previous case have to go first; a D
        // left down would turn the W case into a diagonal.
        in.release_all();
        for (auto k : c.keys) in.feed(down(k));
        Vec2 v = in.direction("l", "r", "u", "d");
        EXPECT_NEAR(v.x, c.want.x, 1e-12);
        EXPECT_NEAR(v.y, c.want.y, 1e-12);
    }
}

// The events are never fed to Input here: is_action_pressed judges the event it is given against
// the bindings, not against the keys currently down.
TEST(InputTest, EventMatchesAnActionOnlyOnAFreshPressOfItsKey) {
    Input in;
    in.bind("back", SDL_SCANCODE_ESCAPE);
    using engine::InputEvent;
    EXPECT_TRUE(in.is_action_pressed(InputEvent::of(down(SDL_SCANCODE_ESCAPE)), "back"));
    EXPECT_FALSE(in.is_action_pressed(InputEvent::of(down(SDL_SCANCODE_ESCAPE, true)), "back"));
    EXPECT_FALSE(in.is_action_pressed(InputEvent::of(up(SDL_SCANCODE_ESCAPE)), "back"));
    EXPECT_FALSE(in.is_action_pressed(InputEvent::of(down(SDL_SCANCODE_TAB)), "back"));
    EXPECT_FALSE(in.is_action_pressed(InputEvent::of(engine::PointerEvent{}), "back"));
}

TEST(InputTest, ReleaseAllLeavesNoKeyStuck) {
    Input in;
    in.bind("brake", SDL_SCANCODE_SPACE);
    in.feed(down(SDL_SCANCODE_SPACE));
    // No key-up is fed, as when the window loses focus while the key is down, so release_all is
    // what ends the hold.
    in.release_all();
    EXPECT_FALSE(in.held("brake"));
    in.begin_frame();
    in.feed(down(SDL_SCANCODE_SPACE));  // pressed again after coming back
    EXPECT_TRUE(in.pressed("brake"));
}

TEST(LetterboxTest, MapsWindowPixelsOntoTheCanvas) {
    struct Case {
        int w, h;
        Vec2 pixel, canvas;
    };
    // The scale is the smaller of w/1280 and h/720, and the canvas is centred. For 1280x1024 it is
    // 1, leaving (1024 - 720) / 2 = 152 pixels above and below. For 2400x1080 it is 1.5, the
    // canvas takes 1920 pixels, and the 240 left of it map to -240 / 1.5 = -160.
    const Case cases[] = {
        {1280, 720, {100, 200}, {100, 200}},
        {1920, 1080, {960, 540}, {640, 360}},
        {1920, 1080, {0, 0}, {0, 0}},
        {1280, 1024, {0, 152}, {0, 0}},  // bars above and below
        {1280, 1024, {1280, 872}, {1280, 720}},
        {2000, 720, {360, 0}, {0, 0}},  // wide: the canvas's corner, with the plane beyond it
        {2400, 1080, {0, 1080}, {-160, 720}},
        {640, 480, {320, 240}, {640, 360}},
    };
    for (const Case& c : cases) {
        Letterbox lb = Letterbox::fit(c.w, c.h);
        Vec2 got = lb.to_canvas(c.pixel);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.canvas.y, 1e-9) << c.w << "x" << c.h;
        // Mapping back has to return the same pixel, also for points outside the canvas such as
        // (-160, 720).
        Vec2 back = lb.to_pixels(got);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-9);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-9);
    }
}

TEST(LetterboxTest, AScreenWiderThanTheCanvasShowsThePlaneOnBothSidesOthersShowTheCanvas) {
    struct Case {
        int w, h;
        Rect screen;
    };
    // At 2340x1080 the scale is 1.5, so the window shows 2340 / 1.5 = 1560 units, 280 more than
    // the canvas, with 140 on each side. A single extra pixel, 1281, is split into halves too.
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}},     {1920, 1080, {0, 0, 1280, 720}},
        {960, 540, {0, 0, 1280, 720}},      {1280, 1024, {0, 0, 1280, 720}},  // bars above, below
        {2400, 1080, {-160, 0, 1600, 720}},                                   // 20:9
        {2340, 1080, {-140, 0, 1560, 720}},                                   // 19.5:9
        {1281, 720, {-0.5, 0, 1281, 720}},
    };
    for (const Case& c : cases) {
        const Letterbox lb = Letterbox::fit(c.w, c.h);
        EXPECT_EQ(lb.screen, c.screen) << c.w << "x" << c.h;
        // The screen's corners are the window's.
        const Vec2 a = lb.to_pixels(lb.screen.position());
        const Vec2 b = lb.to_pixels({lb.screen.right(), lb.screen.bottom()});
        // Asks whether the window is at least as wide as 16:9, multiplied out so that no division
        // rounds: 960x540 gives 691200 on both sides. Taller windows such as 1280x1024 have bars,
        // so their top and bottom only need to lie within the window.
        if (c.w * 720 >= c.h * 1280) {
            EXPECT_NEAR(a.x, 0, 1e-9) << c.w << "x" << c.h;
            EXPECT_NEAR(b.x, c.w, 1e-9) << c.w << "x" << c.h;
        }
        EXPECT_GE(a.y, -1e-9);
        EXPECT_LE(b.y, c.h + 1e-9);
    }
}

TEST(FingerSlotsTest, NewFingersTakeTheLowestFreeIndex) {
    FingerSlots s;
    EXPECT_EQ(s.down(9001), 0);
    EXPECT_EQ(s.down(42), 1);
    EXPECT_EQ(s.down(9001), 0);  // already down
    // up returns the index it has just freed, so the caller can still tell which finger the event
    // belonged to.
    EXPECT_EQ(s.up(9001), 0);
    EXPECT_EQ(s.find(9001), -1);
    EXPECT_EQ(s.down(7), 0);  // reuses the freed index
    // Index 1 still belongs to finger 42 and 0 was just taken by 7, so 8 gets 2. Fingers that stay
    // down are never renumbered.
    EXPECT_EQ(s.down(8), 2);
    EXPECT_EQ(s.find(42), 1);
    EXPECT_EQ(s.up(12345), -1);
}

}  // namespace

namespace {

engine::PadEvent pad_button(int button, bool down) {
    engine::PadEvent e;
    e.kind = engine::PadEvent::Kind::Button;
    e.button = button;
    e.down = down;
    return e;
}

engine::PadEvent pad_axis(int axis, double value) {
    engine::PadEvent e;
    e.kind = engine::PadEvent::Kind::Axis;
    e.axis = axis;
    e.value = value;
    return e;
}

TEST(PadInputTest, ButtonsAnswerTheirActionsAndComeBackAsKeyEventsOfTheirOwn) {
    Input in;
    in.bind("interact", SDL_SCANCODE_E);
    in.bind_pad("interact", SDL_CONTROLLER_BUTTON_A);
    in.begin_frame();
    // A button that changes state comes back as a KeyEvent, which code handling key events can
    // match against actions; a second down for a button already down gives nothing.
    auto k = in.feed_pad(pad_button(SDL_CONTROLLER_BUTTON_A, true));
    ASSERT_TRUE(k.has_value());
    EXPECT_TRUE(in.pressed("interact"));
    EXPECT_TRUE(in.is_action_pressed(engine::InputEvent::of(*k), "interact"));
    // A key event with the button's number is not the button: the scancode is unknown.
    EXPECT_FALSE(in.is_action_pressed(engine::InputEvent::of(*k), "phone"));
    EXPECT_FALSE(in.feed_pad(pad_button(SDL_CONTROLLER_BUTTON_A, true)).has_value());  // no news
    in.begin_frame();
    EXPECT_TRUE(in.held("interact"));
    EXPECT_FALSE(in.pressed("interact"));
}

TEST(PadInputTest, TheTriggerPressesPastHalfAndLetsGoOnlyBelowItsRest) {
    Input in;
    in.bind_pad("brake", Input::PAD_RIGHT_TRIGGER);
    // The answer depends on the pulls before: 0.45 on the way up is not held, yet 0.4 and 0.31
    // after the press at 0.6 still are. The gap between the two limits keeps a finger resting near
    // half from flickering the action.
    const std::pair<double, bool> pulls[] = {{0.2, false}, {0.45, false}, {0.6, true},
                                             {0.4, true},  {0.31, true},  {0.1, false}};
    for (auto [value, held] : pulls) {
        in.feed_pad(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, value));
        EXPECT_EQ(in.held("brake"), held) << value;
    }
}

TEST(PadInputTest, TheStickSteersWhenNoKeyIsHeldAndUnpluggingLetsEverythingGo) {
    Input in;
    in.bind("move_right", SDL_SCANCODE_D);
    in.bind_pad("move_up", SDL_CONTROLLER_BUTTON_DPAD_UP);
    auto dir = [&] { return in.direction("move_left", "move_right", "move_up", "move_down"); };
    in.feed_pad({engine::PadEvent::Kind::Added});
    in.feed_pad(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.2));  // inside the dead zone
    EXPECT_EQ(dir().length(), 0.0);
    // Nothing is bound to move_left, so this leftward direction comes from the stick alone.
    in.feed_pad(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0));
    EXPECT_NEAR(dir().x, -1.0, 1e-9);
    in.feed(down(SDL_SCANCODE_D));  // a key wins over the stick
    EXPECT_NEAR(dir().x, 1.0, 1e-9);
    in.feed(up(SDL_SCANCODE_D));
    // The stick is still fully left. A full -1 in y shows that a pad button also wins over it;
    // added together, the two would be scaled to about -0.707.
    in.feed_pad(pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true));
    EXPECT_NEAR(dir().y, -1.0, 1e-9);
    // No button-up and no centred axis value is sent on removal, so both the held button and the
    // last stick position have to be dropped here.
    in.feed_pad({engine::PadEvent::Kind::Removed});
    EXPECT_EQ(in.pads(), 0);
    EXPECT_FALSE(in.held("move_up"));
    EXPECT_EQ(dir().length(), 0.0);
}

TEST(InputTest, SetKeysReplacesAnActionsKeysAndAKeyHeldThroughTheChangeMustBePressedAgain) {
    Input in;
    in.bind("interact", SDL_SCANCODE_E);
    in.bind("brake", SDL_SCANCODE_SPACE);
    // F goes down before it belongs to any action, and no key-up follows in this test.
    in.feed(down(SDL_SCANCODE_F));
    // SDL_SCANCODE_UNKNOWN is left out of the new list, and E loses its action because the list
    // replaces the old one.
    in.set_keys("interact", {SDL_SCANCODE_F, SDL_SCANCODE_UNKNOWN});
    EXPECT_EQ(in.keys("interact"), std::vector<SDL_Scancode>{SDL_SCANCODE_F});
    EXPECT_FALSE(in.held("interact"));
    EXPECT_EQ(in.action_of(SDL_SCANCODE_F), "interact");
    EXPECT_EQ(in.action_of(SDL_SCANCODE_E), "");
    in.begin_frame();
    // This counts as a new press only because set_keys forgot that F was down.
    in.feed(down(SDL_SCANCODE_F));
    EXPECT_TRUE(in.pressed("interact"));
}

}  // namespace
