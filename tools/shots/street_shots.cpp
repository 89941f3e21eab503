// The city as a player first sees it.
#include "shots.h"

HALFWAY_SHOT("street-intro", "the first frame of a new game, with the intro dialog") {
    run.play(0.5);
}

HALFWAY_SHOT("street", "the old street with every permanent control") {
    run.press("出门，先挣一笔钱");
    run.play(1.0);
}
