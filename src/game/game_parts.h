#pragma once
// Every part of the running game at once, for the tests, tools and benchmarks that build a
// whole game and reach into it.
#include "game/city_game.h"
#include "game/commands.h"
#include "game/compliance.h"
#include "game/explore_controller.h"
#include "game/job_flow.h"
#include "game/reward_ads.h"
#include "game/save_store.h"
#include "game/saving.h"
#include "game/scenes.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "ui/wash_game.h"
#include "world/player.h"
#include "world/world.h"
