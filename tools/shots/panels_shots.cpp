// The job offers, the city atlas and the leisure activities drawn in the world.
#include <string>

#include "model/district_tables.h"
#include "shots.h"

namespace {

void out(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.play(0.1);
}

// A stand's offers, opened with the interact key where a player opens them.
void offers(ShotRun& run, const char* kind) {
    out(run);
    // Wrapping the pointer in a string makes == compare the text and not the addresses.
    if (std::string(kind) == "food") {
        run.enter_kitchen();
        run.interact_inside("counter");
    } else {
        // Any kind other than "food" or "taxi" ends up at the notice board, which is how "errand"
        // gets there.
        run.interact_at(std::string(kind) == "taxi" ? "taxi" : "board");
    }
    run.play(0.2);
}

// The atlas from the 目标 button, a while into the game: three stamps, some scrap, a fish
// and a best time on the course.
void atlas(ShotRun& run, Vec2 where) {
    out(run);
    // The progress is written before the atlas opens, so the page is built with it already in
    // place.
    CityLeisure& state = run.game.state.leisure;
    state.stamps = {"newsstand", "park", "market"};
    state.scrap = 4;
    state.fish_album = {"鲫鱼"};
    state.best_race = 13.26;
    // The player's position decides which district the atlas shows, so the jump and a few frames
    // come before the button.
    run.game.player().jump_to(where);
    run.play(0.1);
    run.press("目标");
    run.play(0.2);
}

// An activity started from its place's dialog.
void start(ShotRun& run, const char* place, const char* button) {
    // The button's caption must match the place's dialog, because the press follows directly on
    // the interaction.
    out(run);
    run.interact_at(place);
    run.press(button);
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("work-food", "the noodle shop's delivery orders") {
    offers(run, "food");
}

HALFWAY_SHOT("work-taxi", "the taxi dispatch with the road-rescue button, skill bonus +10%") {
    // Set before the dispatch opens, so that the offers already include the skill bonus from these
    // rides.
    run.game.state.economy.rides = 3;
    offers(run, "taxi");
}

HALFWAY_SHOT("work-errand", "the notice board's errands, the second one done today") {
    // Errands are numbered from zero, so 1 is the second on the board.
    run.game.state.jobs.completed_errands = {1};
    offers(run, "errand");
}

HALFWAY_SHOT("atlas-old-town", "the city atlas on the old street") {
    atlas(run, {470, 605});
}

HALFWAY_SHOT("atlas-riverside", "the city atlas on the riverside") {
    atlas(run, {2700, 620});
}

HALFWAY_SHOT("atlas-night-market", "the city atlas on the night market, one place stamped") {
    atlas(run, {620, 1990});
}

HALFWAY_SHOT("atlas-freight", "the city atlas on the freight area") {
    atlas(run, {2700, 1880});
}

HALFWAY_SHOT("world-scrap", "scrap in the street, the nearest one with its caption") {
    out(run);
    run.game.player().jump_to({700, 530});
    run.play(0.5);
}

HALFWAY_SHOT("world-fishing", "fishing at the pier, waiting for a bite") {
    start(run, "pier", "借竿开始");
    run.play(0.4);
}

HALFWAY_SHOT("world-fishing-bite", "fishing at the pier, the float pulled under") {
    start(run, "pier", "借竿开始");
    // Here the game reaches the bite by itself. The loop gives it up to 60 * 20 = 1200 frames, 20
    // s of play, and stops on the first frame of the bite; the 0.2 s that follow show the float
    // going under while the bite is still on.
    for (int i = 0; i < 60 * 20 && run.game.state.leisure.phase != "bite"; ++i) run.play(1.0 / 60);
    run.play(0.2);
}

HALFWAY_SHOT("world-course",
             "the cone course from the start: the next gate gold, the others faint") {
    start(run, "driving_school", "借车挑战");
    run.play(0.4);
}

HALFWAY_SHOT("world-course-late",
             "the cone course at its fifth gate: the finish shows as one gate") {
    start(run, "driving_school", "借车挑战");
    // Four gates passed makes COURSE[4], the fifth, the next one. The player stands 90 below
    // COURSE[3], the gate he would have just come through.
    run.game.state.leisure.step = 4;
    run.game.player().jump_to(district_tables::COURSE[3] + Vec2{0, 90});
    run.play(0.4);
}

HALFWAY_SHOT("world-cargo", "the cargo shift: bins, boxes, one sorted and one carried") {
    start(run, "depot", "开工搬货");
    CityLeisure& s = run.game.state.leisure;
    // Both values are box indexes: box 0 is already sorted and box 4 is in hand. They are written
    // after start(), once the shift is running.
    s.delivered = {0};
    s.carrying = 4;
    run.play(0.4);
}
