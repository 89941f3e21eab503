// A plain model that reaches up into the interface: the build must refuse it.
#include "model/economy.h"
#include "ui/hud.h"
