// A new player's first day, played through the pointer and the keys only.
#include "bot.h"

TEST(FirstDay, TheBotWalksWhereTheGuidanceLeads) {
    TempFolder t;
    GameRun run(t.dir.string());
    Bot bot(run);
    ASSERT_TRUE(bot.press("出门，先挣一笔钱"));
    for (const char* place : {"restaurant", "newsstand", "board", "shop", "clinic", "home"}) {
        EXPECT_TRUE(bot.go_to(place)) << place << " at " << run.game.player->position().x << ","
                                      << run.game.player->position().y;
    }
}
