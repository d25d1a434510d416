#pragma once
#include <string>

namespace engine {

// A picture the UI shows, named by its asset ("runfast", "icons/lock"); the renderer finds and
// loads it by that name. The empty name is no sprite: nothing is drawn for it. A plain name, so
// that the minimap's markers and the UI's images take the same values.
using Sprite = std::string;

}  // namespace engine
