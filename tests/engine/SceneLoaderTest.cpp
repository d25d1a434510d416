/*
 * Writes small content folders of JSON, loads them through SceneLoader and checks both the objects
 * that come out and the exact wording of the problems. Write puts files below the fixture's dir, a
 * loader reads them with the fixture's registry, objects are built into a Scene, and their fields
 * are filled in afterwards, when references can be resolved. Faults are gathered in
 * LoadResult::problems while the rest still loads; fileFailed marks a file that gave nothing.
 * Component types must be registered before a file naming them is loaded. Later tests run the same
 * faults through CheckContent and the animator and timeline readers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/BoundCall.h"
#include "engine/ContentCheck.h"
#include "engine/EngineTypes.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/TimelineAsset.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
namespace fs = std::filesystem;

namespace {
namespace Managers {

// The component the test files fill in. Its namespace matters: a file may write "Pointer" or
// "Managers::Pointer" and both find this type, while problems print the full name in brackets.
class Pointer : public Behaviour {
public:
    Ref<Transform> point;
    Ref<GameObject> target;
    Ref<Pointer> other;
    std::vector<Ref<GameObject>> items;
    float speed = 1;
    bool isUpdated = false;
    std::vector<BoundCall> onClick;

    // These four are not in describe, so no file can set them; they record what ran. level starts
    // at -1, a value no binding in these tests passes, so an operation that did not run can be
    // told from one that did.
    int level = -1;
    std::string said;
    bool awokeWithPoint = false;
    int awakes = 0;

    void Awake() override {
        ++awakes;
        // Taken inside Awake because a later look at point could not tell whether the reference
        // was set before the component woke or after.
        awokeWithPoint = point != nullptr;
    }
    void LoadLevel(int i) { level = i; }
    void Say(const std::string& s) { said = s; }

    // The strings are the keys and operation names that content uses, so changing one breaks files
    // that still use the old name. The operation's parameter type counts too: LoadLevel takes an
    // int, and a binding without an argument is refused for that reason.
    static void describe(Fields& f) {
        f.field("point", &Pointer::point);
        f.field("target", &Pointer::target);
        f.field("other", &Pointer::other);
        f.field("items", &Pointer::items);
        f.field("speed", &Pointer::speed);
        f.field("isUpdated", &Pointer::isUpdated);
        f.field("onClick", &Pointer::onClick);
        f.op("LoadLevel", &Pointer::LoadLevel);
        f.op("Say", &Pointer::Say);
    }
};

// Has no describe, and can still be registered and added from a file by its name.
class Plain : public Behaviour {};

}  // namespace Managers

using Managers::Pointer;

// A content folder of its own for each test.
class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest() {
        // The process id and the test's name keep two runs at the same time out of each other's
        // folder. What an earlier run with the same id may have left is removed first, since a
        // stray prefab or scene would add problems of its own.
        dir = fs::temp_directory_path() /
              fmt::format("schoolday-loader-{}-{}", getpid(),
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "prefabs");
        // Files here also name the engine's own components, such as Transform in Bad.json, so
        // those types go in beside the two test types.
        RegisterEngineTypes(registry);
        registry.Register<Pointer>();
        registry.Register<Managers::Plain>();
    }
    ~SceneLoaderTest() override {
        // The current loader is static and would otherwise outlive the test, pointing to content
        // in a folder that is about to be deleted.
        SceneLoader::SetCurrent(nullptr);
        std::error_code ec;
        // The overload with an error code reports failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(dir, ec);
    }

    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        // Opening the file truncates it, so a second Write to the same path replaces the content.
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a loader opens it.
        std::ofstream(dir / relative) << text;
    }
    std::string File(const std::string& relative) const { return (dir / relative).string(); }

    static bool Has(const LoadResult& r, const std::string& text) {
        // Compares whole strings, so a problem with the right start and a different ending does
        // not count.
        for (const auto& p : r.problems)
            if (p == text) return true;
        return false;
    }
    static std::string All(const LoadResult& r) {
        std::string out;
        for (const auto& p : r.problems) out += p + "\n";
        return out;
    }

    // Throws instead of asserting because it has to return a reference, and gtest's ASSERT macros
    // need a void function. gtest turns the exception into a failure of the test, with the path in
    // it. The reference is good only as long as the scene keeps the object.
    Pointer& PointerAt(Scene& scene, const std::string& path) {
        Ref<GameObject> o = scene.Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        Ref<Pointer> p = o->GetComponent<Pointer>();
        if (!p) throw std::runtime_error("no Pointer on " + path);
        return *p;
    }

    // A test's own SceneLoader and Scene are locals and go before these members, so the engine and
    // the registry they were given are still there when they are destroyed.
    TestWorld world;
    TypeRegistry registry;
    fs::path dir;
};

TEST_F(SceneLoaderTest, ReferencesResolveOnceEveryObjectExists) {
    // "A" comes first and points at "B", which is not built yet when A's entry is read, so
    // resolving on the spot would fail. The path "/B" fills both a GameObject reference and a
    // Pointer reference: the field's type decides what is taken from the object. "/B/#0" means the
    // first child of B, whatever its name.
    Write("scenes/S.json", R"({ "objects": [
        { "name": "A", "components": [ { "type": "Pointer", "fields": {
            "point": "/B/Child", "target": "/B", "other": "/B", "items": ["/B/#0", null, "/A"] } } ] },
        { "name": "B", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
          "components": [ { "type": "Managers::Pointer" } ],
          "children": [ { "name": "Child", "active": false } ] }
    ] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "S", -1);
    const LoadResult result = loader.LoadScene(scene, "S");
    EXPECT_TRUE(result.ok()) << All(result);

    Pointer& a = PointerAt(scene, "/A");
    Ref<GameObject> b = scene.Find("/B");
    ASSERT_TRUE(b);
    EXPECT_EQ(a.point, &b->transform().GetChild(0));
    EXPECT_EQ(a.target, b.Get());
    EXPECT_EQ(a.other, &PointerAt(scene, "/B"));
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[0]->Path(), "/B/Child");
    // A null in a list keeps its place as an empty reference, so the entry after it is still
    // number 2.
    EXPECT_EQ(a.items[1], nullptr);
    EXPECT_EQ(a.items[2]->Path(), "/A");
    EXPECT_EQ(a.speed, 1);  // not mentioned: the code default
    EXPECT_EQ(a.awakes, 0);  // nothing runs before the scene goes live

    EXPECT_EQ(b->tag(), "Player");
    EXPECT_EQ(b->layer(), 8);
    EXPECT_EQ(b->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(b->transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(b->transform().localScale(), glm::vec3(2, 2, 2));
    EXPECT_FALSE(b->transform().GetChild(0).gameObject().activeSelf());
}

TEST_F(SceneLoaderTest, EveryProblemNamesFileObjectAndFieldAndTheRestStillLoads) {
    // Faults of different kinds are put beside values that are right, some on the same object or
    // in the same list, to show that a fault costs only its own key, entry or field.
    Write("scenes/Bad.json", R"({ "objects": [
        { "name": "GameManager", "colour": "red", "layer": 40, "components": [ { "type": "Nope" } ],
          "children": [ { "name": "Canvas", "components": [ { "type": "Pointer", "fields": {
              "point": "/Nope", "speed": "fast", "zzz": 1, "items": ["/GameManager", "/Missing"], "isUpdated": true } } ] },
            "not an object" ] },
        { "name": "Next", "components": [ { "type": "Transform", "fields": { "localPosition": [1, 1] } },
                                         { "type": "Pointer", "fields": { "speed": 3 } }, { "kind": "Pointer" } ] }
    ] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "Bad", -1);
    const LoadResult result = loader.LoadScene(scene, "Bad");
    const std::string f = File("scenes/Bad.json");
    // Order counts, as the lists are compared whole. Problems met while objects are built come
    // first, and those of fields follow in a later pass; that is why the missing type on /Next
    // stands before the fields of /GameManager/Canvas. An entry that cannot give a name is called
    // by its index: the string is child 1, so it is /GameManager/#1.
    const std::vector<std::string> expected = {
        f + ": /GameManager: unknown key \"colour\"",
        f + ": /GameManager: layer: expected a whole number 0..31, got 40",
        f + ": /GameManager: unknown component type \"Nope\"",
        f + ": /GameManager/#1: an object entry must be a JSON object, got a string",
        f + ": /Next: a component entry needs a \"type\" name",
        // Fields follow in name order.
        f + ": /GameManager/Canvas [Managers::Pointer].items.1: no object at path \"/Missing\"",
        f + ": /GameManager/Canvas [Managers::Pointer].point: no object at path \"/Nope\"",
        f + ": /GameManager/Canvas [Managers::Pointer].speed: expected a number, got the string \"fast\"",
        f + ": /GameManager/Canvas [Managers::Pointer].zzz: no field \"zzz\"",
        f + ": /Next [engine::Transform].localPosition: expected a list of 3 numbers, got a list",
    };
    EXPECT_EQ(result.problems, expected) << All(result);
    // Each problem also goes to the log as an error, with the same text as in the result.
    for (const auto& p : expected) EXPECT_TRUE(world.ErrorLogged(p)) << p;

    // What was right is there.
    Pointer& canvas = PointerAt(scene, "/GameManager/Canvas");
    EXPECT_TRUE(canvas.isUpdated);
    // The string "fast" was refused, so the default from the class stays. In the same way the
    // unresolved second item keeps its slot, and the list still has two entries.
    EXPECT_EQ(canvas.speed, 1);
    ASSERT_EQ(canvas.items.size(), 2u);
    EXPECT_EQ(canvas.items[0]->Path(), "/GameManager");
    EXPECT_EQ(PointerAt(scene, "/Next").speed, 3);
}

TEST_F(SceneLoaderTest, UnreadableFilesAreErrorsNamingTheFile) {
    Write("scenes/Broken.json", "{ \"objects\": [\n  { \"name\": \"A\" }\n  { \"name\": \"B\" }\n] }");
    Write("scenes/Shape.json", R"({ "things": [] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "X", -1);

    LoadResult broken = loader.LoadScene(scene, "Broken");
    ASSERT_EQ(broken.problems.size(), 1u);
    EXPECT_TRUE(broken.fileFailed);
    EXPECT_TRUE(broken.problems[0].starts_with(File("scenes/Broken.json") + ": malformed JSON: parse error at line 3, column 3"))
        << broken.problems[0];

    // The same Scene serves all three loads. That works because a load that fails this early
    // builds nothing, which the count of 0 objects at the end confirms.
    LoadResult missing = loader.LoadScene(scene, "Nowhere");
    EXPECT_TRUE(missing.fileFailed);
    EXPECT_EQ(missing.problems, std::vector<std::string>{File("scenes/Nowhere.json") + ": no such scene file"});

    LoadResult shape = loader.LoadScene(scene, "Shape");
    // Shape.json is valid JSON without an "objects" list, so it passes the parser and is refused
    // for its form.
    EXPECT_EQ(shape.problems,
              std::vector<std::string>{File("scenes/Shape.json") + ": a scene file is an object { \"objects\": [ ... ] }"});
    EXPECT_EQ(scene.objectCount(), 0u);
}

// Parsed scene files are kept between loads: a rewrite at the same path (even of the same size, within
// the same second) must still be seen, and a faulty file must be reported by every load that meets it.
TEST_F(SceneLoaderTest, EveryLoadSeesTheFileAsItIsNow) {
    // One loader serves all the rounds below. A new one for each load could hide a stale copy, as
    // it would have nothing kept from before.
    SceneLoader loader(dir.string(), registry);
    const std::string file = File("scenes/S.json");
    auto load = [&](const std::string& text) {
        Write("scenes/S.json", text);
        // Each load gets an empty scene, or objects of earlier rounds would add to the count. It
        // is returned together with the result because the references checked later point into it.
        auto scene = std::make_unique<Scene>(world.engine(), "S", -1);
        LoadResult result = loader.LoadScene(*scene, "S");
        return std::make_pair(std::move(scene), std::move(result));
    };
    const std::string a = R"({ "objects": [ { "name": "A", "components": [ { "type": "Pointer", "fields": {
        "point": "/A/Hand", "speed": 5 } } ], "children": [ { "name": "Hand" } ] } ] })";
    const std::string b = R"({ "objects": [ { "name": "B", "components": [ { "type": "Pointer", "fields": {
        "point": "/B/Hand", "speed": 7 } } ], "children": [ { "name": "Hand" } ] } ] })";
    // The two texts differ only in the letter of the name and the digit of the speed. Equal size
    // is a precondition of the test: a loader that compared sizes alone would otherwise notice the
    // rewrite and pass.
    ASSERT_EQ(a.size(), b.size());

    // The pointers tell which text is in use, and the expected name and speed follow from that: 5
    // for a, 7 for b. Going back to a at the end also catches a loader that would take up an
    // answer it had kept for the path earlier.
    for (const std::string* text : {&a, &a, &b, &a}) {  // the same file twice, then rewritten, then back
        const std::string name = text == &a ? "/A" : "/B";
        SCOPED_TRACE(name);
        auto [scene, result] = load(*text);
        EXPECT_TRUE(result.ok()) << All(result);
        EXPECT_EQ(scene->objectCount(), 2u);
        Pointer& p = PointerAt(*scene, name);
        EXPECT_EQ(p.speed, text == &a ? 5 : 7);
        ASSERT_TRUE(p.point);
        // The reference must lead to the Hand of this scene, even when the file was already parsed
        // for an earlier one.
        EXPECT_EQ(p.point->gameObject().Path(), name + "/Hand");
    }

    // problem is only the start of the expected text, so a case can leave out the parser's own
    // wording.
    struct Faulty {
        std::string text;
        std::string problem;
        bool fileFailed;
    };
    const std::vector<Faulty> faults = {
        {R"({ "objects": [ { "name": "A" } )", file + ": malformed JSON: ", true},
        {R"({ "objects": [ { "name": "A", "colour": 1 } ] })", file + ": /A: unknown key \"colour\"", false},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Pointer", "fields": { "point": "/Nope" } } ] } ] })",
         file + ": /A [Managers::Pointer].point: no object at path \"/Nope\"", false},
    };
    for (const Faulty& f : faults) {
        SCOPED_TRACE(f.text);
        // The second round writes the same text again. A loader that kept the parsed file but not
        // its problems would come back without any here.
        for (int round = 0; round < 2; ++round) {
            auto [scene, result] = load(f.text);
            ASSERT_EQ(result.problems.size(), 1u) << All(result);
            EXPECT_TRUE(result.problems[0].starts_with(f.problem)) << result.problems[0];
            EXPECT_EQ(result.fileFailed, f.fileFailed);
            // A file that cannot be parsed leaves the scene empty; one with a wrong key or
            // reference still gives its object "A".
            EXPECT_EQ(scene->objectCount(), f.fileFailed ? 0u : 1u);
        }
    }
    // After the faults a good text at the same path must load without problems, so a failure is
    // not kept either.
    auto [scene, result] = load(b);  // mended again
    EXPECT_TRUE(result.ok()) << All(result);
    EXPECT_TRUE(scene->Find("/B"));
}

TEST_F(SceneLoaderTest, PrefabInstancesTakeTheirOverridesAndReferToTheirOwnParts) {
    // Paths starting with "." count from the root of the prefab instance, not from the object that
    // holds the component: Handle's "./Frame/#1" finds Frame beside it, not below it, and gives
    // "R". A plain "." is the root itself. The file also opens with a // comment, which the loader
    // has to accept.
    Write("prefabs/Door.json", R"(// a door with a handle
    { "name": "Door", "tag": "Door",
      "components": [ { "type": "Pointer", "fields": { "speed": 2, "point": "./Handle", "target": "." } } ],
      "children": [
        { "name": "Handle", "components": [ { "type": "Pointer", "fields": { "target": "./Frame/#1" } } ] },
        { "name": "Frame", "children": [ { "name": "L" }, { "name": "R" } ] } ] })");
    // "set" changes fields on the instance's root, while "overrides" reaches objects inside it by
    // their path from the root. The second door names the component once as "Pointer" and once in
    // full, and picks a child once by name and once by index. "components" and "children" add to
    // what the prefab has.
    Write("scenes/S.json", R"({ "objects": [
        { "name": "Plain" },
        { "prefab": "Door" },
        { "prefab": "Door", "name": "Door 2", "position": [4, 0, 2], "rotation": [0, 90, 0], "active": false,
          "set": { "Pointer": { "isUpdated": true, "other": "./Handle" } },
          "overrides": {
            "Handle": { "active": false, "set": { "Managers::Pointer": { "speed": 7 } } },
            "Frame/#0": { "name": "Left", "position": [0, 1, 0] } },
          "components": [ { "type": "Plain" } ],
          "children": [ { "name": "Sign" } ] }
    ] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "S", -1);
    const LoadResult result = loader.LoadScene(scene, "S");
    EXPECT_TRUE(result.ok()) << All(result);

    Pointer& first = PointerAt(scene, "/Door");
    EXPECT_EQ(first.speed, 2);
    EXPECT_FALSE(first.isUpdated);
    EXPECT_EQ(first.point->gameObject().Path(), "/Door/Handle");
    EXPECT_EQ(first.target->Path(), "/Door");
    // "#1" counts from 0, so it is the second child of Frame.
    EXPECT_EQ(PointerAt(scene, "/Door/Handle").target->Path(), "/Door/Frame/R");

    Ref<GameObject> second = scene.Find("/Door 2");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(second->tag(), "Door");
    EXPECT_EQ(second->transform().localPosition(), glm::vec3(4, 0, 2));
    EXPECT_NEAR(second->transform().localEulerAngles().y, 90, 1e-3);
    Pointer& root = PointerAt(scene, "/Door 2");
    EXPECT_EQ(root.speed, 2);  // from the prefab
    EXPECT_TRUE(root.isUpdated);  // from the instance
    EXPECT_EQ(root.point->gameObject().Path(), "/Door 2/Handle");  // its own handle, not the first door's
    EXPECT_EQ(root.other->gameObject().Path(), "/Door 2/Handle");
    Pointer& handle = PointerAt(scene, "/Door 2/Handle");
    EXPECT_EQ(handle.speed, 7);
    EXPECT_FALSE(handle.gameObject().activeSelf());
    // The overrides changed the active flag and the speed of this handle; the target the prefab
    // gave it is still resolved, and within the second door.
    EXPECT_EQ(handle.target->Path(), "/Door 2/Frame/R");
    EXPECT_TRUE(scene.Find("/Door 2/Frame/Left"));
    EXPECT_EQ(scene.Find("/Door 2/Frame/Left")->transform().localPosition(), glm::vec3(0, 1, 0));
    EXPECT_TRUE(second->GetComponent<Managers::Plain>());
    // The prefab's own children come first, Handle at 0 and Frame at 1, so a child added by the
    // instance is at 2.
    EXPECT_EQ(second->transform().GetChild(2).gameObject().name, "Sign");
    EXPECT_TRUE(scene.Find("/Door/Frame/L"));  // the first instance is untouched
}

TEST_F(SceneLoaderTest, PrefabProblemsAreErrorsNotCrashes) {
    // A holds B and B holds A, so building either without a check would never end.
    Write("prefabs/A.json", R"({ "name": "A", "children": [ { "prefab": "B" } ] })");
    Write("prefabs/B.json", R"({ "name": "B", "children": [ { "prefab": "A" } ] })");
    Write("prefabs/Dup.json", R"({ "name": "Dup" })");
    Write("prefabs/more/Dup.json", R"({ "name": "Dup" })");
    Write("prefabs/Broken.json", R"({ "name": )");
    Write("prefabs/Good.json", R"({ "name": "Good", "children": [ { "name": "Part" } ] })");
    Write("prefabs/Variant.json", R"({ "prefab": "Good", "name": "Variant", "overrides": { "Part": { "name": "Piece" } } })");
    // The entries that fail as a whole have no name to show, so their problems call them by index:
    // /#1 for "Dup", /#2 for "Missing", /#3 for "Broken". "Good" is built, and its two problems
    // use its path.
    Write("scenes/S.json", R"({ "objects": [
        { "prefab": "A" }, { "prefab": "Dup" }, { "prefab": "Missing" }, { "prefab": "Broken" },
        { "prefab": "Good", "overrides": { "Nope": { "active": false } }, "set": { "Pointer": {} } },
        { "prefab": "more/Dup" }, { "prefab": "Variant" }
    ] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "S", -1);
    const LoadResult result = loader.LoadScene(scene, "S");
    const std::string s = File("scenes/S.json");
    const std::string b = File("prefabs/B.json");
    // The file named is B.json because the entry that closes the circle is written there, not in
    // the scene. /A/B/#0 is the place of that entry in the tree, and the brackets give the way
    // round.
    EXPECT_TRUE(Has(result, b + ": /A/B/#0: the prefab \"A\" contains itself (A -> B -> A)")) << All(result);
    // The short name fits a file directly in prefabs/ and one in a folder below it. Neither is
    // preferred: the instance is refused and both files are listed.
    EXPECT_TRUE(Has(result, s + ": /#1: duplicate prefab files for \"Dup\": " + File("prefabs/Dup.json") + ", " +
                                File("prefabs/more/Dup.json")))
        << All(result);
    EXPECT_TRUE(Has(result, s + ": /#2: no prefab \"Missing\" (" + File("prefabs/Missing.json") + " not found)"))
        << All(result);
    // The text of Broken.json is 10 characters long, so the parser meets its end at column 11.
    // This problem carries two places: the entry that asked for the prefab, then the prefab file
    // itself.
    EXPECT_TRUE(Has(result, s + ": /#3: " + File("prefabs/Broken.json") + ": malformed JSON: parse error at line 1, column 11: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"))
        << All(result);
    EXPECT_TRUE(Has(result, s + ": /Good: overrides: no object \"Nope\" in the prefab instance")) << All(result);
    // The "Pointer" object in "set" is empty, and still counts as naming a component that has to
    // be there.
    EXPECT_TRUE(Has(result, s + ": /Good: set: /Good has no Managers::Pointer")) << All(result);
    // One for the cycle and one each for Dup, Missing and Broken, and two for Good. The entries
    // "more/Dup" and "Variant" must add none.
    EXPECT_EQ(result.problems.size(), 6u) << All(result);
    EXPECT_TRUE(scene.Find("/A/B"));  // the cycle is cut where it closes
    EXPECT_TRUE(scene.Find("/Dup"));  // a path picks one file
    // The root of Variant is itself an instance of Good, so an override written in a prefab file
    // works like one in a scene.
    EXPECT_TRUE(scene.Find("/Variant/Piece"));
}

TEST_F(SceneLoaderTest, ButtonBindingsAreCheckedAtLoadAndRunThroughTheRegistry) {
    // Entries 0 and 1 are right. Entries 2 to 5 each break one thing: the object, its component,
    // the operation, the argument that is needed. Entry 6 has an argument of the wrong type and a
    // key too many, and only the key is found at load.
    Write("scenes/S.json", R"({ "objects": [
        { "name": "GameManager", "components": [ { "type": "Pointer" } ] },
        { "name": "Empty" },
        { "name": "Button", "components": [ { "type": "Pointer", "fields": { "onClick": [
            { "target": "/GameManager", "component": "Managers::Pointer", "operation": "LoadLevel", "argument": 3 },
            { "target": "/GameManager", "component": "Pointer", "operation": "Say", "argument": "hi" },
            { "target": "/Gone", "component": "Pointer", "operation": "LoadLevel", "argument": 1 },
            { "target": "/Empty", "component": "Pointer", "operation": "LoadLevel", "argument": 1 },
            { "target": "/GameManager", "component": "Pointer", "operation": "Fly" },
            { "target": "/GameManager", "component": "Pointer", "operation": "LoadLevel" },
            { "target": "/GameManager", "component": "Pointer", "operation": "LoadLevel", "argument": "x", "extra": 1 }
        ] } } ] }
    ] })");
    SceneLoader loader(dir.string(), registry);
    Scene scene(world.engine(), "S", -1);
    const LoadResult result = loader.LoadScene(scene, "S");
    const std::string at = File("scenes/S.json") + ": /Button [Managers::Pointer].onClick.";
    const std::vector<std::string> expected = {
        at + "2: bound call /Gone [Pointer].LoadLevel(1): no object at path \"/Gone\"",
        at + "3: bound call /Empty [Pointer].LoadLevel(1): /Empty has no Managers::Pointer",
        at + "4: bound call /GameManager [Pointer].Fly: Managers::Pointer has no operation \"Fly\"",
        at + "5: bound call /GameManager [Pointer].LoadLevel: Managers::Pointer.LoadLevel takes a int argument",
        at + "6.extra: a bound call has no key \"extra\"",
    };
    // Comparing the whole list also proves that the first two bindings gave no problem.
    EXPECT_EQ(result.problems, expected) << All(result);

    Pointer& button = PointerAt(scene, "/Button");
    Pointer& manager = PointerAt(scene, "/GameManager");
    // Faulty bindings stay in the list, so the number in a problem is also the index in onClick.
    ASSERT_EQ(button.onClick.size(), 7u);
    EXPECT_TRUE(button.onClick[0].Invoke());
    EXPECT_TRUE(button.onClick[1].Invoke());
    EXPECT_EQ(manager.level, 3);
    EXPECT_EQ(manager.said, "hi");

    // A bad argument only shows when the call runs; it is logged, and nothing throws.
    EXPECT_FALSE(button.onClick[6].Invoke());
    EXPECT_TRUE(world.ErrorLogged(
        "bound call /GameManager [Pointer].LoadLevel(x): Managers::Pointer.LoadLevel: bad argument: expected a whole number"));
    // The refused call must not have reached LoadLevel, so the value from the first binding is
    // still there.
    EXPECT_EQ(manager.level, 3);

    // The target destroyed later: logged, not a crash.
    DestroyImmediate(*scene.Find("/GameManager"));
    // A binding prints the component name as its file wrote it: entry 0 had "Managers::Pointer",
    // so the full name shows here, where entry 6 shows "Pointer".
    EXPECT_FALSE(button.onClick[0].Invoke());
    EXPECT_TRUE(world.ErrorLogged("bound call /GameManager [Managers::Pointer].LoadLevel(3): the target object is gone"));
}

TEST_F(SceneLoaderTest, BuildListScenesLoadByNameAndIndexThroughTheSceneManager) {
    Write("build.json", R"({ "scenes": [ { "name": "Menu", "index": 0 }, { "name": "Play", "index": 1 },
                                          { "name": "Later", "index": 2 } ] })");
    Write("scenes/Menu.json", R"({ "objects": [ { "name": "M", "components": [ { "type": "Pointer", "fields": {
        "point": "/M/Hand", "speed": 5 } } ], "children": [ { "name": "Hand" } ] } ] })");
    Write("scenes/Play.json", R"({ "objects": [ { "name": "P" } ] })");
    Write("prefabs/Door.json", R"({ "name": "Door", "components": [ { "type": "Pointer", "fields": { "point": "./Knob" } } ],
        "children": [ { "name": "Knob" } ] })");
    Write("prefabs/Closed.json", R"({ "name": "Closed", "active": false, "components": [ { "type": "Pointer" } ] })");

    SceneManager& scenes = world.engine().scenes();
    // This succeeds although "Later" has no scene file: registering goes by the build list, and
    // the gap shows only when that scene is loaded. The following line checks that the entry
    // exists all the same.
    EXPECT_TRUE(RegisterContentScenes(scenes, dir.string(), registry).ok());
    ASSERT_TRUE(scenes.FindEntry(2));

    // The scene is active when the call returns, so the checks need no Step in between. The name
    // is used here and the index below, for the two ways into the list.
    ASSERT_TRUE(scenes.LoadSceneNow("Menu"));
    EXPECT_EQ(world.scene().name(), "Menu");
    Pointer& m = PointerAt(world.scene(), "/M");
    EXPECT_EQ(m.speed, 5);
    EXPECT_EQ(m.awakes, 1);
    EXPECT_TRUE(m.awokeWithPoint);  // fields were set before the scene went live

    ASSERT_TRUE(scenes.LoadSceneNow(1));
    EXPECT_EQ(world.scene().name(), "Play");
    EXPECT_TRUE(world.Find("/P"));

    // A listed scene without its file: an error naming the file, and the game goes on.
    scenes.LoadSceneNow("Later");
    EXPECT_TRUE(world.ErrorLogged(File("scenes/Later.json") + ": no such scene file"));
    // The failed load still makes the named scene the active one, so the objects created next go
    // into "Later".
    EXPECT_EQ(world.scene().name(), "Later");

    // At run time: the instance wakes with its fields set, and refers to its own parts.
    GameObject& holder = world.Create("Holder");
    // The free function takes no loader or scene from the caller. The instance is awake on return,
    // without a Step, and its path shows that it was put below the given parent.
    Ref<GameObject> door = Instantiate("Door", &holder.transform());
    ASSERT_TRUE(door);
    EXPECT_EQ(door->Path(), "/Holder/Door");
    Ref<Pointer> p = door->GetComponent<Pointer>();
    EXPECT_EQ(p->awakes, 1);
    EXPECT_TRUE(p->awokeWithPoint);
    EXPECT_EQ(p->point->gameObject().Path(), "/Holder/Door/Knob");

    Ref<GameObject> closed = Instantiate("Closed");
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->activeSelf());
    // An inactive root holds back Awake just as with objects made in code; SetActive then gives it
    // once.
    EXPECT_EQ(closed->GetComponent<Pointer>()->awakes, 0);
    closed->SetActive(true);
    EXPECT_EQ(closed->GetComponent<Pointer>()->awakes, 1);

    // An unknown name gives an empty reference and an error in the log, not an exception, so a
    // caller has to check what it gets.
    EXPECT_FALSE(Instantiate("Nothing"));
    EXPECT_TRUE(world.ErrorLogged("no prefab \"Nothing\""));
}

TEST_F(SceneLoaderTest, BuildListProblemsAreReported) {
    // Five entries, of which only the first keeps all the rules. The second repeats its name, the
    // third its index, the fourth has no name, and the fifth has a negative index. The number
    // after "scenes." in a problem is the position in this list, counted from 0.
    Write("build.json", R"({ "scenes": [ { "name": "A", "index": 0 }, { "name": "A", "index": 1 },
                                          { "name": "B", "index": 0 }, { "index": 4 }, { "name": "C", "index": -1 } ] })");
    SceneLoader loader(dir.string(), registry);
    LoadResult result;
    const auto entries = loader.ReadBuildList(&result);
    const std::string f = File("build.json");
    EXPECT_EQ(result.problems, (std::vector<std::string>{
                                   f + ": scenes.1: the scene \"A\" is listed twice",
                                   f + ": scenes.2: the build index 0 is used twice",
                                   f + ": scenes.3: a scene entry needs a \"name\"",
                                   f + ": scenes.4: \"index\" must be a whole number 0 or more, got -1",
                               }));
    // A refused entry is left out and the others are still read. With a repeated name or index,
    // the first one stays.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "A");
}

TEST_F(SceneLoaderTest, CheckContentListsEveryProblemOfEveryFile) {
    // One fault in each of three places: a prefab used by a listed scene, a listed scene without a
    // file, and a scene the build list does not name. The last is checked as well.
    Write("build.json", R"({ "scenes": [ { "name": "Good", "index": 0 }, { "name": "Absent", "index": 1 } ] })");
    Write("scenes/Good.json", R"({ "objects": [ { "prefab": "Part" } ] })");
    Write("scenes/Unlisted.json", R"({ "objects": [ { "name": "U", "components": [ { "type": "Pointer", "fields": { "speed": "x" } } ] } ] })");
    Write("prefabs/Part.json", R"({ "name": "Part", "components": [ { "type": "Pointer", "fields": { "point": "./Nope" } } ] })");

    const std::vector<std::string> problems = CheckContent(dir.string(), registry);
    // The fault in Part.json is listed once, under the prefab's own file, although a scene uses
    // it. A relative path that fails also tells where it was counted from, here /Part.
    const std::vector<std::string> expected = {
        File("prefabs/Part.json") + ": /Part [Managers::Pointer].point: no object at path \"./Nope\" (from /Part)",
        File("scenes/Absent.json") + ": no such scene file",
        File("scenes/Unlisted.json") + ": /U [Managers::Pointer].speed: expected a number, got the string \"x\"",
    };
    EXPECT_EQ(problems, expected);

    // The three causes are taken away one by one, and the list must then be empty, so a problem
    // raised for content that is right would fail here.
    fs::remove(dir / "scenes/Unlisted.json");
    Write("build.json", R"({ "scenes": [ { "name": "Good", "index": 0 } ] })");
    Write("prefabs/Part.json", R"({ "name": "Part", "components": [ { "type": "Pointer", "fields": { "point": "." } } ] })");
    EXPECT_EQ(CheckContent(dir.string(), registry), std::vector<std::string>{});
}

// The game's own rules see every scene that could be read, built but not live, and their problems join the
// list; a scene without a file is not handed to them.
TEST_F(SceneLoaderTest, CheckContentHandsEveryLoadedSceneToTheRules) {
    Write("build.json", R"({ "scenes": [ { "name": "Good", "index": 0 }, { "name": "Absent", "index": 1 } ] })");
    Write("scenes/Good.json", R"({ "objects": [ { "name": "A", "children": [ { "name": "B" } ] } ] })");
    Write("scenes/Extra.json", R"({ "objects": [ { "name": "C" } ] })");

    std::vector<std::string> seen;
    // The callback gets each scene as a CheckedScene and returns problems of its own. seen notes
    // the order of the calls, whether the scene is in the build list, and its number of objects: 2
    // for Good, which holds A and its child B.
    const std::vector<std::string> problems = CheckContent(dir.string(), registry, [&](const CheckedScene& checked) {
        EXPECT_FALSE(checked.scene.live());
        seen.push_back(checked.name + (checked.inBuild ? " shipped " : " unlisted ") + std::to_string(checked.scene.objectCount()));
        EXPECT_EQ(checked.file, File("scenes/" + checked.name + ".json"));
        return std::vector<std::string>{checked.file + ": a rule's problem"};
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Good shipped 2", "Extra unlisted 1"}));
    // A rule's problem stands at the turn of its scene, not after all the loader's own. Scenes of
    // the build list come first, in list order, then those found only on disk.
    EXPECT_EQ(problems, (std::vector<std::string>{File("scenes/Good.json") + ": a rule's problem",
                                                  File("scenes/Absent.json") + ": no such scene file",
                                                  File("scenes/Extra.json") + ": a rule's problem"}));
}

// Files built to break the loader: each stops at a limit with one problem naming the file where it was
// crossed, and the load ends with what was built before it.
TEST_F(SceneLoaderTest, HostileTreesStopAtTheLoadLimitsWithAProblemNamingTheFile) {
    // Puts one object inside another as many times as asked, with a leaf in the middle: nested(2)
    // gives N, N, Leaf. In JSON each step opens an object and a list, so nested(150) is about 300
    // brackets deep. That stays below the 512 the parser's check allows and reaches the limit of
    // 100 objects, while nested(20000) fails the first check.
    auto nested = [](int levels) {
        std::string text = R"({ "objects": [ )";
        for (int i = 0; i < levels; ++i) text += R"({ "name": "N", "children": [ )";
        text += R"({ "name": "Leaf" })";
        for (int i = 0; i < levels; ++i) text += " ] }";
        return text + " ] }";
    };
    // A chain of prefabs, each inside the last.
    for (int i = 0; i < 150; ++i)
        Write(fmt::format("prefabs/C{}.json", i), fmt::format(R"({{ "name": "C{}", "children": [ {{ "prefab": "C{}" }} ] }})", i, i + 1));
    // Ends the chain. Each file in it is shallow, so only a depth counted across prefabs can stop
    // it. C0 is level 1 and C99 level 100; the child C99 asks for would be level 101, which is why
    // that file is named.
    Write("prefabs/C150.json", R"({ "name": "C150" })");
    // Prefabs each holding two of the next: 2^24 instances if nothing stopped them.
    for (int i = 0; i < 24; ++i)
        Write(fmt::format("prefabs/P{}.json", i),
              fmt::format(R"({{ "name": "P{0}", "children": [ {{ "prefab": "P{1}" }}, {{ "prefab": "P{1}" }} ] }})", i, i + 1));
    // This tree is only 25 levels deep, so the depth limit never applies and the number of
    // instances has to stop it.
    Write("prefabs/P24.json", R"({ "name": "P24" })");
    // Few prefab instances, each of many objects.
    std::string wide = R"({ "name": "Wide", "children": [ )";
    // With its root a Wide has 2001 objects. 49 of them make 98,049 and the 50th would bring
    // 100,050, so the limit of 100,000 is crossed inside the 50th. That one stays in part, which
    // gives 50 roots, and 60 instances are far below the limit on those.
    for (int i = 0; i < 2000; ++i) wide += std::string(i ? ", " : "") + R"({ "name": "W" })";
    Write("prefabs/Wide.json", wide + " ] }");
    std::string many = R"({ "objects": [ )";
    for (int i = 0; i < 60; ++i) many += std::string(i ? ", " : "") + R"({ "prefab": "Wide" })";
    many += " ] }";

    struct Case {
        const char* scene;
        std::string text;
        // Compared as a start only: for Doubling it is just "prefabs/P", which leaves open in
        // which of those files the count runs out.
        std::string file;     // where the limit is crossed
        std::string problem;  // the end of the one problem
        std::size_t roots;    // what came before the limit stays
    };
    const Case cases[] = {
        // 20,000 children: the file's own nesting is refused before anything is built.
        {"Deepest", nested(20000), "scenes/Deepest.json", "nested deeper than 512 levels", 0},
        {"Deep", nested(150), "scenes/Deep.json", "objects nest deeper than 100 levels (prefabs included); the rest is left out", 1},
        {"Chain", R"({ "objects": [ { "prefab": "C0" } ] })", "prefabs/C99.json",
         "objects nest deeper than 100 levels (prefabs included); the rest is left out", 1},
        {"Doubling", R"({ "objects": [ { "prefab": "P0" } ] })", "prefabs/P",
         "the load makes more than 10000 prefab instances; the rest is left out", 1},
        {"Many", many, "prefabs/Wide.json", "the load makes more than 100000 objects (prefabs included); the rest is left out", 50},
    };
    // One loader runs all the cases, so its counts must begin again with each load. Carried over
    // from Doubling, the 10,000 instances would stop Many at its first prefab, with the wrong
    // problem.
    SceneLoader loader(dir.string(), registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Write(fmt::format("scenes/{}.json", c.scene), c.text);
        Scene scene(world.engine(), c.scene, -1);
        const LoadResult result = loader.LoadScene(scene, c.scene);
        // Exactly one: once a limit is crossed, the branches left out must not each add a problem
        // of their own.
        ASSERT_EQ(result.problems.size(), 1u) << All(result);
        EXPECT_TRUE(result.problems[0].starts_with(File(c.file))) << result.problems[0];
        EXPECT_TRUE(result.problems[0].ends_with(c.problem)) << result.problems[0];
        // A load cut short by a limit is not a failed file, as part of it was built. Only Deepest,
        // refused before building, counts as failed.
        EXPECT_EQ(result.fileFailed, c.roots == 0);
        EXPECT_EQ(scene.roots().size(), c.roots);
        scene.Unload();
    }

    // Instantiate at run time has the same limits.
    LoadResult result;
    Scene scene(world.engine(), "Live", -1);
    // The instance is returned although it is incomplete, so only the result tells the caller that
    // something was left out.
    EXPECT_TRUE(loader.Instantiate("P0", nullptr, &scene, &result));
    ASSERT_EQ(result.problems.size(), 1u) << All(result);
    EXPECT_TRUE(result.problems[0].ends_with("more than 10000 prefab instances; the rest is left out"));
}

// JSON the library takes but content must not: a key given twice (the library keeps the last one, silently)
// and nesting no content file needs. Every reader of content refuses them, naming the file and the place.
TEST_F(SceneLoaderTest, DuplicateKeysAndDeepNestingAreRefusedByEveryContentReader) {
    std::string nested = "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"Pointer\", \"fields\": "
                         "{ \"items\": ";
    // Here the depth is in the value of a field, not in nested objects, so the limit on object
    // levels would not see it.
    nested += std::string(50000, '[') + std::string(50000, ']') + " } } ] } ] }";
    struct Case {
        const char* file;
        std::string text;
        // The place is written as keys and list positions joined by dots, and leads to the object
        // that holds the repeated key. A repeat at the top of the file has no such place, so the
        // problem starts with the key at once.
        std::string problem;  // after "<file>: "
    };
    const Case cases[] = {
        {"scenes/Twice.json", R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "tag": "x", "name": "C" } ] } ] })",
         "objects.0.children.0: the key \"name\" is given twice in one object"},
        {"scenes/TwiceTop.json", R"({ "objects": [], "objects": [ { "name": "A" } ] })",
         "the key \"objects\" is given twice in one object"},
        {"scenes/Nested.json", nested, "objects.0.components.0.fields.items.0.0"},
        {"prefabs/Twice.json", R"({ "name": "P", "components": [ { "type": "Pointer", "fields": { "speed": 1, "speed": 2 } } ] })",
         "components.0.fields: the key \"speed\" is given twice in one object"},
        {"build.json", R"({ "scenes": [ { "name": "A", "index": 0, "index": 1 } ] })",
         "scenes.0: the key \"index\" is given twice in one object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        // A loader for each case, together with removing the file at the end, leaves every case
        // with its own faulty file alone in the folder.
        SceneLoader loader(dir.string(), registry);
        LoadResult result;
        const std::string name = fs::path(c.file).stem().string();
        Scene scene(world.engine(), name, -1);
        // The folder decides which reader is tried. Each has its own sign of refusal: a prefab
        // gives an empty reference and a build list no entries, while for a scene the problem
        // itself is the sign.
        if (std::string(c.file).starts_with("scenes/"))
            result = loader.LoadScene(scene, name);
        else if (std::string(c.file).starts_with("prefabs/"))
            EXPECT_FALSE(loader.Instantiate(name, nullptr, &scene, &result));
        else
            EXPECT_TRUE(loader.ReadBuildList(&result).empty());
        ASSERT_FALSE(result.problems.empty());
        // Searches the text instead of comparing its start, so the file and place may have
        // something in front of them.
        EXPECT_NE(result.problems[0].find(File(c.file) + ": " + c.problem), std::string::npos) << result.problems[0];
        fs::remove(dir / c.file);
    }

    // The animator reader gets text and a name for its messages, and the timeline reader below
    // opens a file and logs. Neither goes through SceneLoader, yet both must refuse a repeated key
    // in the same words.
    const AnimatorController::ParseResult animator = AnimatorController::Parse(
        R"({ "layers": [ { "name": "Base", "states": [ { "name": "Idle", "length": 1, "length": 2 } ] } ] })", "a.json");
    EXPECT_EQ(animator.controller, nullptr);
    EXPECT_EQ(animator.errors, std::vector<std::string>{
                                   "a.json: layers.0.states.0: the key \"length\" is given twice in one object"});
    Write("timelines/t.json", R"({ "duration": 1, "duration": 5 })");
    EXPECT_EQ(TimelineAsset::LoadFile(File("timelines/t.json"), "t"), nullptr);
    EXPECT_TRUE(world.ErrorLogged(File("timelines/t.json") + ": the key \"duration\" is given twice in one object"));
}

// The build list is what the game starts from: a scene name must stay below scenes/, and index 0 must be
// there (the game starts with it).
TEST_F(SceneLoaderTest, ABuildListWithoutIndexZeroOrWithNamesOutsideScenesIsReported) {
    // Three ways out of the folder: a leading "..", an absolute path, which std::filesystem puts
    // in place of the folder when the two are joined, and "a/../../b", where the first ".." only
    // cancels "a" and the second one leaves. "tests/Fine" is in a folder below scenes/ and is
    // allowed.
    Write("build.json", R"({ "scenes": [ { "name": "../build", "index": 1 }, { "name": "/etc/passwd", "index": 2 },
                                          { "name": "a/../../b", "index": 3 }, { "name": "tests/Fine", "index": 4 } ] })");
    Write("scenes/tests/Fine.json", R"({ "objects": [ { "name": "F" } ] })");
    SceneLoader loader(dir.string(), registry);
    LoadResult result;
    const auto entries = loader.ReadBuildList(&result);
    const std::string f = File("build.json");
    // The last problem has no entry number because it concerns the list as a whole: the one entry
    // left has index 4.
    EXPECT_EQ(result.problems, (std::vector<std::string>{
                                   f + ": scenes.0: \"../build\" is not a scene name (a path below scenes/ without \"..\")",
                                   f + ": scenes.1: \"/etc/passwd\" is not a scene name (a path below scenes/ without \"..\")",
                                   f + ": scenes.2: \"a/../../b\" is not a scene name (a path below scenes/ without \"..\")",
                                   f + ": no scene has build index 0, the scene the game starts with",
                               }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "tests/Fine");

    // Asked for directly, the loader still reads nothing outside scenes/.
    Scene scene(world.engine(), "Out", -1);
    // build.json does lie one level above scenes/, so simply joining the paths would find a real
    // file here. The problem names the folder, as there is no scene file to name.
    const LoadResult out = loader.LoadScene(scene, "../build");
    EXPECT_TRUE(out.fileFailed);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0], File("scenes") + ": \"../build\" is not a scene name (a path below scenes/ without \"..\")");
    EXPECT_TRUE(scene.roots().empty());

    // The content check lists them, with the broken animators and timelines it now reads as well.
    Write("animators/broken.json", R"({ "layers": [ { "name": "Base", "weight": 1e39, "states": [ { "name": "I", "length": 1 } ] } ] })");
    Write("timelines/broken.json", R"({ "animation": [ { "object": "/A", "time": 1, "int": "n", "value": 2.5 } ] })");
    const std::vector<std::string> problems = CheckContent(dir.string(), registry);
    // Looks for single problems by their full text, as other faults of this folder are in the list
    // too and are not compared here.
    auto listed = [&](const std::string& text) {
        return std::find(problems.begin(), problems.end(), text) != problems.end();
    };
    EXPECT_TRUE(listed(f + ": no scene has build index 0, the scene the game starts with"));
    // 1e39 fits a double, so the parser takes it, but it is beyond the largest float, about
    // 3.4e38. The check is therefore the reader's own, and the message names layer and field
    // instead of line and column.
    EXPECT_TRUE(listed(File("animators/broken.json") + ": layer 'Base', field 'weight': 1e+39 is out of the range of a float"));
    // 2.5 lies well inside the range and is refused because it is not whole, as the "int" key in
    // that entry asks for.
    EXPECT_TRUE(listed(File("timelines/broken.json") +
                       ": animation[0].value: expected a whole number between -16777216 and 16777216"));
}

}  // namespace
