#pragma once
#include <filesystem>

namespace app {

// Where the game keeps what a run leaves behind for the player to look at (the last run's log, crash
// reports): $XDG_STATE_HOME/schoolday, else ~/.local/state/schoolday, else a folder in the temporary
// directory. A relative XDG_STATE_HOME is ignored, as the XDG rules ask.
std::filesystem::path StateFolder();

}  // namespace app
