/*
 * Builds the path from the environment on each call and creates no folder.
 */
#include "app/StateFolder.h"

#include <cstdlib>

namespace app {

std::filesystem::path StateFolder() {
    namespace fs = std::filesystem;
    // An empty value fails the slash test too and falls through to HOME.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return fs::path(state) / "schoolday";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "state" / "schoolday";
    return fs::temp_directory_path() / "schoolday-state";
}

}  // namespace app
