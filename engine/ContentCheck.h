#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Scene;
class TypeRegistry;

// A scene file as it was loaded for the check: built, fields set, never live.
struct CheckedScene {
    const Scene& scene;
    const std::string& name;  // "MainScene"
    const std::string& file;  // the file it came from, as problems name it
    bool inBuild;             // listed in build.json: a scene the game ships
};
// Rules of the game's own, run on every scene file that could be read; each returns its problems.
using SceneRules = std::function<std::vector<std::string>(const CheckedScene&)>;

// Loads build.json, every scene of content/scenes/ and every prefab of content/prefabs/ into scratch
// scenes that never go live (nothing runs), and returns every problem found, each naming its file
// (an empty list: the content is sound). Scenes of build.json without a file are problems too, and so are
// those of every animator controller (animators/) and timeline (timelines/).
// Uses the running engine, or a scratch one when there is none. `schoolday --check-content` prints the
// list and exits non-zero when it is not empty. `rules`, when given, also looks at every scene that loaded.
std::vector<std::string> CheckContent(const std::string& contentDir, const TypeRegistry& registry,
                                      const SceneRules& rules = {});

}  // namespace engine
