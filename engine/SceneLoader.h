#pragma once
// Scene and prefab files.
//
// ---- content/build.json: the scenes and their build indexes ----
//     { "scenes": [ { "name": "MainMenu", "index": 0 }, { "name": "Loading", "index": 3 } ] }
// Scene "X" is read from content/scenes/X.json. "index" may be left out (reachable by name only).
//
// ---- content/scenes/<Name>.json ----
//     { "objects": [ OBJECT, ... ] }               root objects, in order
//
// OBJECT (every key but "name" may be left out; these are the defaults):
//     { "name": "Canvas",
//       "tag": "Untagged", "layer": 0, "active": true,
//       "position": [0, 0, 0],                       local position
//       "rotation": [0, 0, 0],                       local rotation, Euler degrees as Transform uses them
//       "scale": [1, 1, 1],
//       "components": [ COMPONENT, ... ],            in order
//       "children": [ OBJECT, ... ] }                in order
//
// COMPONENT:
//     { "type": "Managers::GameManagerMaster",       registered type name, namespace optional
//       "fields": { "speed": 2, "m_Player": "/Player", "dialogs": [ { "iterator": 0 } ] } }
// Fields that are not mentioned keep their code defaults. "Transform" may be listed to set fields on
// the object's own transform instead of adding one. Field values are written as engine/Fields.h says.
//
// A prefab instance is an OBJECT with a "prefab" key (content/prefabs/<prefab>.json):
//     { "prefab": "Door",
//       "name": "Door 2", "tag": ..., "layer": ..., "active": false,
//       "position": [4, 0, 2], "rotation": [0, 90, 0], "scale": [1, 1, 1],   replace the prefab root's values
//       "set": { "Door": { "locked": true } },                               fields of the root's components, by type
//       "overrides": {                                                       objects inside, by path from the root
//           "Handle":      { "active": false, "set": { "BoxCollider": { "isTrigger": true } } },
//           "Frame/#0":    { "name": "Left", "position": [0, 1, 0] } },
//       "components": [ COMPONENT, ... ],                                    added to the root
//       "children": [ OBJECT, ... ] }                                        added below the root
// An override entry takes "name", "tag", "layer", "active", "position", "rotation", "scale", "set".
//
// ---- content/prefabs/<name>.json ----
// One OBJECT: the prefab's root (itself possibly a prefab instance, which makes a variant). Prefabs may
// hold instances of other prefabs; a prefab that contains itself is an error.
//
// ---- References ----
// "/A/B" is a path from the scene root (a step "#N" takes child N, the first match wins). "./A/B" is a
// path from the root of the prefab instance the value was written for ("." is that root): inside a
// prefab file, its instance; in a prefab instance's own "set", "overrides", "components" and "children",
// that instance; elsewhere in a scene file, the scene root. null (or "none") is no reference.
//
// Files may hold // and /* */ comments. Unknown keys are problems (they are usually typos); a key given twice
// in one object, or nesting deeper than kMaxJsonDepth (engine/JsonError.h), makes the file unreadable. A scene
// name is a path below scenes/ ("tests/NpcTalkTest"); "..", "." and absolute paths are refused. The build list
// must have a scene of index 0: the game starts there. One load builds at most kMaxDepth objects inside one
// another, kMaxObjects objects and kMaxInstances prefab instances; past a limit the rest is left out.
// A prefab name is its file's name without ".json", searched in content/prefabs/ and its folders
// (two files of the same name are a problem), or a path below content/prefabs/ ("ui/Button").
//
// ---- Loading ----
// Every object and component is made first (the scene is not live: no Awake), then every field is set,
// component entry by component entry in file order (a prefab's own values first, then its instance's
// overrides; the fields of one entry in name order), with references resolved against the finished
// tree; then the SceneManager makes the scene live. A key of "fields" may be a dotted path
// ("dialogs.0.iterator") to set one part of a record or list. Each problem is logged with
// file, object path and field:
//     content/scenes/X.json: /GameManager/Canvas [Managers::GameManagerMaster].m_Player: no object at path "/Nope"
// and loading goes on with the rest; the result lists every problem.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {

class Scene;
class SceneManager;
class Transform;
class TypeRegistry;

struct LoadResult {
    std::vector<std::string> problems;  // each already logged
    bool fileFailed = false;            // the file itself could not be read: nothing was built
    bool ok() const { return problems.empty(); }
};

class SceneLoader {
public:
    // `contentDir` holds build.json, scenes/ and prefabs/. The registry must outlive the loader.
    SceneLoader(std::string contentDir, const TypeRegistry& registry);
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // What one load (a scene, or one Instantiate) may build, prefab instances included; past these the
    // loader reports the file and leaves the rest out.
    static constexpr int kMaxDepth = 100;        // objects inside one another
    static constexpr int kMaxObjects = 100000;
    static constexpr int kMaxInstances = 10000;  // prefab instances

    const std::string& contentDir() const { return contentDir_; }
    const TypeRegistry& registry() const { return registry_; }

    // Fills `scene` from content/scenes/<name>.json (or from any file path).
    LoadResult LoadScene(Scene& scene, const std::string& sceneName);
    LoadResult LoadSceneFile(Scene& scene, const std::string& file);
    // Fills `scene` from an already parsed scene document; `file` names it in messages.
    LoadResult LoadSceneJson(Scene& scene, const json& document, const std::string& file);

    // Makes an instance of content/prefabs/<prefab>.json under `parent` (null: a root of `scene`, or of
    // the active scene when `scene` is null). In a live scene the instance wakes once all its fields are
    // set. Returns none (after logging) when the prefab cannot be read; a partly faulty prefab still
    // comes back, with its problems in `result`.
    Ref<GameObject> Instantiate(const std::string& prefab, Transform* parent = nullptr, Scene* scene = nullptr,
                                LoadResult* result = nullptr);

    // Parsed build.json entries, in file order; problems go into `result`.
    struct BuildEntry {
        std::string name;
        int index = -1;
    };
    std::vector<BuildEntry> ReadBuildList(LoadResult* result = nullptr) const;

    std::string ScenePath(const std::string& sceneName) const;
    std::string PrefabPath(const std::string& prefab);  // the file the name stands for

    // Every prefab name found under content/prefabs/, sorted.
    std::vector<std::string> PrefabNames();

    // Forgets the parsed prefab and scene files and looks for files again. Prefab files are read once
    // and kept; a scene file is read on every load, and parsed again only when its bytes changed.
    void ClearCache();

    // The loader that the free Instantiate below uses (set by RegisterContentScenes).
    static SceneLoader* Current();
    static void SetCurrent(std::shared_ptr<SceneLoader> loader);

private:
    friend class SceneBuild;
    // The parsed prefab; null with `error` (naming the file) when it cannot be read.
    const json* Prefab(const std::string& name, std::string& error);
    void IndexPrefabs();
    // The parsed scene file for `text`, the file's current bytes; null with `error` when it is not JSON.
    std::shared_ptr<const json> SceneDocument(const std::string& file, std::string text, std::string& error);

    // A parsed scene file and the bytes it came from.
    struct KeptScene {
        std::string file;
        std::string text;
        std::shared_ptr<const json> document;
    };
    // Levels reload the same few scenes over and over; a handful is enough to skip their parsing.
    static constexpr size_t kKeptScenes = 8;

    std::string contentDir_;
    const TypeRegistry& registry_;
    bool indexed_ = false;
    std::map<std::string, std::vector<std::string>> prefabFiles_;  // name -> files of that name
    std::map<std::string, std::unique_ptr<json>> prefabs_;        // parsed files
    std::map<std::string, std::string> prefabErrors_;             // files that failed to read
    std::vector<KeptScene> scenes_;                               // most recently loaded first
};

// Registers every scene of <contentDir>/build.json with the scene manager; each builder loads its file
// (a missing file is a load error naming it). Also makes this the loader of the free Instantiate.
// Returns the problems of build.json itself.
LoadResult RegisterContentScenes(SceneManager& scenes, const std::string& contentDir, const TypeRegistry& registry);

// A prefab instance at run time through the current loader (see SceneLoader::Instantiate). Logs and
// returns none when there is no current loader or the prefab cannot be read.
Ref<GameObject> Instantiate(const std::string& prefab, Transform* parent = nullptr);

}  // namespace engine
