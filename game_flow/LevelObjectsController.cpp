#include "game_flow/LevelObjectsController.h"

// The list lives in the header; the level scripts fill and empty it.
