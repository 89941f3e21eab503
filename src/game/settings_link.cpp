/*
 * Keeps one settings object in step with its file, the page, and the audio, input and window.
 * Setup captures the default keys, loads the file over them, builds the page and then applies the
 * result. From then on a change on the page runs apply and save, while process carries a change of
 * the window's full screen the other way, into the settings and the file.
 */
#include "game/settings_link.h"

#include "engine/backend.h"
#include "engine/files.h"
#include "ui/hud.h"

namespace files = engine::files;

CitySettingsLink::CitySettingsLink(engine::App& app, GameState& state, CityHUD& hud,
                                   Toaster& toaster, Saver& saver, Owner owner)
    : app_(app),
      state_(state),
      hud_(hud),
      toaster_(toaster),
      saver_(saver),
      folder_(std::move(owner.folder)),
      play_allowed_(std::move(owner.play_allowed)),
      owner_(owner.processor) {}

CitySettingsLink::~CitySettingsLink() = default;

std::vector<std::string> CitySettingsLink::action_names() {
    std::vector<std::string> names;
    names.reserve(CitySettingsPage::ACTIONS.size());
    for (const auto& a : CitySettingsPage::ACTIONS) names.push_back(a.name);
    return names;
}

void CitySettingsLink::setup() {
    engine::App& app = app_;
    engine::Input& input = app.input();
    // The gamepad: the left stick moves by itself (Input::direction), the d-pad as the keys.
    const std::pair<const char*, int> PAD[] = {
        {"move_left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"move_right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {"move_up", SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"move_down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {"interact", SDL_CONTROLLER_BUTTON_A},
        {"back", SDL_CONTROLLER_BUTTON_B},
        {"phone", SDL_CONTROLLER_BUTTON_Y},
        {"brake", engine::Input::PAD_RIGHT_TRIGGER},
    };
    for (const auto& [action, button] : PAD) input.bind_pad(action, button);

    // The game's own keys are the defaults; the file's replace them.
    for (const std::string& name : action_names()) defaults_[name] = input.keys(name);
    // The defaults are captured before apply first runs, since set_keys then replaces the keys
    // they are read from. This copy takes the file's changes, and defaults_ stays as it is for
    // reset_keys.
    settings.keys = defaults_;
    // Beside the save, wherever that is (a QA run's folder too).
    store.path = files::join(folder_, engine::Settings::FILE_NAME);
    if (store.load(settings, action_names()) == engine::SettingsStore::Loaded::refused) {
        // Left as it is; the page says that this run's changes are not kept.
        settings = engine::Settings{};
        // The fresh object has replaced the keys assigned before the load, so they are put back
        // for apply and the page.
        settings.keys = defaults_;
        // A message already showing is kept as the first line, with the settings notice below it.
        const std::string before = hud_.toast_text();
        toaster_.toast(before.empty() ? std::string(UNREADABLE) : before + "\n" + UNREADABLE);
    }

    CitySettingsPage::Hooks hooks;
    // The hook carries no values: the page has already edited the settings that apply and save
    // read.
    hooks.changed = [this] {
        apply();
        save();
    };
    hooks.reduced_motion = [this] { return state_.reduced_motion; };
    hooks.set_reduced_motion = [this](bool on) {
        // It belongs to the save, where it always was.
        state_.reduced_motion = on;
        saver_.queue_save();
    };
    hooks.reset_keys = [this] {
        settings.keys = defaults_;
        apply();
        save();
    };
    page = std::make_unique<CitySettingsPage>(hud_, settings, std::move(hooks));
    page->unsaved = store.blocked;
    hud_.action.connect([this](const std::string& id) {
        if (id == "settings") page->open();
    });
    app.add_raw_listener([this](const engine::InputEvent& e) { return raw_input(e); }, this);
    app.add_processor(*this, &owner_);
    // This has to come before the first process, which would otherwise take the window's present
    // state for the player's choice and save it over the loaded one.
    apply();
}

void CitySettingsLink::apply() {
    engine::App& app = app_;
    app.audio().set_bus_volume(engine::Bus::music, engine::Settings::level(settings.music));
    app.audio().set_bus_volume(engine::Bus::effects, engine::Settings::level(settings.effects));
    app.audio().set_bus_volume(engine::Bus::ambient, engine::Settings::level(settings.ambient));
    for (const auto& [action, keys] : settings.keys) app.input().set_keys(action, keys);
    // Switches only on a difference. If the window does not follow, the next process sets the
    // setting back to what the window really shows.
    if (app.backend().fullscreen() != settings.fullscreen)
        app.backend().set_fullscreen(settings.fullscreen);
}

bool CitySettingsLink::save() {
    return store.save(settings);
}

void CitySettingsLink::process(double) {
    bool full = app_.backend().fullscreen();
    if (full != settings.fullscreen) {
        settings.fullscreen = full;
        save();
    }
}

bool CitySettingsLink::raw_input(const engine::InputEvent& e) {
    if (!e.is_key() || !e.key.pressed()) return false;
    // The page waiting for a key takes the next one, Esc included.
    if (e.key.pad_button < 0) return page->waiting() && page->key_pressed(e.key.scancode);
    if (!play_allowed_()) return false;
    if (e.key.pad_button == SDL_CONTROLLER_BUTTON_X) {
        hud_.action.emit("goals");
        return true;
    }
    if (e.key.pad_button == SDL_CONTROLLER_BUTTON_START) {
        app_.back_requested.emit();
        return true;
    }
    return false;
}
