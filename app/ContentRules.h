#pragma once
// The game's own content rules: what the loader cannot know about a scene because it takes knowing what
// the components do at run time. Each rule names the component and the field it looks at and says why it
// matters; `schoolday --check-content` runs them over every scene file after the loader's own checks, and
// `schoolday --check-content --types` also lists every registered type with the place a shipped scene
// gives it (or the reason it has none).
//
// A problem reads like the loader's own, with the rule's name after the field:
//     content/scenes/MainScene.json: /GameManager [PlayerSwitching].Players: distinct-entries: "/Player" is listed 2 times (...)

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Scene;
class TypeRegistry;
struct CheckedScene;
}  // namespace engine

namespace app {

class RuleContext;

// One row of the table.
struct ContentRule {
    std::string_view name;       // "distinct-entries": what kind of promise it checks
    std::string_view component;  // the component type it looks at, as scene files name it
    std::string_view field;      // the field (a dotted path into records, or a child's name in quotes)
    std::string_view reason;     // why the game needs it
    void (*check)(RuleContext& context, const ContentRule& rule);
};

// Every rule, in the order they run.
const std::vector<ContentRule>& ContentRules();

// The check of the rows that name one plain reference field (a dotted path into records allowed): every
// component of the row's type has it set.
void RequireReference(RuleContext& context, const ContentRule& rule);

// What rules note in one scene for a check that needs another scene: the shop's items (in the shop scene)
// index the playable characters (in the play scene).
struct ContentFacts {
    struct Listed {
        std::string where;  // "FILE: PATH" of the list
        std::size_t size;
    };
    std::vector<Listed> shops;    // gameplay.bikes
    std::vector<Listed> players;  // PlayerSwitching.Players, camSettings and CameraButton (the shortest)
    // The problems once every scene was seen.
    std::vector<std::string> Problems() const;
};

// What the rules see of one scene, and where they write what they find.
class RuleContext {
public:
    RuleContext(const engine::Scene& scene, std::string file, const engine::TypeRegistry& registry,
                ContentFacts* facts = nullptr);

    // Where cross-scene facts go; null when the scene is checked alone.
    ContentFacts* facts() const { return facts_; }
    const std::string& file() const { return file_; }

    const engine::Scene& scene() const { return scene_; }
    const engine::TypeRegistry& registry() const { return registry_; }

    // The characters the player may play: the distinct live entries of PlayerSwitching.Players; in a
    // scene without one, the objects tagged "Player" that carry a PlayerController.
    const std::vector<engine::GameObject*>& Players() const { return players_; }
    // The levels (1..10) whose level group holds the object; empty for the world every level shares.
    std::vector<int> LevelsOf(const engine::GameObject& object) const;
    // "" for the world, else " (level 2)" or " (levels 1, 10)": where a problem bites.
    std::string LevelNote(const engine::GameObject& object) const;

    // Adds "FILE: PATH [COMPONENT].FIELD: RULE: message".
    void Report(const ContentRule& rule, const engine::GameObject& object, const std::string& message);
    // The same for a field other than the rule's own (one rule looking at several fields of a component).
    void Report(const ContentRule& rule, const engine::GameObject& object, std::string_view field,
                const std::string& message);
    const std::vector<std::string>& problems() const { return problems_; }

private:
    const engine::Scene& scene_;
    std::string file_;
    const engine::TypeRegistry& registry_;
    ContentFacts* facts_;
    std::vector<engine::GameObject*> players_;
    std::vector<std::pair<int, const engine::GameObject*>> levelGroups_;
    std::vector<std::string> problems_;
};

// Runs every rule on one loaded scene (noting cross-scene facts in `facts` when given).
std::vector<std::string> CheckSceneRules(const engine::CheckedScene& scene, const engine::TypeRegistry& registry,
                                         ContentFacts* facts = nullptr);

// Registered types that a shipped scene need not place, each with its reason.
const std::map<std::string, std::string, std::less<>>& UnplacedTypeReasons();

// Where each registered type is used: the first object of a shipped scene carrying it.
class TypePlaces {
public:
    // Notes the types of every object of a shipped scene (the first use of a type is kept).
    void Note(const engine::Scene& scene, const std::string& sceneName, const engine::TypeRegistry& registry);
    // "MainScene:/GameManager", or empty when no shipped scene uses the type.
    std::string PlaceOf(const std::string& type) const;

    // One line a registered type: "TYPE  MainScene:/Path" or "TYPE  none: REASON" (or "none: no reason
    // given"), sorted by type.
    std::vector<std::string> Lines(const engine::TypeRegistry& registry,
                                   const std::map<std::string, std::string, std::less<>>& reasons) const;
    // A problem for each registered type that no shipped scene uses and that has no reason, and for each
    // reason given for a type that is placed after all or not registered at all.
    std::vector<std::string> Problems(const engine::TypeRegistry& registry,
                                      const std::map<std::string, std::string, std::less<>>& reasons) const;

private:
    std::map<std::string, std::string> places_;
};

// The whole check: the loader's problems, the rules' problems on every scene, then (with `checkTypes`) the
// type placements, which only the game's own content folder is expected to meet. `places`, when given,
// receives what the shipped scenes use (for --types).
std::vector<std::string> CheckGameContent(const std::string& contentDir, const engine::TypeRegistry& registry,
                                          TypePlaces* places = nullptr, bool checkTypes = true);

}  // namespace app
