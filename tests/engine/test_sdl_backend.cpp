/*
 * Runs the SDL backend and the App loop on SDL's dummy video driver, so no display is needed. Two
 * tests cover a failed start and the pixels of a drawn frame. The others push raw SDL events into
 * SDL's queue, call step, which takes them out and translates them, and then compare the text log
 * of a raw listener and the counts of the close, back, pause and resume signals. The window is
 * 1280x1024, so the canvas is drawn at scale one with 152 pixels above it: a canvas y is the
 * window y less 152.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/files.h"
#include "engine/sdl/sdl_backend.h"

namespace {

TEST(SdlBackendTest, WithoutADisplayTheCallerGetsAOneLineReason) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string error;
    // SDL reads the driver name when its video part starts, so the variable has to be set before
    // this call.
    auto backend = engine::SdlBackend::create(error);
    EXPECT_EQ(backend, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Reads one pixel of a PNG as 0xRRGGBB.
uint32_t pixel_at(const std::string& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    // No real pixel can equal this value, because the result below is masked to 24 bits; a failed
    // load therefore never matches an expected colour.
    if (!loaded) return 0xdeadbeef;
    // One known 32-bit layout, whatever format the PNG was loaded in, so that the low 24 bits are
    // always red, green and blue.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return 0xdeadbeef;
    // pitch is the length of a row in bytes and may include padding, so a quarter of it, not the
    // width, is the step from one row to the next.
    uint32_t v = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xffffff;
    SDL_FreeSurface(s);
    return v;
}

TEST(SdlBackendTest, DrawsTheLetterboxedCanvasAndWritesAScreenshot) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto backend = engine::SdlBackend::create(error, 1280, 1024);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->pixel_size().w, 1280);
    EXPECT_EQ(backend->pixel_size().h, 1024);
    EXPECT_STREQ(SDL_GetWindowTitle(backend->window()), "半程重来");

    engine::App app(*backend);
    // Drawn in canvas units: a background over the whole canvas and an 80 unit square around its
    // centre.
    app.interface_layer().add_draw([](engine::Canvas& c) {
        c.rect({0, 0, engine::CANVAS_WIDTH, engine::CANVAS_HEIGHT}, Color::hex("0e231e"));
        c.rect({600, 320, 80, 80}, Color::hex("f5e4bd"));
    });
    // Draws the frame that the screenshot below is read from, so it has to come first.
    app.step(0.0);

    char tmpl[] = "/tmp/halfway-shot-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string png = std::string(tmpl) + "/frame.png";
    ASSERT_TRUE(app.screenshot(png));
    // The 16:9 canvas sits between bars 152 pixels high.
    EXPECT_EQ(pixel_at(png, 640, 10), 0x000000u);
    // Window row 200 is canvas row 48, on the background. The centre pixel (640, 512) checked next
    // is canvas (640, 360), inside the square that spans 600 to 680 and 320 to 400.
    EXPECT_EQ(pixel_at(png, 10, 200), 0x0e231eu);
    EXPECT_EQ(pixel_at(png, 640, 512), 0xf5e4bdu);
    // The file goes first, because rmdir removes only an empty folder.
    engine::files::remove(png);
    ::rmdir(tmpl);
}

// A window on the dummy driver whose loop writes down every event it passes on, as text.
class SdlEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        backend = engine::SdlBackend::create(error, 1280, 1024);
        ASSERT_NE(backend, nullptr) << error;
        app = std::make_unique<engine::App>(*backend);
        app->set_auto_quit(false);
        app->add_raw_listener([this](const engine::InputEvent& e) {
            char buf[96];
            if (e.is_key()) {
                std::snprintf(buf, sizeof buf, "key %s %s", SDL_GetScancodeName(e.key.scancode),
                              e.key.down ? "down" : "up");
            } else {
                // Indexed by the value of the phase, so the order here must match the order of the
                // enum.
                static const char* const PHASES[] = {"down", "move", "up", "wheel"};
                const auto& p = e.pointer;
                // Positions are rounded to whole units, which hides the small errors of float
                // finger coordinates: 667.2 is written as 667.
                std::snprintf(buf, sizeof buf, "%s %s finger %d button %d at %.0f,%.0f",
                              p.kind == engine::PointerKind::Touch ? "touch" : "mouse",
                              PHASES[static_cast<int>(p.phase)], p.finger, p.button, p.pos.x,
                              p.pos.y);
            }
            seen.push_back(buf);
            return false;
        });
        app->close_requested.connect([this] { ++closes; });
        app->back_requested.connect([this] { ++backs; });
        app->paused.connect([this] { ++pauses; });
        app->resumed.connect([this] { ++resumes; });
        // Opening the window can leave events of its own in the queue. They are collected and
        // thrown away, so the log and the counts start with what the test pushes.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The app was built on a reference to the backend, so it has to go first.
        app.reset();
        backend.reset();
    }

    // SDL_PushEvent copies the event into the queue, so the address of a parameter is enough. It
    // returns 1 when the event was queued and 0 when a filter dropped it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static SDL_Event of_type(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, unlike the pixels of
    // mouse events.
    static SDL_Event finger(Uint32 type, SDL_TouchID device, SDL_FingerID id, float x, float y) {
        SDL_Event e = of_type(type);
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // `which` names the mouse: SDL_TOUCH_MOUSEID marks the copies SDL makes of touches, and the
    // tests use 0 for a real mouse.
    static SDL_Event mouse_button(Uint32 type, Uint32 which, int x, int y, Uint8 button) {
        SDL_Event e = of_type(type);
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e = of_type(type);
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event window(Uint8 what) {
        SDL_Event e = of_type(SDL_WINDOWEVENT);
        e.window.event = what;
        return e;
    }

    std::unique_ptr<engine::SdlBackend> backend;
    std::unique_ptr<engine::App> app;
    std::vector<std::string> seen;
    // Running totals over a whole test; they start at zero again because each test gets a fixture
    // of its own.
    int closes = 0, backs = 0, pauses = 0, resumes = 0;
};

TEST_F(SdlEventsTest, TranslatesWindowEventsIntoTheLoopsOwn) {
    // A touch and the mouse copy SDL makes of it: the copy is dropped.
    push(finger(SDL_FINGERDOWN, 1, 777, 0.5f, 0.5f));
    push(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 640, 512, SDL_BUTTON_LEFT));
    // A real mouse in the bar above the canvas.
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 0, 100, 100, SDL_BUTTON_RIGHT));
    // No key-up follows, so E is still down when the pause arrives two events later.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_E));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
    push(of_type(SDL_APP_WILLENTERBACKGROUND));
    push(of_type(SDL_QUIT));
    app->step(0.0);

    // The finger at half the window is pixel (640, 512), which is canvas (640, 360). The mouse at
    // row 100 lands at 100 - 152 = -52: a point in the bar is passed on, not dropped. An exact
    // match also shows that neither the mouse copy nor the back key reached the listener.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"touch down finger 0 button 0 at 640,360",
                                        "mouse down finger -1 button 3 at 100,-52", "key E down"}));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(app->input().key_held(SDL_SCANCODE_E));  // released on pause
}

TEST_F(SdlEventsTest, FingersKeepTheirIndexFromDownToUpAndTheMouseCopiesAreDropped) {
    // Two thumbs as on a phone: the stick and the brake. SDL's mouse copies of the first
    // finger come between them and must not reach the game.
    push(finger(SDL_FINGERDOWN, 3, 41, 0.1f, 0.8f));
    push(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 128, 819, SDL_BUTTON_LEFT));
    push(finger(SDL_FINGERDOWN, 3, 42, 0.9f, 0.8f));
    // Motion events keep their position in a different member from button events, so this one is
    // filled in by hand.
    SDL_Event copy_move = of_type(SDL_MOUSEMOTION);
    copy_move.motion.which = SDL_TOUCH_MOUSEID;
    copy_move.motion.x = 200;
    copy_move.motion.y = 819;
    push(copy_move);
    push(finger(SDL_FINGERMOTION, 3, 41, 0.15f, 0.8f));
    push(finger(SDL_FINGERMOTION, 3, 42, 0.85f, 0.8f));
    // Finger 41 had index 0 and frees it here, while 42 stays down and keeps 1. That is why 43 is
    // later reported as finger 0 and the last up as finger 1.
    push(finger(SDL_FINGERUP, 3, 41, 0.15f, 0.8f));
    push(mouse_button(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 192, 819, SDL_BUTTON_LEFT));
    // A finger nobody put down, and a mouse pretending to be a finger: both ignored.
    push(finger(SDL_FINGERMOTION, 3, 99, 0.5f, 0.5f));
    push(finger(SDL_FINGERUP, 3, 99, 0.5f, 0.5f));
    push(finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f));
    // The freed index goes to the next finger down.
    push(finger(SDL_FINGERDOWN, 3, 43, 0.5f, 0.5f));
    push(finger(SDL_FINGERUP, 3, 42, 0.85f, 0.8f));
    app->step(0.0);

    // Seven of the thirteen events pushed come through. The rows follow from the fractions: 0.8 of
    // 1024 is 819.2, less 152 is 667.2; the columns likewise, 0.15 of 1280 being 192.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "touch down finger 0 button 0 at 128,667",
                        "touch down finger 1 button 0 at 1152,667",
                        "touch move finger 0 button 0 at 192,667",
                        "touch move finger 1 button 0 at 1088,667",
                        "touch up finger 0 button 0 at 192,667",
                        "touch down finger 0 button 0 at 640,360",
                        "touch up finger 1 button 0 at 1088,667",
                    }));
}

TEST_F(SdlEventsTest, GoingToTheBackgroundPausesOnceAndComingBackResumes) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        int pauses, resumes;
    };
    // The counts are totals since the start of the test, and the paused state carries over from
    // row to row, so the order matters. Each row that goes away sends two notices but adds one
    // pause, and the last row adds nothing because the app is already running.
    const Case cases[] = {
        {"to the background",
         {of_type(SDL_APP_WILLENTERBACKGROUND), of_type(SDL_APP_DIDENTERBACKGROUND)},
         1,
         0},
        {"back to the foreground",
         {of_type(SDL_APP_WILLENTERFOREGROUND), of_type(SDL_APP_DIDENTERFOREGROUND)},
         1,
         1},
        // Android also minimises and restores the window around the app's own notices.
        {"away with the window minimised",
         {window(SDL_WINDOWEVENT_MINIMIZED), of_type(SDL_APP_WILLENTERBACKGROUND)},
         2,
         1},
        {"back with the window restored",
         {of_type(SDL_APP_DIDENTERFOREGROUND), window(SDL_WINDOWEVENT_RESTORED)},
         2,
         2},
        {"the desktop window loses and regains focus",
         {window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         3,
         3},
        {"a second resume without a pause", {of_type(SDL_APP_DIDENTERFOREGROUND)}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All events of a row are queued before the step, so one step has to fold a pair of
        // notices into a single change.
        for (const SDL_Event& e : c.events) push(e);
        app->step(0.0);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(resumes, c.resumes);
    }
    // Window and app notices reach the game only as signals, never as input events.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(SdlEventsTest, TheBackButtonIsOneBackPerPressAndTheSystemsEndIsAClose) {
    // Android's back key: down, auto-repeat while held, up. Only the press counts.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, true));
    push(key(SDL_KEYUP, SDL_SCANCODE_AC_BACK));
    app->step(0.0);
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(seen.empty());  // never an ordinary key

    // The key went up before this, so it is a new press and the total rises to 2.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
    app->step(0.0);
    EXPECT_EQ(backs, 2);

    // The system ending the app: the game saves as on a window close.
    push(of_type(SDL_APP_TERMINATING));
    app->step(0.0);
    // The back presses above asked for no close, so the single one counted here comes from the
    // system's notice.
    EXPECT_EQ(closes, 1);
}

}  // namespace
