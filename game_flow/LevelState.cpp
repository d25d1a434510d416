#include "game_flow/LevelState.h"

// Everything lives in the header: the state is a handful of process-wide values.
