#include "subPlayers.h"

std::array<typPlayer, PlayerCount> Players{};
