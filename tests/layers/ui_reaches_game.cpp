// An interface file that reaches up into the game root: the build must refuse it.
#include "game/city_game.h"
#include "ui/hud.h"
