// The world drawn from its cached tiles: by day, at night under the market's lamps, indoors.
#include "shots.h"

HALFWAY_SHOT("world-night-market", "the night market after dark, its lamps lit") {
    run.press("出门，先挣一笔钱");
    run.game.state.economy.minute = 1290;
    run.game.player().jump_to({700, 1880});
    run.play(1.0);
}

HALFWAY_SHOT("world-dusk-river", "the river and the pier at dusk") {
    run.press("出门，先挣一笔钱");
    run.game.state.economy.minute = 1150;
    run.game.player().jump_to({3300, 1150});
    run.play(1.0);
}

HALFWAY_SHOT("world-kitchen", "the noodle shop's kitchen") {
    run.press("出门，先挣一笔钱");
    run.enter_kitchen();
    run.game.player().jump_to({500, 560});
    run.play(1.0);
}
