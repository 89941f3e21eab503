// The settings page through the running game: opened from the back dialog, its volumes,
// switches and keys, kept in settings.json beside the save and read again at the next start.
#include <fstream>

#include "bot.h"
#include "engine/files.h"
#include "game/settings_link.h"
#include "model/city_places.h"
#include "ui/layout_check.h"

namespace {

using engine::Settings;

std::string file_of(const TempFolder& t) {
    return (t.dir / Settings::FILE_NAME).string();
}

// A file that cannot be read gives a null json, and text that is not JSON gives a discarded value
// instead of an exception, because parse is told not to throw.
json settings_file(const TempFolder& t) {
    auto text = engine::files::read_all(file_of(t), 1 << 20);
    return text ? json::parse(*text, nullptr, false) : json();
}

// The first button with the caption in the page's own order (the music's row comes first).
engine::Button* first_button(engine::Control& c, const std::string& caption) {
    // The control itself is tried before its children, depth first, so with a caption repeated on
    // several rows, such as "−", the topmost row in the tree wins.
    if (auto* b = dynamic_cast<engine::Button*>(&c); b && b->caption == caption) return b;
    for (const auto& child : c.children())
        if (auto* b = first_button(*child, caption)) return b;
    return nullptr;
}

// One temp folder and the game running over it. A second start() plays the next launch on the same
// folder, so whatever survives it came from the files. The folder is declared before the run and
// so outlives it, as members are destroyed in reverse order.
struct Page {
    TempFolder t;
    std::unique_ptr<GameRun> run;
    Page() { start(); }
    void start() {
        // The old game must be gone before the new one is built: a plain assignment would
        // construct the new one first, and two games would share the folder for a moment.
        run.reset();
        run = std::make_unique<GameRun>(t.dir.string());
        run->dismiss_intro();
    }
    CityGame& g() { return run->game; }
    CitySettingsLink& link() { return g().settings(); }
    void open() {
        run->tap(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(run->press("设置"));
        ASSERT_TRUE(link().page->is_open());
    }
    void press_first(const std::string& caption) {
        engine::Button* b = first_button(*g().hud().overlay, caption);
        // Leaves the helper before a missing button is dereferenced below.
        ASSERT_NE(b, nullptr) << caption;
        run->backend.click(b->global_rect().center());
        run->app.step(1.0 / 60.0);
    }
};

TEST(SettingsPage, TheBackDialogOpensItAndEveryChangeIsKeptForTheNextStart) {
    Page p;
    p.open();
    EXPECT_TRUE(layout_check::fits(*p.g().hud().overlay, p.run->app.canvas()));
    p.press_first("−");
    // The caption carries the switch's state, so finding it with "关" also shows that it was off
    // before the press.
    ASSERT_TRUE(p.run->press("减少动态：关"));
    ASSERT_TRUE(p.run->press("全屏：关"));
    EXPECT_TRUE(p.link().page->is_open());
    // One step below the default. The audio bus takes the percentage as a fraction, so 40 becomes
    // 0.4.
    EXPECT_EQ(p.link().settings.music, 40);
    EXPECT_DOUBLE_EQ(p.run->app.audio().bus_volume(engine::Bus::music), 0.4);
    EXPECT_TRUE(p.g().state.reduced_motion);
    EXPECT_TRUE(p.run->backend.fullscreen());
    EXPECT_TRUE(layout_check::fits(*p.g().hud().overlay, p.run->app.canvas()));
    // Read while the game is still running: the changes must reach the disk without waiting for an
    // exit.
    json file = settings_file(p.t);
    EXPECT_EQ(file["volume"]["music"], 40);
    EXPECT_EQ(file["fullscreen"], true);
    // Reduced motion stays where it always was: in the save.
    EXPECT_FALSE(file.contains("reduced_motion"));

    p.start();
    EXPECT_EQ(p.link().settings.music, 40);
    EXPECT_DOUBLE_EQ(p.run->app.audio().bus_volume(engine::Bus::music), 0.4);
    EXPECT_TRUE(p.g().state.reduced_motion);
    EXPECT_TRUE(p.run->backend.fullscreen());
}

TEST(SettingsPage, AKeyIsReboundByItsButtonAndAKeyOfAnotherActionIsRefusedByName) {
    Page p;
    p.open();
    ASSERT_TRUE(p.run->press("E"));  // the interact row's first key
    EXPECT_TRUE(p.link().page->waiting());
    p.run->tap(SDL_SCANCODE_SPACE);  // the brake's
    EXPECT_NE(p.link().page->message().find("“刹车”"), std::string::npos)
        << p.link().page->message();
    EXPECT_EQ(p.run->app.input().keys("interact"), std::vector<SDL_Scancode>{SDL_SCANCODE_E});
    // A refused key does not end the wait, so another can be tried at once.
    EXPECT_TRUE(p.link().page->waiting());
    p.run->tap(SDL_SCANCODE_ESCAPE);  // gives up, and the page stays
    EXPECT_FALSE(p.link().page->waiting());
    EXPECT_TRUE(p.link().page->is_open());
    EXPECT_EQ(p.run->app.input().keys("interact"), std::vector<SDL_Scancode>{SDL_SCANCODE_E});

    ASSERT_TRUE(p.run->press("E"));
    // F belongs to no other action, so it replaces E as the whole list: the input map, the
    // button's caption and the file must all agree.
    p.run->tap(SDL_SCANCODE_F);
    EXPECT_EQ(p.run->app.input().keys("interact"), std::vector<SDL_Scancode>{SDL_SCANCODE_F});
    EXPECT_NE(engine::find_button(*p.g().hud().overlay, "F"), nullptr);
    EXPECT_EQ(settings_file(p.t)["keys"]["interact"], json::array({"F"}));
    EXPECT_TRUE(layout_check::fits(*p.g().hud().overlay, p.run->app.canvas()));

    // The new key works in the street, the old one no longer does; so at the next start.
    for (int start = 0; start < 2; ++start) {
        // The first pass tests the running game, the second a restart that has only the file to
        // learn the key from.
        if (start == 1) p.start();
        p.g().hud().close_panel();
        p.g().player().jump_to(city_places::find_place("restaurant")->pos);
        p.run->play(0.05);
        // E is tried before F because a working E would already set room and hide which key did
        // it.
        p.run->tap(SDL_SCANCODE_E);
        EXPECT_FALSE(p.g().state.room) << start;
        p.run->tap(SDL_SCANCODE_F);
        EXPECT_TRUE(p.g().state.room) << start;
        // Back to the street, since the next pass again expects room to be false after E.
        p.g().job_flow().change_room(false);
    }
}

TEST(SettingsPage, AFileThatCannotBeReadIsToldOfLeftAloneAndTheGameStartsWithDefaults) {
    Page p;
    // This is well-formed JSON; the volume of 500 is what gets it refused, and then the whole file
    // is set aside, not just that value.
    const std::string junk = "{\"version\": 1, \"volume\": {\"music\": 500}}";
    // Page has already started one game, so the file is planted now and read by the second start.
    // The temporary stream closes at the end of the statement, which puts the text on disk in
    // time.
    std::ofstream(file_of(p.t)) << junk;
    p.start();
    EXPECT_NE(p.g().last_toast().find(CitySettingsLink::UNREADABLE), std::string::npos);
    EXPECT_EQ(p.link().settings.music, Settings{}.music);
    EXPECT_EQ(p.run->app.input().keys("interact"), std::vector<SDL_Scancode>{SDL_SCANCODE_E});
    p.open();
    p.press_first("−");
    EXPECT_EQ(p.link().settings.music, Settings{}.music - Settings::VOLUME_STEP);  // this run only
    EXPECT_TRUE(layout_check::fits(*p.g().hud().overlay, p.run->app.canvas()));
    // The changed volume lives in memory, but the player's file must stay as it was, byte for
    // byte. A file that had vanished would read as "" and fail here too.
    EXPECT_EQ(engine::files::read_all(file_of(p.t), 1 << 20).value_or(""), junk);
}

}  // namespace
