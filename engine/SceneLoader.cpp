/*
 * Turns JSON scene and prefab documents below a content directory into game objects in two passes:
 * the object tree is built while component field values are queued, then the queue is applied, so
 * a field may refer to an object that stands later in the file. SceneLoader finds, reads and
 * caches the documents, and a SceneBuild made for one load walks them, recursing through children
 * and nested prefabs. The queue holds raw pointers into the JSON, so a document has to outlive the
 * build reading it. Faults in the content are logged and collected in a LoadResult while the load
 * goes on with what can still be built. RegisterContentScenes installs the process-wide loader
 * that the free Instantiate relies on, so it has to run first.
 */
#include "engine/SceneLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "engine/Engine.h"
#include "engine/JsonError.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Returns a reference to a function-local static, so the holder exists from the first call on and
// SetCurrent can assign through it. Nothing here locks the pointer itself.
std::shared_ptr<SceneLoader>& CurrentLoader() {
    static std::shared_ptr<SceneLoader> current;
    return current;
}

// The whole file. Null with `error` naming the file when it cannot be opened.
std::optional<std::string> ReadFileText(const std::string& file, std::string& error) {
    // Binary mode keeps the bytes as they are on disk, without newline translation; SceneDocument
    // compares this text with the kept one to tell whether a file changed.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot open the file", file);
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

// Parses a file's text (comments allowed). Null with `error` naming the file when it is not JSON.
std::optional<json> ParseJsonText(const std::string& file, const std::string& text, std::string& error) {
    std::optional<json> parsed = ParseContentJson(text, error);
    // The parser leaves its own message in error, and the file name is put in front of that same
    // string.
    if (!parsed) error = fmt::format("{}: {}", file, error);
    return parsed;
}

// Reads and parses a JSON file. Null with `error` naming the file when it cannot.
std::optional<json> ReadJsonFile(const std::string& file, std::string& error) {
    std::optional<std::string> text = ReadFileText(file, error);
    if (!text) return std::nullopt;
    return ParseJsonText(file, *text, error);
}

// Wording for "expected X, got Y" messages. The last line is reached when no earlier test matched,
// which is the case for JSON null.
std::string KindOf(const json& j) {
    if (j.is_object()) return "an object";
    if (j.is_array()) return "a list";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a bool";
    if (j.is_number()) return "a number";
    return "null";
}

// A scene name is a path below scenes/ made of plain steps: "../build" would read build.json as a scene.
bool ValidSceneName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (const char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    // Walks the steps between slashes. "a//b" gives "a", then an empty step, and is refused; for
    // the last step find returns npos, min turns it into the length, and start then passes the end
    // and stops the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view step = std::string_view(name).substr(start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

// Keys accepted on a plain object. Other keys are reported but do not stop the object from being
// built, so a key added to the format has to be listed here as well as read.
const std::set<std::string> kObjectKeys = {"name",  "tag",        "layer",   "active", "position",
                                            "rotation", "scale", "components", "children"};
// An entry with "prefab" is checked against this set instead; "set" and "overrides" are known here
// alone or inside an override, so "set" on a plain object is reported as unknown.
const std::set<std::string> kInstanceKeys = {"prefab", "name",  "tag", "layer",     "active",     "position",
                                              "rotation", "scale", "set", "overrides", "components", "children"};
// An override changes an object the prefab already has; it cannot add components or children, so
// those keys are missing here.
const std::set<std::string> kOverrideKeys = {"name", "tag", "layer", "active", "position", "rotation", "scale", "set"};

}  // namespace

// One load: builds the objects, then sets the fields once every object exists.
class SceneBuild {
public:
    // Keeps references to the loader, the scene and the result, so all three must outlive the
    // build. The counters, the prefab stack and the field queue belong to one load, so each load
    // makes a new SceneBuild.
    SceneBuild(SceneLoader& loader, Scene& scene, LoadResult& result)
        : loader_(loader), registry_(loader.registry()), scene_(scene), result_(result) {}

    // In a live scene the new tree stays inactive while it is built and woken at the end.
    bool live = false;
    // The first object made in a live scene, switched off by Create. The "active" value the files
    // ask for is kept in liveRootActive instead of being applied, because applying it would wake
    // the tree before its fields are set.
    GameObject* liveRoot = nullptr;
    std::optional<bool> liveRootActive;

    // The text is logged before it is moved into the result; the other way round would log a
    // moved-from string.
    void Problem(std::string text) {
        Log::Error(text);
        result_.problems.push_back(std::move(text));
    }

    // A plain object or a prefab instance. `anchorIsSelf`: the object is a prefab's root, so "./" paths
    // written inside it start from it.
    GameObject* Object(const json& decl, Transform* parent, const Ref<GameObject>& anchor, bool anchorIsSelf,
                       const std::string& file, const std::string& where) {
        if (!decl.is_object()) {
            Problem(fmt::format("{}: {}: an object entry must be a JSON object, got {}", file, where, KindOf(decl)));
            return nullptr;
        }
        // Checked before anything is created, so a refused entry leaves no half-built object
        // behind. The flag lets the instance limit count for prefab entries alone.
        if (OverLimit(file, where, decl.contains("prefab"))) return nullptr;
        if (decl.contains("prefab")) return Instance(decl, parent, file, where);
        const DepthStep step(depth_);  // an instance is counted once, at its prefab's root

        // A missing or wrong name is reported, but the object is still built under this fallback
        // so that its children and components are not lost.
        std::string name = "GameObject";
        if (auto it = decl.find("name"); it == decl.end()) {
            Problem(fmt::format("{}: {}: the object has no \"name\"", file, where));
        } else if (!it->is_string()) {
            Problem(fmt::format("{}: {}: \"name\" must be a string, got {}", file, where, KindOf(*it)));
        } else {
            name = it->get<std::string>();
        }
        GameObject& object = Create(name, parent);
        // The anchor can be set only after Create, since a prefab's root is its own anchor.
        // Children inherit it, so "./Gun" written deep inside a prefab still starts at that
        // prefab's root.
        const Ref<GameObject> a = anchorIsSelf ? Ref<GameObject>(object) : anchor;
        CheckKeys(decl, kObjectKeys, file, object);
        // The name was already used by Create, so Props leaves it alone here.
        Props(object, decl, file, /*withName=*/false);
        Children(object, decl, a, file);
        return &object;
    }

    // A prefab instance: the prefab's tree, then the instance's own values over it.
    GameObject* Instance(const json& decl, Transform* parent, const std::string& file, const std::string& where) {
        const json& nameJson = decl.at("prefab");
        if (!nameJson.is_string()) {
            Problem(fmt::format("{}: {}: \"prefab\" must be a prefab name, got {}", file, where, KindOf(nameJson)));
            return nullptr;
        }
        const std::string prefab = nameJson.get<std::string>();
        // The stack holds the prefabs being built right now, so using one prefab twice side by
        // side is fine and only nesting is refused. With A and B on the stack, meeting A again
        // reports "A -> B -> A".
        if (std::find(stack_.begin(), stack_.end(), prefab) != stack_.end()) {
            std::string chain;
            for (const auto& p : stack_) chain += p + " -> ";
            Problem(fmt::format("{}: {}: the prefab \"{}\" contains itself ({}{})", file, where, prefab, chain, prefab));
            return nullptr;
        }
        // Counted before the lookup, so an instance whose prefab cannot be loaded uses up the
        // limit too.
        ++instances_;
        std::string error;
        const json* body = loader_.Prefab(prefab, error);
        if (!body) {
            Problem(fmt::format("{}: {}: {}", file, where, error));
            return nullptr;
        }
        stack_.push_back(prefab);
        // The prefab body goes back through Object, so a prefab whose root is itself an instance
        // of another prefab works: the inner prefab is built with its values first, and the outer
        // values are laid over the same root object. Messages from inside the body name the
        // prefab's file, not the file that uses it.
        GameObject* root = Object(*body, parent, {}, true, loader_.PrefabPath(prefab), "(prefab root)");
        stack_.pop_back();
        if (!root) return nullptr;

        const Ref<GameObject> a(root);
        // From here on the messages and keys belong to the instance entry again. Paths in its
        // "set", "overrides", "components" and "children" are resolved from the instance's root.
        CheckKeys(decl, kInstanceKeys, file, *root);
        Props(*root, decl, file, /*withName=*/true);
        // The prefab's own fields are already queued, so these come later in the queue and win. If
        // the prefab gives a field 10 and the instance sets 20, both are written in turn and 20
        // remains.
        if (auto it = decl.find("set"); it != decl.end()) Set(*root, *it, a, file);
        if (auto it = decl.find("overrides"); it != decl.end()) {
            if (!it->is_object()) {
                Problem(fmt::format("{}: {}: \"overrides\" must map paths to entries, got {}", file, root->Path(),
                                    KindOf(*it)));
            } else {
                for (const auto& [path, entry] : it->items()) Override(*root, path, entry, a, file);
            }
        }
        // Runs after "set" and "overrides", so those two reach only what the prefab itself
        // brought, not the components and children this instance adds.
        Children(*root, decl, a, file);
        return root;
    }

    // Every field of every component, in the order the files gave them.
    void SetFields() {
        // Queue order is what makes instance values override prefab values, so it must not be
        // sorted or merged.
        for (const Pending& p : pending_) {
            Component* component = p.component.TryGet();
            // A component that no longer exists by now is passed over without a report.
            if (!component) continue;
            ReadContext ctx;
            ctx.registry = &registry_;
            const Ref<GameObject> anchor = p.anchor;
            // References are resolved at this point and not while the tree is built, when a path
            // could name an object that had not been created yet.
            ctx.resolve = [this, anchor](const std::string& path, std::string& error) {
                return ResolvePath(path, anchor, error);
            };
            for (const auto& [key, value] : p.fields->items()) registry_.SetJson(*component, *p.type, key, value, ctx);
            for (const ValueProblem& problem : ctx.problems)
                Problem(fmt::format("{}: {} [{}].{}: {}", p.file, component->gameObject().Path(), p.type->name,
                                    problem.path, problem.message));
        }
        // The queue points into JSON owned elsewhere, so it is emptied as soon as it has been
        // applied.
        pending_.clear();
    }

private:
    // Keeps the count of objects being built around one Object call, prefabs included.
    struct DepthStep {
        // Raises the depth on construction and lowers it on destruction, so each early return from
        // Object restores the count. Copying is deleted because a copy would lower it twice.
        explicit DepthStep(int& depth) : depth_(depth) { ++depth_; }
        ~DepthStep() { --depth_; }
        DepthStep(const DepthStep&) = delete;
        DepthStep& operator=(const DepthStep&) = delete;
        int& depth_;
    };

    // The limits of one load. A file past them (thousands of nested children, prefabs that each hold two of
    // the next) would otherwise run the loader out of stack or memory; each is reported once and the objects
    // past it are left out.
    bool OverLimit(const std::string& file, const std::string& where, bool instance) {
        const char* what = nullptr;
        int limit = 0;
        // The current nesting is compared here, while the two tests below compare totals that only
        // grow during a load. Once a total is reached, each later entry it applies to is refused.
        if (depth_ >= SceneLoader::kMaxDepth) {
            what = "objects nest deeper than {} levels (prefabs included)";
            limit = SceneLoader::kMaxDepth;
        } else if (objects_ >= SceneLoader::kMaxObjects) {
            what = "the load makes more than {} objects (prefabs included)";
            limit = SceneLoader::kMaxObjects;
        } else if (instance && instances_ >= SceneLoader::kMaxInstances) {
            what = "the load makes more than {} prefab instances";
            limit = SceneLoader::kMaxInstances;
        } else {
            return false;
        }
        // The message text serves as the key, so each kind of limit is reported once per load
        // however many entries are dropped. It is picked at run time, which is why fmt needs
        // fmt::runtime.
        if (reportedLimits_.insert(what).second)
            Problem(fmt::format("{}: {}: {}; the rest is left out", file, where, fmt::format(fmt::runtime(what), limit)));
        return true;
    }

    // One "fields" or "set" object waiting for SetFields. The fields pointer leads into a prefab
    // or scene document and is not owned, while the file name is copied for later messages.
    struct Pending {
        Ref<Component> component;
        const TypeInfo* type;
        const json* fields;
        Ref<GameObject> anchor;
        std::string file;
    };

    // Creates the objects of a load, which keeps the object count right. In a live scene the first
    // one is switched off before it gets any component; its descendants then sit under an inactive
    // parent, so nothing wakes during the build.
    GameObject& Create(const std::string& name, Transform* parent) {
        ++objects_;
        GameObject& object = scene_.CreateObject(name, parent);
        if (live && !liveRoot) {
            liveRoot = &object;
            object.SetActive(false);
        }
        return object;
    }

    // Needs the finished object, since its path goes into the message. The entry is used in spite
    // of an unknown key.
    void CheckKeys(const json& decl, const std::set<std::string>& allowed, const std::string& file,
                   const GameObject& object) {
        for (const auto& [key, value] : decl.items())
            if (!allowed.count(key)) Problem(fmt::format("{}: {}: unknown key \"{}\"", file, object.Path(), key));
    }

    // name, tag, layer, active and the local pose.
    void Props(GameObject& object, const json& decl, const std::string& file, bool withName) {
        // Each bad value is reported and skipped on its own, so the object keeps what it had: a
        // default, or the prefab's value when this entry belongs to an instance or an override.
        auto bad = [&](const char* key, const std::string& why) {
            Problem(fmt::format("{}: {}: {}: {}", file, object.Path(), key, why));
        };
        if (withName)
            if (auto it = decl.find("name"); it != decl.end()) {
                if (it->is_string())
                    object.name = it->get<std::string>();
                else
                    bad("name", "expected a string, got " + KindOf(*it));
            }
        if (auto it = decl.find("tag"); it != decl.end()) {
            if (it->is_string())
                object.SetTag(it->get<std::string>());
            else
                bad("tag", "expected a string, got " + KindOf(*it));
        }
        if (auto it = decl.find("layer"); it != decl.end()) {
            // The type test comes first because get on a non-number would throw. 31 passes, while
            // 32, -1 and 3.0 are refused, the last because JSON stores it as a floating-point
            // number.
            if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= 31)
                object.SetLayer(it->get<int>());
            else
                bad("layer", "expected a whole number 0..31, got " + it->dump());
        }
        if (auto it = decl.find("active"); it != decl.end()) {
            // For the live root the wish is only noted, and the last one wins: a prefab root with
            // false under an instance with true ends up active once Instantiate applies it.
            if (!it->is_boolean())
                bad("active", "expected true or false, got " + KindOf(*it));
            else if (&object == liveRoot)
                liveRootActive = it->get<bool>();
            else
                object.SetActive(it->get<bool>());
        }
        Transform& t = object.transform();
        // Shared by position and scale. The pose is applied at once instead of being queued, as
        // these values name no other objects, so the context gets no resolver. Only the first
        // problem of a value is reported.
        auto vec = [&](const char* key, auto apply) {
            auto it = decl.find(key);
            if (it == decl.end()) return;
            ReadContext ctx;
            glm::vec3 v{0.0f};
            if (ValueTypeOf<glm::vec3>().FromJson(&v, *it, ctx))
                apply(v);
            else
                bad(key, ctx.problems.empty() ? "unreadable" : ctx.problems.front().message);
        };
        vec("position", [&](const glm::vec3& v) { t.SetLocalPosition(v); });
        vec("scale", [&](const glm::vec3& v) { t.SetLocalScale(v); });
        if (auto it = decl.find("rotation"); it != decl.end()) {
            ReadContext ctx;
            // glm takes w first, so this is the identity rotation.
            glm::quat q{1, 0, 0, 0};
            if (ValueTypeOf<glm::quat>().FromJson(&q, *it, ctx))
                t.SetLocalRotation(q);
            else
                bad("rotation", ctx.problems.empty() ? "unreadable" : ctx.problems.front().message);
        }
    }

    // Components come before children, and children are built recursively in file order. Each
    // component's fields are queued as it is added, so within one plain object its own fields go
    // ahead of those of its descendants.
    void Children(GameObject& object, const json& decl, const Ref<GameObject>& anchor, const std::string& file) {
        if (auto it = decl.find("components"); it != decl.end()) {
            if (!it->is_array())
                Problem(fmt::format("{}: {}: \"components\" must be a list, got {}", file, object.Path(), KindOf(*it)));
            else
                for (const json& c : *it) AddComponent(object, c, anchor, file);
        }
        if (auto it = decl.find("children"); it != decl.end()) {
            if (!it->is_array()) {
                Problem(fmt::format("{}: {}: \"children\" must be a list, got {}", file, object.Path(), KindOf(*it)));
                return;
            }
            // An instance's children are added behind those from the prefab. If the prefab root
            // has two children, the first added one is reported as "#2".
            const int first = object.transform().childCount();
            const std::string base = object.Path();
            int i = 0;
            for (const json& child : *it) {
                const std::string where = fmt::format("{}/#{}", base, first + i++);
                Object(child, &object.transform(), anchor, false, file, where);
            }
        }
    }

    // The component is created right away, but its values are only queued. A failure here drops
    // this one component; the object and its other components go on.
    void AddComponent(GameObject& object, const json& decl, const Ref<GameObject>& anchor, const std::string& file) {
        const std::string at = fmt::format("{}: {}", file, object.Path());
        if (!decl.is_object()) {
            Problem(fmt::format("{}: a component entry must be a JSON object, got {}", at, KindOf(decl)));
            return;
        }
        auto typeIt = decl.find("type");
        if (typeIt == decl.end() || !typeIt->is_string()) {
            Problem(fmt::format("{}: a component entry needs a \"type\" name", at));
            return;
        }
        for (const auto& [key, value] : decl.items())
            if (key != "type" && key != "fields")
                Problem(fmt::format("{} [{}]: unknown key \"{}\"", at, typeIt->get<std::string>(), key));
        std::string error;
        const TypeInfo* type = registry_.Find(typeIt->get<std::string>(), &error);
        if (!type) {
            Problem(fmt::format("{}: {}", at, error));
            return;
        }
        Component* component = nullptr;
        // Types with a create function get a new component. The others are looked up on the
        // object, so an entry can fill a component that is already there but cannot add one.
        if (type->create) {
            // An exception from a component's constructor becomes a content problem, so one
            // failing type does not end the whole load.
            try {
                component = &type->create(object);
            } catch (const std::exception& e) {
                Problem(fmt::format("{} [{}]: making it threw: {}", at, type->name, e.what()));
                return;
            }
        } else {
            component = type->FindOn(object).TryGet();
            if (!component) {
                Problem(fmt::format("{}: {} cannot be added from a file", at, type->name));
                return;
            }
        }
        if (auto it = decl.find("fields"); it != decl.end()) {
            if (!it->is_object())
                Problem(fmt::format("{} [{}]: \"fields\" must be an object, got {}", at, type->name, KindOf(*it)));
            else
                pending_.push_back({Ref<Component>(component), type, &*it, anchor, file});
        }
    }

    // "set": { "Type": { fields } } on an object's existing components.
    void Set(GameObject& object, const json& set, const Ref<GameObject>& anchor, const std::string& file) {
        if (!set.is_object()) {
            Problem(fmt::format("{}: {}: \"set\" must map component types to fields, got {}", file, object.Path(),
                                KindOf(set)));
            return;
        }
        for (const auto& [typeName, fields] : set.items()) {
            const TypeInfo* type = nullptr;
            std::string error;
            // On success this also fills type, which the checks and the queue entry below depend
            // on.
            Ref<Component> component = registry_.FindComponent(object, typeName, &type, &error);
            if (!component) {
                Problem(fmt::format("{}: {}: set: {}", file, object.Path(), error));
                continue;
            }
            if (!fields.is_object()) {
                Problem(fmt::format("{}: {} [{}]: set: expected an object of fields, got {}", file, object.Path(),
                                    type->name, KindOf(fields)));
                continue;
            }
            // Goes to the end of the queue, behind the values from the prefab, so it overrides
            // them field by field and leaves fields it does not mention as the prefab set them.
            pending_.push_back({component, type, &fields, anchor, file});
        }
    }

    void Override(GameObject& root, const std::string& path, const json& entry, const Ref<GameObject>& anchor,
                  const std::string& file) {
        // The path starts below the instance's root, not at the scene root, so one override works
        // wherever the instance is placed.
        Ref<Transform> target = root.transform().Find(path);
        if (!target) {
            Problem(fmt::format("{}: {}: overrides: no object \"{}\" in the prefab instance", file, root.Path(), path));
            return;
        }
        GameObject& object = target->gameObject();
        if (!entry.is_object()) {
            Problem(fmt::format("{}: {}: an override must be a JSON object, got {}", file, object.Path(), KindOf(entry)));
            return;
        }
        CheckKeys(entry, kOverrideKeys, file, object);
        Props(object, entry, file, /*withName=*/true);
        // The anchor stays the instance's root and does not become the overridden object, so "./"
        // means the same throughout one instance entry.
        if (auto it = entry.find("set"); it != entry.end()) Set(object, *it, anchor, file);
    }

    // Paths starting with "./" are looked up from the anchor, others from the scene root. Without
    // an anchor, as for plain scene objects, "./Door" is treated as "Door" from the scene root. An
    // empty result comes with a message in error.
    Ref<GameObject> ResolvePath(const std::string& path, const Ref<GameObject>& anchor, std::string& error) const {
        if (path == "." || path.starts_with("./")) {
            // "." and "./" both leave rest empty and mean the anchor itself; "./Arm/Hand" leaves
            // "Arm/Hand".
            const std::string rest = path.size() > 2 ? path.substr(2) : std::string();
            if (anchor) {
                if (rest.empty()) return anchor;
                if (Ref<Transform> t = anchor->transform().Find(rest)) return Ref<GameObject>(t->gameObject());
                error = fmt::format("no object at path \"{}\" (from {})", path, anchor->Path());
                return {};
            }
            if (rest.empty()) {
                error = "\".\" names no object outside a prefab";
                return {};
            }
            if (Ref<GameObject> found = scene_.Find(rest)) return found;
            error = fmt::format("no object at path \"{}\"", path);
            return {};
        }
        if (Ref<GameObject> found = scene_.Find(path)) return found;
        // At run time a prefab may also name objects of the other loaded scene (the surviving one).
        if (live && Engine::Current())
            if (Ref<GameObject> found = GameObject::Find(path)) return found;
        error = fmt::format("no object at path \"{}\"", path);
        return {};
    }

    SceneLoader& loader_;
    const TypeRegistry& registry_;
    Scene& scene_;
    LoadResult& result_;
    std::vector<Pending> pending_;
    std::vector<std::string> stack_;  // prefabs being built, outermost first
    int depth_ = 0;                   // objects being built, one inside the other
    int objects_ = 0;
    int instances_ = 0;
    std::set<std::string> reportedLimits_;
};

// ---- SceneLoader ----

SceneLoader::SceneLoader(std::string contentDir, const TypeRegistry& registry)
    : contentDir_(std::move(contentDir)), registry_(registry) {}
SceneLoader::~SceneLoader() = default;

// The suffix is appended as text, so a dot in a name survives: "levels/v1.2" gives
// scenes/levels/v1.2.json. The name is not checked here; LoadScene does that before calling.
std::string SceneLoader::ScenePath(const std::string& sceneName) const {
    return (fs::path(contentDir_) / "scenes" / (sceneName + ".json")).string();
}

// Maps each file stem to the files that carry it, over all subfolders, so a prefab can be named
// without its folder. It is built once and stays until ClearCache, so files added later are not
// seen before then.
void SceneLoader::IndexPrefabs() {
    if (indexed_) return;
    indexed_ = true;
    prefabFiles_.clear();
    const fs::path root = fs::path(contentDir_) / "prefabs";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    // The error_code forms are used so that an unreadable folder ends the walk instead of
    // throwing.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            prefabFiles_[it->path().stem().string()].push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the first file and the list in a duplicate
    // message the same on each run.
    for (auto& [name, files] : prefabFiles_) std::sort(files.begin(), files.end());
}

// A name with a slash is taken as a path below prefabs/, a plain one is looked up in the index. An
// unknown name still yields the path directly under prefabs/, which Prefab uses in its "not found"
// message.
std::string SceneLoader::PrefabPath(const std::string& prefab) {
    const fs::path root = fs::path(contentDir_) / "prefabs";
    if (prefab.find('/') != std::string::npos) return (root / (prefab + ".json")).string();
    IndexPrefabs();
    if (auto it = prefabFiles_.find(prefab); it != prefabFiles_.end() && !it->second.empty()) return it->second.front();
    return (root / (prefab + ".json")).string();
}

std::vector<std::string> SceneLoader::PrefabNames() {
    IndexPrefabs();
    std::vector<std::string> names;
    for (const auto& [name, files] : prefabFiles_) names.push_back(name);
    return names;
}

// Returns a pointer owned by the cache, or null with error filled. The pointer stays good until
// ClearCache, because each document has its own heap allocation and later insertions do not move
// it; a build relies on this while nested prefabs are being loaded.
const json* SceneLoader::Prefab(const std::string& name, std::string& error) {
    if (name.empty() || fs::path(name).is_absolute() || name.find("..") != std::string::npos) {
        error = fmt::format("\"{}\" is not a prefab name", name);
        return nullptr;
    }
    IndexPrefabs();
    // Plain names must match exactly one file. A name with a folder skips this test, so it can
    // pick one of two files with the same stem.
    if (name.find('/') == std::string::npos) {
        auto it = prefabFiles_.find(name);
        if (it == prefabFiles_.end()) {
            error = fmt::format("no prefab \"{}\" ({} not found)", name, PrefabPath(name));
            return nullptr;
        }
        if (it->second.size() > 1) {
            std::string files;
            for (const auto& f : it->second) files += (files.empty() ? "" : ", ") + f;
            error = fmt::format("duplicate prefab files for \"{}\": {}", name, files);
            return nullptr;
        }
    }
    const std::string file = PrefabPath(name);
    // The cache is keyed by file, not by the name asked for, and the file is not read again once
    // it is in there. Unlike scenes, an edited prefab shows up only after ClearCache.
    if (auto it = prefabs_.find(file); it != prefabs_.end()) return it->second.get();
    if (auto it = prefabErrors_.find(file); it != prefabErrors_.end()) {
        error = it->second;
        return nullptr;
    }
    std::optional<json> parsed = ReadJsonFile(file, error);
    if (!parsed) {
        // Recognises a missing file by the ending of ReadFileText's message, so the two wordings
        // have to change together. LoadSceneFile depends on the same ending.
        if (error.ends_with("cannot open the file")) error = fmt::format("no prefab \"{}\" ({} not found)", name, file);
        // Failures are kept too: a broken prefab used by many instances is read once, and each use
        // gets the same message.
        prefabErrors_[file] = error;
        return nullptr;
    }
    auto& slot = prefabs_[file];
    slot = std::make_unique<json>(std::move(*parsed));
    return slot.get();
}

// Must not run during a build, since the queued fields point into the prefab documents freed here.
// Scene documents are shared, so a load in progress keeps its own. Resetting the flag makes the
// next lookup scan the folder again.
void SceneLoader::ClearCache() {
    prefabs_.clear();
    prefabErrors_.clear();
    scenes_.clear();
    indexed_ = false;
}

// Keeps the latest scene documents, most recently used first, and reuses one when both file and
// text match, which saves the parsing but not the reading.
std::shared_ptr<const json> SceneLoader::SceneDocument(const std::string& file, std::string text, std::string& error) {
    auto kept = std::find_if(scenes_.begin(), scenes_.end(), [&](const KeptScene& k) { return k.file == file; });
    if (kept != scenes_.end() && kept->text == text) {
        // Moves the hit to the front and shifts the ones before it back by one: with A, B, C, D
        // kept and C asked for, the order becomes C, A, B, D.
        std::rotate(scenes_.begin(), kept, kept + 1);
        return scenes_.front().document;
    }
    // Rewritten or never seen: parse it. A file that is not JSON is not kept, so that every load
    // that meets it reports it.
    if (kept != scenes_.end()) scenes_.erase(kept);
    std::optional<json> parsed = ParseJsonText(file, text, error);
    if (!parsed) return nullptr;
    auto document = std::make_shared<const json>(std::move(*parsed));
    // The text is moved only now, after parsing has used it. Dropping the last entry below removes
    // the least recently used scene; a load still holding that document keeps it alive.
    scenes_.insert(scenes_.begin(), KeptScene{file, std::move(text), document});
    if (scenes_.size() > kKeptScenes) scenes_.pop_back();
    return document;
}

// Checks the name before it becomes a path. A refused name sets fileFailed and leaves the scene
// untouched.
LoadResult SceneLoader::LoadScene(Scene& scene, const std::string& sceneName) {
    if (!ValidSceneName(sceneName)) {
        LoadResult result;
        result.problems.push_back(fmt::format("{}: \"{}\" is not a scene name (a path below scenes/ without \"..\")",
                                              (fs::path(contentDir_) / "scenes").string(), sceneName));
        Log::Error(result.problems.back());
        result.fileFailed = true;
        return result;
    }
    return LoadSceneFile(scene, ScenePath(sceneName));
}

LoadResult SceneLoader::LoadSceneFile(Scene& scene, const std::string& file) {
    std::string error;
    // The bytes are read every time, so a file rewritten between two loads is never served stale.
    // The document is held here: the build keeps pointers into it until it is done.
    std::shared_ptr<const json> document;
    if (std::optional<std::string> text = ReadFileText(file, error)) document = SceneDocument(file, std::move(*text), error);
    if (!document) {
        LoadResult result;
        if (error.ends_with("cannot open the file")) error = fmt::format("{}: no such scene file", file);
        Log::Error(error);
        result.problems.push_back(error);
        result.fileFailed = true;
        return result;
    }
    return LoadSceneJson(scene, *document, file);
}

// Builds into a scene from a document already in memory. The build's live flag stays false, so no
// root is held back as inactive and references are looked up in this scene alone. Waking the
// objects is left to the scene's GoLive.
LoadResult SceneLoader::LoadSceneJson(Scene& scene, const json& document, const std::string& file) {
    LoadResult result;
    SceneBuild build(*this, scene, result);
    auto objects = document.is_object() ? document.find("objects") : document.end();
    // Without an "objects" list there is nothing to build, so this counts as a failed file, while
    // an unknown key next to the list is only reported.
    if (!document.is_object() || objects == document.end() || !objects->is_array()) {
        build.Problem(fmt::format("{}: a scene file is an object {{ \"objects\": [ ... ] }}", file));
        result.fileFailed = true;
        return result;
    }
    for (const auto& [key, value] : document.items())
        if (key != "objects") build.Problem(fmt::format("{}: unknown key \"{}\"", file, key));
    int i = 0;
    for (const json& decl : *objects) build.Object(decl, nullptr, {}, false, file, fmt::format("/#{}", i++));
    // Has to follow the whole loop: a field of the first object may name the last one.
    build.SetFields();
    return result;
}

// The parent's scene takes precedence over the scene argument, and with neither the engine's
// active scene is used. A caller that passes no result still gets the problems in the log.
Ref<GameObject> SceneLoader::Instantiate(const std::string& prefab, Transform* parent, Scene* scene,
                                         LoadResult* result) {
    Scene* target = parent ? &parent->gameObject().scene() : scene;
    if (!target) {
        if (!Engine::Current()) {
            Log::Errorf("Instantiate(\"{}\"): no engine is running", prefab);
            return {};
        }
        target = &Engine::Get().activeScene();
    }
    LoadResult local;
    LoadResult& res = result ? *result : local;
    SceneBuild build(*this, *target, res);
    build.live = target->live();
    // A one-key instance entry, so a prefab made at run time goes through the same code as one
    // placed in a scene file.
    const json decl = {{"prefab", prefab}};
    GameObject* root = build.Instance(decl, parent, fmt::format("Instantiate(\"{}\")", prefab),
                                      parent ? parent->gameObject().Path() : std::string("(root)"));
    if (!root) return {};
    // Fields are filled while the root is still inactive, so Awake and OnEnable see the loaded
    // values and not the defaults.
    build.SetFields();
    // Taken before the activation below, which can run component callbacks that may destroy the
    // object; the raw pointer could not be turned into a handle afterwards.
    const Ref<GameObject> handle(root);
    // Applies the held-back "active" value. Without one the object becomes active, so a root
    // marked false is returned without having been woken.
    if (build.live) root->SetActive(build.liveRootActive.value_or(true));
    return handle;
}

// Returns the usable entries in file order. A bad entry is reported and left out while the rest
// are still read; with a null result the problems go to the log alone.
std::vector<SceneLoader::BuildEntry> SceneLoader::ReadBuildList(LoadResult* result) const {
    std::vector<BuildEntry> entries;
    auto problem = [&](std::string text) {
        Log::Error(text);
        if (result) result->problems.push_back(std::move(text));
    };
    const std::string file = (fs::path(contentDir_) / "build.json").string();
    std::string error;
    std::optional<json> document = ReadJsonFile(file, error);
    if (!document) {
        problem(error);
        if (result) result->fileFailed = true;
        return entries;
    }
    auto scenes = document->is_object() ? document->find("scenes") : document->end();
    if (!document->is_object() || scenes == document->end() || !scenes->is_array()) {
        problem(fmt::format("{}: build.json is an object {{ \"scenes\": [ {{ \"name\": ..., \"index\": ... }} ] }}", file));
        return entries;
    }
    std::set<std::string> names;
    std::set<int> indexes;
    int i = 0;
    for (const json& entry : *scenes) {
        const std::string at = fmt::format("{}: scenes.{}", file, i++);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            problem(fmt::format("{}: a scene entry needs a \"name\"", at));
            continue;
        }
        BuildEntry e;
        e.name = entry["name"].get<std::string>();
        // A flag instead of an early continue, so several faults in one entry are reported in the
        // same run.
        bool good = true;
        if (!ValidSceneName(e.name)) {
            problem(fmt::format("{}: \"{}\" is not a scene name (a path below scenes/ without \"..\")", at, e.name));
            good = false;
        }
        for (const auto& [key, value] : entry.items())
            if (key != "name" && key != "index") {
                problem(fmt::format("{}: unknown key \"{}\"", at, key));
            }
        if (auto it = entry.find("index"); it != entry.end()) {
            // The range is tested on a long long before the value is narrowed to int, so a huge
            // number is refused instead of being cut down to a valid-looking index.
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 100000) {
                problem(fmt::format("{}: \"index\" must be a whole number 0 or more, got {}", at, it->dump()));
                good = false;
            } else {
                e.index = it->get<int>();
            }
        }
        if (!names.insert(e.name).second) {
            problem(fmt::format("{}: the scene \"{}\" is listed twice", at, e.name));
            good = false;
        }
        // Negative indexes are not entered in the set, so they cannot clash with each other.
        if (e.index >= 0 && !indexes.insert(e.index).second) {
            problem(fmt::format("{}: the build index {} is used twice", at, e.index));
            good = false;
        }
        if (good) entries.push_back(std::move(e));
    }
    // The game starts with build index 0; without it the player would face an empty scene.
    if (std::none_of(entries.begin(), entries.end(), [](const BuildEntry& e) { return e.index == 0; }))
        problem(fmt::format("{}: no scene has build index 0, the scene the game starts with", file));
    return entries;
}

SceneLoader* SceneLoader::Current() { return CurrentLoader().get(); }
// Replaces the previous loader. That one lives on as long as something else shares it, such as the
// builders RegisterContentScenes handed out.
void SceneLoader::SetCurrent(std::shared_ptr<SceneLoader> loader) { CurrentLoader() = std::move(loader); }

// Only the build list is read here, so the returned result covers build.json; a scene file is read
// when its builder runs, and its problems come up then.
LoadResult RegisterContentScenes(SceneManager& scenes, const std::string& contentDir, const TypeRegistry& registry) {
    auto loader = std::make_shared<SceneLoader>(contentDir, registry);
    SceneLoader::SetCurrent(loader);
    LoadResult result;
    for (const auto& entry : loader->ReadBuildList(&result)) {
        // A copy, because the builder outlives both the loop and the list the entry belongs to.
        const std::string name = entry.name;
        // The builder keeps the loader alive. A faulty scene still loads what it can (the scene
        // manager then notes that it loaded with errors); a missing or unreadable file builds nothing.
        scenes.Register(name, entry.index, [loader, name](Scene& scene) { return loader->LoadScene(scene, name).ok(); });
    }
    return result;
}

Ref<GameObject> Instantiate(const std::string& prefab, Transform* parent) {
    SceneLoader* loader = SceneLoader::Current();
    if (!loader) {
        Log::Errorf("Instantiate(\"{}\"): no content is loaded (RegisterContentScenes was not called)", prefab);
        return {};
    }
    return loader->Instantiate(prefab, parent);
}

}  // namespace engine
