/*
 * Checks that player settings survive a round trip through a JSON file and that key rebinding
 * keeps each key with one action. The store tests each work in a temporary folder of their own, so
 * no run sees another's file. A store remembers how its load went: after a refused file, save on
 * that same store fails and the file keeps its bytes. Loading lays the file over the values
 * already in the Settings passed in, so the tests start from known values and compare dumps.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/files.h"
#include "engine/settings.h"

using engine::Settings;
using engine::SettingsStore;

namespace {

// The action names handed to load; a file that binds a name outside this list, such as "jump", is
// refused.
const std::vector<std::string> ACTIONS{"interact", "brake", "phone"};

// Owns a fresh directory for one test and deletes it with all its contents, backups included, when
// the test's scope ends.
struct Folder {
    std::filesystem::path dir;
    Folder() {
        // A writable array, since mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/halfway-settings-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    std::string file() const { return (dir / Settings::FILE_NAME).string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load follows. Binary mode keeps the bytes as given, the NUL case included.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string read() const { return engine::files::read_all(file(), 1 << 20).value_or("<none>"); }
};

// Music and ambient sit at the two ends of the volume range, and "interact" has two keys, so order
// within an action is tested too.
Settings sample() {
    Settings s;
    s.music = 0;
    s.effects = 30;
    s.ambient = 100;
    s.fullscreen = true;
    s.keys = {{"interact", {SDL_SCANCODE_F, SDL_SCANCODE_RETURN}},
              {"brake", {SDL_SCANCODE_SPACE}},
              {"phone", {SDL_SCANCODE_TAB}}};
    return s;
}

TEST(SettingsStoreTest, SavedSettingsComeBackAsTheyWere) {
    Folder f;
    SettingsStore store{f.file()};
    ASSERT_TRUE(store.save(sample()));
    Settings back;
    EXPECT_EQ(store.load(back, ACTIONS), SettingsStore::Loaded::ok);
    EXPECT_EQ(back.dump(), sample().dump());
    EXPECT_EQ(back.keys.at("interact"),
              (std::vector<SDL_Scancode>{SDL_SCANCODE_F, SDL_SCANCODE_RETURN}));
    // Written with the save's writer: the earlier file is the backup.
    ASSERT_TRUE(store.save(Settings{}));
    EXPECT_TRUE(engine::files::exists(f.file() + ".bak"));
}

TEST(SettingsStoreTest, NoFileIsDefaultsAndAFileThatCannotBeReadIsRefusedAndKept) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text breaks one rule. The "Space" case clashes only with the sample's own binding for
    // "brake", which the file leaves out. The NUL case passes its length, 14 + 1 + 4 = 19, or the
    // string would end at the NUL and be valid JSON.
    const Case cases[] = {
        {"not JSON", "{\"version\": 1, \"volume\": "},
        {"not an object", "[1, 2]"},
        {"another version", R"({"version": 2})"},
        {"a volume past 100", R"({"version": 1, "volume": {"music": 110}})"},
        {"a volume with a fraction", R"({"version": 1, "volume": {"effects": 12.5}})"},
        {"a volume as text", R"({"version": 1, "volume": {"ambient": "70"}})"},
        {"full screen as a number", R"({"version": 1, "fullscreen": 1})"},
        {"an unknown action", R"({"version": 1, "keys": {"jump": ["J"]}})"},
        {"an unknown key", R"({"version": 1, "keys": {"interact": ["NoSuchKey"]}})"},
        {"a key the window keeps", R"({"version": 1, "keys": {"interact": ["F12"]}})"},
        {"an action with no key", R"({"version": 1, "keys": {"interact": []}})"},
        {"three keys", R"({"version": 1, "keys": {"interact": ["E", "F", "G"]}})"},
        {"one key for two actions",
         R"({"version": 1, "keys": {"interact": ["E"], "phone": ["E"]}})"},
        {"a key taken from an action it did not name",
         R"({"version": 1, "keys": {"interact": ["Space"]}})"},
        {"a NUL inside", std::string("{\"version\": 1}\0junk", 19)},
    };
    for (const Case& c : cases) {
        Folder f;
        SettingsStore store{f.file()};
        Settings s = sample();
        EXPECT_EQ(store.load(s, ACTIONS), SettingsStore::Loaded::missing) << c.what;
        f.write(c.text);
        EXPECT_EQ(store.load(s, ACTIONS), SettingsStore::Loaded::refused) << c.what;
        // A half-applied file would show here, for instance as music 110 in place of 0.
        EXPECT_EQ(s.dump(), sample().dump()) << c.what << ": nothing changed";
        // Refused for the whole run: the player's file is never written over.
        EXPECT_FALSE(store.save(s)) << c.what;
        EXPECT_EQ(f.read(), c.text) << c.what;
    }
}

TEST(SettingsStoreTest, FieldsAFileLeavesOutKeepTheirValues) {
    Folder f;
    f.write(R"({"version": 1, "volume": {"music": 20}, "keys": {"phone": ["P"]}})");
    SettingsStore store{f.file()};
    Settings s = sample();
    ASSERT_EQ(store.load(s, ACTIONS), SettingsStore::Loaded::ok);
    EXPECT_EQ(s.music, 20);
    EXPECT_EQ(s.effects, 30);
    // A named action's list is replaced whole: Tab gives way to P and is not kept beside it.
    EXPECT_EQ(s.keys.at("phone"), std::vector<SDL_Scancode>{SDL_SCANCODE_P});
    EXPECT_EQ(s.keys.at("brake"), std::vector<SDL_Scancode>{SDL_SCANCODE_SPACE});
}

TEST(SettingsTest, RebindingRefusesAKeyOfAnotherActionAndSwapsWithinOne) {
    Settings s = sample();
    // Space belongs to "brake", so rebind returns that name and leaves "phone" on Tab.
    EXPECT_EQ(s.rebind("phone", 0, SDL_SCANCODE_SPACE), "brake");
    EXPECT_EQ(s.keys.at("phone"), std::vector<SDL_Scancode>{SDL_SCANCODE_TAB});
    // Slot 1 is just past the single key, so P is appended.
    EXPECT_EQ(s.rebind("phone", 1, SDL_SCANCODE_P), "");
    EXPECT_EQ(s.keys.at("phone"), (std::vector<SDL_Scancode>{SDL_SCANCODE_TAB, SDL_SCANCODE_P}));
    // Return already sits in slot 1 of the same action, so F moves there and neither key is lost
    // or doubled.
    EXPECT_EQ(s.rebind("interact", 0, SDL_SCANCODE_RETURN), "");
    EXPECT_EQ(s.keys.at("interact"),
              (std::vector<SDL_Scancode>{SDL_SCANCODE_RETURN, SDL_SCANCODE_F}));
}

}  // namespace
