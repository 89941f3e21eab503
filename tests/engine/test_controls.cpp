/*
 * Drives a tree of controls with made-up pointer events and checks what fired, what state each
 * control is in and what it draws. An event enters at the root through handle_pointer, whose
 * result says whether a control took it or it may go on to the world behind. Positions are in
 * canvas units, and a press has to be followed by its release, as the tests do through one root.
 * Drawing goes to a recording canvas, whose calls come back in drawing order. Sizes that depend on
 * text are settled by fit_tree, which has to run before they are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"

using namespace engine;

namespace {

// Button 1 is the one that clicks; the table below sends 3 to show that another button does not.
PointerEvent mouse(PointerPhase phase, Vec2 pos, int button = 1) {
    PointerEvent e;
    e.kind = PointerKind::Mouse;
    e.phase = phase;
    e.pos = pos;
    e.button = button;
    return e;
}

// The finger number ties a release to its own press, so tests with two fingers must give them
// different numbers. The button stays 0, and a tap must work all the same.
PointerEvent touch(PointerPhase phase, Vec2 pos, int finger = 0) {
    PointerEvent e;
    e.kind = PointerKind::Touch;
    e.phase = phase;
    e.pos = pos;
    e.finger = finger;
    e.button = 0;
    return e;
}

// Positive steps scroll back towards the top of the content, negative ones further down.
PointerEvent wheel(Vec2 pos, double steps) {
    PointerEvent e = mouse(PointerPhase::Wheel, pos, 0);
    e.wheel = {0, steps};
    return e;
}

constexpr Vec2 IN{150, 120};  // inside the button at (100, 100, 200, 60)
constexpr Vec2 OUT{600, 500};

// The button's handler captures this, so a Screen has to stay where it was built and must not be
// copied or moved. The tree owns the button; the pointer here only looks at it.
struct Screen {
    Control root{Rect(0, 0, 1280, 720)};
    Button* button = nullptr;
    int fired = 0;
    Screen() {
        // Without this the full-size root could take presses on empty space itself, and the tests
        // that expect false there would say nothing about the button.
        root.set_mouse_filter(MouseFilter::Ignore);
        button = root.add<Button>("手机", Rect(100, 100, 200, 60));
        button->pressed.connect([this] { ++fired; });
    }
};

}  // namespace

TEST(Button, FiresOnlyWhenAPressInsideIsReleasedInside) {
    using P = PointerPhase;
    struct Case {
        const char* name;
        std::vector<PointerEvent> events;
        bool disabled;
        int fired;
    };
    // What counts is where the pointer went down and where it came up, not the path between:
    // leaving and coming back still fires. In the two-finger case the second finger's release must
    // not end the first finger's press, and the first then lifts outside, so nothing fires.
    const Case cases[] = {
        {"click", {mouse(P::Down, IN), mouse(P::Up, IN)}, false, 1},
        {"tap", {touch(P::Down, IN), touch(P::Up, IN)}, false, 1},
        {"dragged off", {mouse(P::Down, IN), mouse(P::Move, OUT), mouse(P::Up, OUT)}, false, 0},
        {"off and back",
         {mouse(P::Down, IN), mouse(P::Move, OUT), mouse(P::Move, IN), mouse(P::Up, IN)},
         false,
         1},
        {"pressed elsewhere",
         {mouse(P::Down, OUT), mouse(P::Move, IN), mouse(P::Up, IN)},
         false,
         0},
        {"right button", {mouse(P::Down, IN, 3), mouse(P::Up, IN, 3)}, false, 0},
        {"other finger lifts",
         {touch(P::Down, IN, 0), touch(P::Down, OUT, 1), touch(P::Up, OUT, 1),
          touch(P::Up, OUT, 0)},
         false,
         0},
        {"disabled", {mouse(P::Down, IN), mouse(P::Up, IN)}, true, 0},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that a press left over from one cannot leak into the next.
        Screen s;
        s.button->set_disabled(c.disabled);
        for (const PointerEvent& e : c.events) s.root.handle_pointer(e);
        EXPECT_EQ(s.fired, c.fired) << c.name;
        // However the sequence ended, a button must not stay stuck in its pressed look.
        EXPECT_NE(s.button->state(), Button::State::Pressed) << c.name;
    }
}

// The result of handle_pointer is checked apart from firing: a disabled button still takes the
// press, so that it does not reach the world behind, but the count stays at 1.
TEST(Button, TakesPressesOverItEvenDisabledButNothingElse) {
    Screen s;
    EXPECT_TRUE(s.root.handle_pointer(mouse(PointerPhase::Down, IN)));
    EXPECT_TRUE(s.root.handle_pointer(mouse(PointerPhase::Up, IN)));
    EXPECT_FALSE(s.root.handle_pointer(mouse(PointerPhase::Down, OUT)));
    s.button->set_disabled(true);
    EXPECT_TRUE(s.root.handle_pointer(mouse(PointerPhase::Down, IN)));  // not pressed through
    EXPECT_EQ(s.fired, 1);
}

TEST(Button, LooksFollowHoverPressAndDisabled) {
    Screen s;
    Button* other = s.root.add<Button>("目标", Rect(300, 100, 200, 60));  // touching the first
    RecordingCanvas k;
    // Begins a new frame each time, so that call 0 is the button's own background and not one from
    // an earlier drawing.
    auto fill_drawn = [&] {
        k.begin_frame();
        s.button->draw_tree(k);
        return k.calls().at(0).color;
    };
    EXPECT_TRUE(same_color(fill_drawn(), s.button->looks.normal.fill));

    s.root.handle_pointer(mouse(PointerPhase::Move, IN));
    EXPECT_EQ(s.button->state(), Button::State::Hover);
    EXPECT_TRUE(same_color(fill_drawn(), s.button->looks.hover.fill));

    s.root.handle_pointer(mouse(PointerPhase::Down, IN));
    EXPECT_EQ(s.button->state(), Button::State::Pressed);
    EXPECT_TRUE(same_color(fill_drawn(), s.button->looks.pressed.fill));
    s.root.handle_pointer(mouse(PointerPhase::Up, IN));

    // Straight onto the neighbour: only one button is hovered.
    s.root.handle_pointer(mouse(PointerPhase::Move, {310, 120}));
    EXPECT_EQ(s.button->state(), Button::State::Normal);
    EXPECT_EQ(other->state(), Button::State::Hover);

    s.button->set_disabled(true);
    k.begin_frame();
    s.button->draw_tree(k);
    EXPECT_TRUE(same_color(k.calls().at(0).color, s.button->looks.disabled.fill));
    EXPECT_TRUE(same_color(k.find_text("手机")->color, s.button->looks.disabled.text));
}

TEST(Button, MayCloseThePanelItIsOn) {
    Control root(Rect(0, 0, 1280, 720));
    auto* panel = root.add<Panel>(Rect(0, 0, 600, 400), BoxStyle{});
    auto* close = panel->add<Button>("关闭", Rect(500, 10, 90, 50));
    int closed = 0;
    // The handler runs while the release is still being handled, and takes out the panel that
    // holds the very button being released. Event handling must therefore survive its target
    // leaving the tree. The test does not use either pointer afterwards.
    close->pressed.connect([&] {
        ++closed;
        panel->remove_from_parent();
    });
    root.handle_pointer(mouse(PointerPhase::Down, {520, 30}));
    root.handle_pointer(mouse(PointerPhase::Up, {520, 30}));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(root.children().empty());
    EXPECT_FALSE(root.handle_pointer(mouse(PointerPhase::Down, {520, 30})));
}

TEST(MouseFilter, VeilStopsWhatLabelsAndPassContainersLetThrough) {
    Screen s;
    // A caption over the button and a full-screen pass-through layer do not block it.
    s.root.add<Label>("提示", Rect(100, 100, 200, 60));
    auto* layer = s.root.add<Control>(Rect(0, 0, 1280, 720));
    layer->set_mouse_filter(MouseFilter::Pass);
    s.root.handle_pointer(touch(PointerPhase::Down, IN));
    s.root.handle_pointer(touch(PointerPhase::Up, IN));
    EXPECT_EQ(s.fired, 1);
    EXPECT_FALSE(s.root.handle_pointer(touch(PointerPhase::Down, OUT)));  // on to the world

    // Being the last child, the veil is in front of everything. It takes presses and the wheel
    // even on empty space, where the touch just above was let through.
    auto* veil = s.root.add<Veil>(Color(0, 0, 0, 0.72f));
    EXPECT_TRUE(s.root.handle_pointer(touch(PointerPhase::Down, IN)));
    EXPECT_TRUE(s.root.handle_pointer(touch(PointerPhase::Up, IN)));
    EXPECT_TRUE(s.root.handle_pointer(wheel(OUT, 1)));
    EXPECT_EQ(s.fired, 1);

    // A hidden veil must stop blocking as well as drawing, so the count goes from 1 to 2.
    veil->set_visible(false);
    s.root.handle_pointer(touch(PointerPhase::Down, IN));
    s.root.handle_pointer(touch(PointerPhase::Up, IN));
    EXPECT_EQ(s.fired, 2);
}

// The root is 1280 wide, yet a child at x = 1300 must still be hit: the root's rect does not limit
// where its children can be reached. The veil has to cover that strip too, on the left as well as
// the right.
TEST(MouseFilter, OnAWideScreenTheVeilCoversTheSidesBeyondTheCanvasAndDrawsOverThem) {
    Screen s;
    // A button on the right-hand side a 20:9 screen shows beyond the canvas.
    auto* side = s.root.add<Button>("帮助", Rect(1300, 20, 104, 56));
    int side_fired = 0;
    side->pressed.connect([&] { ++side_fired; });
    const Vec2 on_side{1350, 40};
    s.root.handle_pointer(touch(PointerPhase::Down, on_side));
    s.root.handle_pointer(touch(PointerPhase::Up, on_side));
    EXPECT_EQ(side_fired, 1);

    auto* veil = s.root.add<Veil>(Color(0, 0, 0, 0.72f));
    for (Vec2 at : {on_side, Vec2{-150, 700}}) {
        EXPECT_TRUE(s.root.handle_pointer(touch(PointerPhase::Down, at)));
        EXPECT_TRUE(s.root.handle_pointer(touch(PointerPhase::Up, at)));
    }
    EXPECT_EQ(side_fired, 1);

    RecordingCanvas k;
    // Here the scale is 1.5, so 2400 pixels show 1600 units, 160 of them beyond each side of the
    // canvas.
    k.begin_frame(2400, 1080);
    veil->draw_tree(k);
    ASSERT_FALSE(k.calls().empty());
    EXPECT_EQ(k.calls().front().bounds, Rect(-160, 0, 1600, 720));
}

TEST(Control, ChildRectsAreInParentCoordinates) {
    Control root(Rect(0, 0, 1280, 720));
    auto* panel = root.add<Panel>(Rect(200, 100, 400, 300), BoxStyle{});
    auto* b = panel->add<Button>("确认", Rect(20, 30, 100, 40));
    int n = 0;
    b->pressed.connect([&] { ++n; });
    EXPECT_EQ(b->global_rect(), Rect(220, 130, 100, 40));
    // Just inside the corner at (220, 130). Counting the panel's offset twice, or not at all,
    // would miss the button.
    root.handle_pointer(mouse(PointerPhase::Down, {225, 135}));
    root.handle_pointer(mouse(PointerPhase::Up, {225, 135}));
    EXPECT_EQ(n, 1);
    // Drawn where it is hit.
    RecordingCanvas k;
    root.draw_tree(k);
    // Parents draw before their children, so call 0 is the panel and call 1 the button.
    EXPECT_EQ(k.calls().at(1).bounds, Rect(220, 130, 100, 40));
    EXPECT_EQ(find_button(root, "确认"), b);
    // Hiding the parent is enough: the search does not go into hidden branches.
    panel->set_visible(false);
    EXPECT_EQ(find_button(root, "确认"), nullptr);
}

namespace {

// Rows are 90 high but 100 apart, so 10 units between them belong to no button. The handlers
// capture this, so a List must not be moved or copied.
struct List {
    Control root{Rect(0, 0, 1280, 720)};
    ScrollBox* box = nullptr;
    // Written with round brackets, since braces around 10 and 0 would make a vector of two numbers
    // instead of ten zeros.
    std::vector<int> fired = std::vector<int>(10, 0);
    // Ten rows of 100 in a box 300 high at (100, 100).
    List() {
        box = root.add<ScrollBox>(Rect(100, 100, 400, 300));
        for (int i = 0; i < 10; ++i) {
            auto* b = box->add<Button>("行", Rect(0, i * 100.0, 400, 90));
            b->pressed.connect([this, i] { ++fired[size_t(i)]; });
        }
    }
    void tap(Vec2 p) {
        root.handle_pointer(touch(PointerPhase::Down, p));
        root.handle_pointer(touch(PointerPhase::Up, p));
    }
};

}  // namespace

TEST(ScrollBox, ScrollStaysWithinTheContent) {
    List l;
    EXPECT_DOUBLE_EQ(l.box->max_scroll(), 690.0);  // the last row ends at 990
    struct Case {
        double steps;  // wheel; positive is away from the user, towards the top
        double expect;
    };
    // The cases build on one another, so their order matters. One step is 48: down one gives 48, a
    // hundred more stop at 690, two back give 690 - 96 = 594, and a hundred back stop at 0.
    const Case cases[] = {{-1, 48}, {-100, 690}, {2, 594}, {100, 0}};
    for (const Case& c : cases) {
        l.root.handle_pointer(wheel({200, 200}, c.steps));
        EXPECT_DOUBLE_EQ(l.box->scroll(), c.expect) << c.steps;
    }
    l.box->set_scroll(-5);
    EXPECT_DOUBLE_EQ(l.box->scroll(), 0.0);
    l.box->set_content_height(250);  // shorter than the box: nothing to scroll
    l.box->set_scroll(100);
    EXPECT_DOUBLE_EQ(l.box->scroll(), 0.0);
    l.root.handle_pointer(wheel({200, 200}, -1));
    EXPECT_DOUBLE_EQ(l.box->scroll(), 0.0);
}

TEST(ScrollBox, HitsFollowTheScrollAndStopAtTheClip) {
    List l;
    // The tap at y = 120 is 20 below the top of the box, and 20 + 250 = 270 falls in row 2, which
    // runs from 200 to 290. The box ends at y = 400, so the second tap must find nothing.
    l.box->set_scroll(250);
    l.tap({150, 120});  // content y 270: row 2
    l.tap({150, 450});  // below the box: row 5 is there in content, but clipped away
    EXPECT_EQ(l.fired, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ScrollBox, DraggingScrollsAndCancelsThePressUnderTheFinger) {
    List l;
    // The finger lands on row 2, at content y 250, so there is a real press to cancel. The scroll
    // is counted from the first touch, 350 - 150 = 200, including the few units that did not yet
    // count as a drag.
    l.root.handle_pointer(touch(PointerPhase::Down, {150, 350}));
    l.root.handle_pointer(touch(PointerPhase::Move, {150, 345}));  // a tremble is still a tap
    l.root.handle_pointer(touch(PointerPhase::Move, {150, 200}));
    l.root.handle_pointer(touch(PointerPhase::Move, {150, 150}));
    l.root.handle_pointer(touch(PointerPhase::Up, {150, 150}));
    EXPECT_DOUBLE_EQ(l.box->scroll(), 200.0);
    EXPECT_EQ(l.fired, std::vector<int>(10, 0));
    // Dragging far past the end stops at the end.
    l.root.handle_pointer(touch(PointerPhase::Down, {150, 390}));
    l.root.handle_pointer(touch(PointerPhase::Move, {150, -2000}));
    l.root.handle_pointer(touch(PointerPhase::Up, {150, -2000}));
    EXPECT_DOUBLE_EQ(l.box->scroll(), 690.0);
}

// The label takes its width and height from its text, while the paragraph keeps its width of 55
// and only grows in height. The list then stacks the visible children with gaps of 5, and the
// scroll box takes its content height from the list.
TEST(Fitting, SelfSizingTextAndListsGiveTheirScrollBoxItsContent) {
    RecordingCanvas k;  // the fixed advance: 10 per character at size 10, lines of 15
    Control root(Rect(0, 0, 1280, 720));
    auto* box = root.add<ScrollBox>(Rect(0, 0, 200, 100));
    auto* list = box->add<VList>(Rect(0, 0, 200, 0), 5.0);
    auto* title = list->add<Label>("第一行\n第二行", Rect(0, 0, 0, 0), 10.0);
    title->auto_size = true;
    auto* body = list->add<Paragraph>(std::string(60, 'x'), Rect(0, 0, 55, 0), 10.0);
    body->auto_size = true;  // 60 narrow characters, ten to a line of 55
    auto* gone = list->add<Label>("隐藏", Rect(0, 0, 100, 400), 10.0);
    gone->set_visible(false);
    auto* last = list->add<Label>("末行", Rect(0, 0, 100, 15), 10.0);
    EXPECT_DOUBLE_EQ(box->max_scroll(), 0.0);  // nothing measured yet

    root.fit_tree(k);
    // Three characters of 10 across and two lines of 15 down. The paragraph has 60 characters of
    // 5.5, ten to a line, so six lines make 90.
    EXPECT_EQ(title->rect().size(), (Vec2{30, 30}));
    EXPECT_EQ(body->rect().size(), (Vec2{55, 90}));
    // The steps are 30 + 5 = 35, then 35 + 90 + 5 = 130, and the last row of 15 ends at 145, which
    // is 45 more than the box shows.
    EXPECT_DOUBLE_EQ(body->rect().y, 35.0);
    EXPECT_DOUBLE_EQ(last->rect().y, 130.0);  // the hidden one takes no room
    EXPECT_DOUBLE_EQ(list->rect().h, 145.0);
    EXPECT_DOUBLE_EQ(box->max_scroll(), 45.0);

    box->set_scroll(45);
    // With one line of 15 the list is only 70 high, less than the box, so the old scroll of 45 no
    // longer fits and must drop to 0.
    body->text = "短";  // the content shrinks: the scroll comes back within it
    root.fit_tree(k);
    EXPECT_DOUBLE_EQ(box->scroll(), 0.0);
}

TEST(ProgressBar, FillFollowsTheClampedValue) {
    ProgressBar bar(Rect(0, 0, 200, 10));
    RecordingCanvas k;
    for (double v : {-1.0, 0.25, 3.0}) {
        bar.set_value(v);
        k.begin_frame();
        bar.draw_tree(k);
        const double want = std::clamp(v, 0.0, 1.0) * 200;
        // Call 0 is the track and call 1 the fill. An empty bar may leave the fill out altogether,
        // which is read here as a width of 0.
        const double drawn = k.calls().size() > 1 ? k.calls()[1].bounds.w : 0.0;
        EXPECT_NEAR(drawn, want, 1e-9) << v;
    }
}
