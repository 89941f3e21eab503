#include "game/saving.h"

#include <cstdio>

#include "engine/app.h"
#include "engine/files.h"
#include "game/save_envelope.h"
#include "ui/hud.h"
#include "world/player.h"
#include "world/world.h"

namespace {

constexpr const char* SAVE_FAILED = "存档未写入，请检查存储空间，稍后会自动重试。";

}  // namespace

CitySaving::CitySaving(engine::App& app, GameState& state) : app_(app), state_(state) {
    // What the next start would refuse is never written: the last good save stays.
    store.set_check([](const json& data) -> std::string {
        auto checked = save_envelope::check(data);
        return checked ? std::string() : "a start would refuse it: " + checked.reason();
    });
}

void CitySaving::attach(CityWorld& world, CityPlayer& player, CityHUD& hud) {
    world_ = &world;
    player_ = &player;
    hud_ = &hud;
}

void CitySaving::detach() {
    world_ = nullptr;
    player_ = nullptr;
    hud_ = nullptr;
}

CitySave::Build CitySaving::snapshot() const {
    const GameState& s = state_;
    save_envelope::RootFields root{player_->position(),
                                   s.room,
                                   s.delivery,
                                   std::string(taxi_stage_name(s.taxi_stage)),
                                   s.intro_seen,
                                   s.reduced_motion,
                                   s.tracked_destination,
                                   s.careful_mode};
    // The snapshot syncs the live debt plan, as every dump of the economy does.
    return save_envelope::snapshot(state_.economy, s.jobs, s.leisure, s.rewards, root);
}

json CitySaving::as_saved() const {
    json data = snapshot()();
    CitySave::numbers_to_reals(data);
    return data;
}

bool CitySaving::save_now() {
    // During shutdown the body may already be gone.
    if (player_ == nullptr || hud_ == nullptr) return false;
    return store.save_now(snapshot());
}

void CitySaving::queue_save() {
    if (player_ == nullptr || hud_ == nullptr) return;
    store.queue(snapshot());
}

void CitySaving::report() {
    if (hud_ == nullptr) return;
    if (store.take_failures() > 0) hud_->toast(SAVE_FAILED);
}

void CitySaving::quit_unsaved() {
    closing_ = true;
    app_.quit(0);
}

void CitySaving::close_with_save(bool signalled) {
    if (save_now()) {
        closing_ = true;
        app_.quit(0);
        return;
    }
    if (signalled || hud_ == nullptr) {
        // Nobody can answer a dialog: say it where a launcher or a terminal sees it.
        const char* why = store.blocked ? "halfway: %s was refused at start and is kept; this "
                                          "session is not saved\n"
                                        : "halfway: the save could not be written to %s; the "
                                          "last save is kept\n";
        std::fprintf(stderr, why, store.target().c_str());
        closing_ = true;
        app_.quit(1);
        return;
    }
    if (store.blocked) {
        hud_->dialog("这次的进度不会保存",
                     "原存档异常，已保留文件，本次临时游玩不会覆盖它。\n"
                     "现在退出，这次玩的进度不会留下。",
                     {{"退出游戏", "quit_unsaved"}, {"继续逛街", "continue"}});
        return;
    }
    hud_->dialog("存档没有写入",
                 "刚才的进度没能写进存档，可能是存储空间不足。\n"
                 "可以腾出空间后再试一次；不保存直接退出，下次会从上一次成功保存的进度继续。",
                 {{"再试一次", "save_retry"}, {"不保存，直接退出", "quit_unsaved"}});
}

bool CitySaving::keep_previous() {
    namespace files = engine::files;
    const std::string file = store.target();
    const std::string previous = files::join(files::parent_dir(file), PREVIOUS_FILE);
    if (store.blocked) {
        // Nothing of this run was ever written: what is kept is the refused file, untouched.
        if (files::probe(file) == files::Entry::file && !files::rename_over(file, previous))
            return false;
        store.blocked = false;
        return true;
    }
    if (!save_now()) return false;
    auto text = files::read_all(file, CitySave::MAX_BYTES);
    return text && files::replace_file(previous, *text, nullptr, false);
}

void CitySaving::restore() {
    json data = store.load_data();
    if (data.empty()) {
        // The store read no save it could use; on a first start there is none to read.
        if (store.blocked)
            std::fprintf(stderr,
                         "halfway: %s was refused at start and is kept: it cannot be read as a "
                         "save of this game\n",
                         store.target().c_str());
        return;
    }
    auto restored = save_envelope::check(data);
    if (!restored) {
        // Said where a launcher or a terminal sees it; the player's toast tells it too.
        std::fprintf(stderr, "halfway: %s was refused at start and is kept: %s\n",
                     store.target().c_str(), restored.reason().c_str());
        store.blocked = true;
        return;
    }
    GameState& s = state_;
    s.rewards = std::move(*restored->rewards);
    s.leisure = std::move(*restored->leisure);
    s.economy = std::move(*restored->economy);
    s.jobs = std::move(*restored->jobs);
    s.delivery = restored->delivery;
    s.taxi_stage = restored->taxi_stage;
    s.room = restored->room;
    s.intro_seen = restored->intro_seen;
    s.reduced_motion = restored->reduced_motion;
    s.tracked_destination = restored->tracked_destination;
    s.careful_mode = restored->careful_mode;
    world_->switch_room(s.room);
    player_->jump_to(restored->position);
    player_->set_bounds(s.room);
    player_->set_driving(restored->driving);
    player_->snap_camera();
}
