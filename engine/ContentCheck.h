#pragma once
#include <string>
#include <vector>

namespace engine {

class TypeRegistry;

// Loads build.json, every scene of content/scenes/ and every prefab of content/prefabs/ into scratch
// scenes that never go live (nothing runs), and returns every problem found, each naming its file
// (an empty list: the content is sound). Scenes of build.json without a file are problems too, and so are
// those of every animator controller (animators/) and timeline (timelines/).
// Uses the running engine, or a scratch one when there is none. `schoolday --check-content` prints the
// list and exits non-zero when it is not empty.
std::vector<std::string> CheckContent(const std::string& contentDir, const TypeRegistry& registry);

}  // namespace engine
