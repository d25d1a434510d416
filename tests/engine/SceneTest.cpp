/*
 * Checks transforms, object lookup and scene switching by acting on a TestWorld and comparing what
 * the engine reports with values worked out separately. Each test builds its own world, sets up a
 * small object tree, makes changes, and steps frames where a result is due only at the end of one.
 * The transform tests either recompute world values from the local ones up the parent chain or
 * compare with hand-worked poses. The scene tests register builder functions first, since a load
 * by name or index can find only what was registered. Marker's counter is static and outlives a
 * world, so a test that reads it must set it to zero first.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Compares component by component with an absolute tolerance, for poses that went through
// trigonometry or an inverse and so carry rounding. The kept-value test uses exact equality
// instead.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Counts Awake calls over all instances, so a test can tell that a scene's components were woken
// without holding a pointer to them.
struct Marker : Behaviour {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

// World values made afresh from the local values up the chain, as a transform makes them.
glm::mat4 FreshMatrix(const Transform& t) {
    // The product applies right to left: a point is scaled, then turned, then moved. Another order
    // would let the scale stretch the translation or shear the rotation.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                        glm::scale(glm::mat4(1.0f), t.localScale());
    // The parent's matrix goes on the left because the local matrix leads into the parent's space.
    // The recursion ends at a root, whose local matrix is its world matrix.
    return t.parent() ? FreshMatrix(*t.parent()) * m : m;
}
// Quaternions compose like the matrices, with the outermost parent leftmost. Scale plays no part
// here.
glm::quat FreshRotation(const Transform& t) {
    return t.parent() ? FreshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
// Multiplies scales per axis and ignores rotation, so a parent of (1, 3, 1) over a child of (2, 2,
// 2) gives (2, 6, 2) however either is turned.
glm::vec3 FreshScale(const Transform& t) {
    return t.parent() ? FreshScale(*t.parent()) * t.localScale() : t.localScale();
}

}  // namespace

// Every change below is made after all world values were read (and so kept); each transform must then
// read exactly what its chain gives afresh.
TEST(TransformTest, KeptWorldValuesFollowEveryChangeAboveThem) {
    TestWorld world;
    Transform& grand = world.Create("Grand").transform();
    Transform& parent = world.Create("Parent", &grand.gameObject()).transform();
    Transform& child = world.Create("Child", &parent.gameObject()).transform();
    Transform& other = world.Create("Other").transform();
    // The offset and the uneven scale make a later move under this object change the branch's
    // world values, so values left over from the old parent would show.
    other.SetPosition({-3, 1, 2});
    other.SetLocalScale({1, 3, 1});
    parent.SetLocalPosition({0, 0, 2});
    child.SetLocalPosition({1, 0, 0});
    const std::vector<Transform*> all{&grand, &parent, &child, &other};

    // The steps build on one another and their order matters. For instance, moving "other" reaches
    // the branch only because the step before hung the parent there, and the last step expects the
    // parent to be a root already. The second pass starts from where the first ended, with the
    // parent a root, so its early grandparent steps leave the branch alone until the branch is
    // hung there again.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"grandparent moved", [&] { grand.SetPosition({5, 0, 0}); }},
        {"grandparent turned", [&] { grand.SetLocalEulerAngles({0, 90, 0}); }},
        {"grandparent scaled", [&] { grand.SetLocalScale({2, 2, 2}); }},
        {"parent rotated in place", [&] { parent.Rotate({0, 0, 30}); }},
        {"parent turned in world space", [&] { parent.Rotate({10, 0, 0}, true); }},
        {"child moved in world space", [&] { child.SetPosition({1, 2, 3}); }},
        {"parent re-parented keeping its pose", [&] { parent.SetParent(&other, true); }},
        {"other moved with the branch under it", [&] { other.Translate({0, 4, 0}, true); }},
        {"parent re-parented keeping its local values", [&] { parent.SetParent(&grand, false); }},
        {"grandparent turned to look somewhere", [&] { grand.LookAt(glm::vec3(9, 9, 9)); }},
        {"parent made a root", [&] { parent.SetParent(nullptr); }},
        {"former grandparent moved (no longer above)", [&] { grand.SetLocalPosition({-7, 0, 0}); }},
    };
    // Twice through: once with every world value read before and after each change, once with
    // positions only (transforms some of whose values are kept and others not).
    for (const bool readAll : {true, false}) {
        // The reads come before the change on purpose: a value that was not read has not been
        // kept, and so could not be found stale afterwards.
        for (const auto& [what, change] : changes) {
            for (Transform* t : all) {
                (void)t->position();
                if (!readAll) continue;
                (void)t->rotation();
                (void)t->lossyScale();
                (void)t->localToWorldMatrix();
                (void)t->worldToLocalMatrix();
            }
            change();
            for (Transform* t : all) {
                SCOPED_TRACE(std::string(what) + (readAll ? "" : " (positions only)") + ", reading " +
                             t->gameObject().name);
                // The local position is a point in the parent's space, so it takes the parent's
                // matrix with w = 1 to let the translation count. A root has no such matrix and
                // uses its local position as it stands.
                const glm::vec3 fresh = t->parent()
                                            ? glm::vec3(FreshMatrix(*t->parent()) * glm::vec4(t->localPosition(), 1))
                                            : t->localPosition();
                // Equality is exact, so the Fresh functions must do the same float operations in
                // the same order as Transform. Regrouping a product in either place can fail this
                // through rounding alone.
                EXPECT_EQ(t->position(), fresh);
                if (!readAll) continue;
                EXPECT_EQ(t->localToWorldMatrix(), FreshMatrix(*t));
                EXPECT_EQ(t->worldToLocalMatrix(), glm::inverse(FreshMatrix(*t)));
                EXPECT_EQ(t->rotation(), FreshRotation(*t));
                EXPECT_EQ(t->lossyScale(), FreshScale(*t));
            }
        }
    }
}

// Searches over the scenes are kept while this number stays the same.
TEST(GameObjectTest, StructureVersionMovesWithEveryChangeASearchCouldSee) {
    TestWorld world;
    GameObject& a = world.Create("A");
    GameObject& b = world.Create("B");
    GameObject& c = world.Create("C", &a);
    world.Step();
    // Order matters here too: the Marker added to B in the second step is the one that "component
    // freed" looks up and dereferences later, and C is freed last because an earlier step still
    // re-parents it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"object made", [&] { world.Create("D"); }},
        {"component added", [&] { b.AddComponent<Marker>(); }},
        {"tag changed", [&] { b.SetTag("Player"); }},
        {"re-parented", [&] { c.transform().SetParent(&b.transform()); }},
        {"sibling order", [&] { b.transform().SetAsFirstSibling(); }},
        {"kept across loads", [&] { DontDestroyOnLoad(a); }},
        {"component freed", [&] { world.engine().DestroyNow(*b.GetComponent<Marker>()); }},
        {"object freed", [&] { DestroyImmediate(c); }},
    };
    for (const auto& [what, change] : changes) {
        // Read anew before each step, so one change that moves the number cannot cover for another
        // that does not. Only a difference is asked for, not its size or direction.
        const std::uint64_t before = GameObject::structureVersion();
        change();
        EXPECT_NE(GameObject::structureVersion(), before) << what;
    }
}

// The parent sits at (10, 0, 0), turned 90° about Y and scaled by 2, so position, rotation and
// scale all have to be undone or applied for the expected numbers to come out.
TEST(TransformTest, SetParentKeepsOrResetsTheWorldPose) {
    TestWorld world;
    GameObject& parent = world.Create("P");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});

    // To stay at (10, 0, 5), the child needs a local position of (-2.5, 0, 0): doubled it is (-5,
    // 0, 0), the turn makes that (0, 0, 5), and the parent's position adds 10 on X. Its local
    // scale must become 0.5 for the world scale to remain 1.
    GameObject& kept = world.Create("Kept");
    kept.transform().SetPosition({10, 0, 5});
    kept.transform().SetParent(&parent.transform(), true);
    ExpectNear(kept.transform().position(), {10, 0, 5});
    ExpectNear(kept.transform().lossyScale(), {1, 1, 1});

    // With false the local numbers stay and the world pose jumps, here from (0, 0, 1) to (12, 0,
    // 0).
    GameObject& local = world.Create("Local");
    local.transform().SetLocalPosition({0, 0, 1});
    local.transform().SetParent(&parent.transform(), false);
    ExpectNear(local.transform().localPosition(), {0, 0, 1});
    ExpectNear(local.transform().position(), {12, 0, 0});  // +Z turned 90° about Y is +X, scaled by 2

    // Parenting under one's own child is refused and logged.
    parent.transform().SetParent(&kept.transform());
    EXPECT_TRUE(world.ErrorLogged("Cannot parent"));
    // Accepting the request would close a loop in the parent chain, and a walk up to the root,
    // such as FreshMatrix makes, would not end.
    EXPECT_EQ(parent.transform().parent(), nullptr);
}

TEST(TransformTest, LookAtAndEulerAnglesAgree) {
    TestWorld world;
    Transform& t = world.Create("Eye").transform();
    t.SetPosition({1, 0, 1});
    t.LookAt(glm::vec3(1, 0, 5));
    ExpectNear(t.forward(), {0, 0, 1});
    // From (1, 0, 1) the target lies straight along +X, which is a yaw of 90° from the +Z a
    // transform faces when unturned.
    t.LookAt(glm::vec3(5, 0, 1));
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.eulerAngles(), {0, 90, 0}, 1e-3f);
    t.LookAt(glm::vec3(1, 10, 1));  // straight up must not produce NaN
    ExpectNear(t.forward(), {0, 1, 0});
    // Angles come back as equal turns, not as the numbers passed in: -30 is read as 330, while 45
    // and 10 stay. Comparing with the input would fail.
    t.SetEulerAngles({-30, 45, 10});
    ExpectNear(t.eulerAngles(), {330, 45, 10}, 1e-3f);
}

TEST(TransformTest, ChildrenAreOrderedAndFoundByNameOrIndex) {
    TestWorld world;
    GameObject& root = world.Create("Root");
    GameObject& a = world.Create("A", &root);
    GameObject& b = world.Create("B", &root);
    GameObject& deep = world.Create("Deep", &b);
    world.Create("B", &root);  // a namesake later in the order
    EXPECT_EQ(&root.transform().GetChild(1), &b.transform());
    // Moving B to the front pushes A from index 0 to 1. The lookups below rely on this new order.
    b.transform().SetSiblingIndex(0);
    EXPECT_EQ(&root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    EXPECT_TRUE(root.transform().Find("B/Deep") == &deep.transform());
    // "#0" picks a child by its index instead of its name, so it reaches B only after the
    // reordering above. A path that leads nowhere gives null, whereas GetChild throws.
    EXPECT_TRUE(world.Find("/Root/#0/Deep") == &deep);
    EXPECT_TRUE(world.Find("Root/B/Deep") == &deep);
    EXPECT_TRUE(world.Find("/Root/#7") == nullptr);
    EXPECT_TRUE(world.Find("/Root/Nope") == nullptr);
    // Root has three children, with indices 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(root.transform().GetChild(3), std::out_of_range);
    EXPECT_THROW(root.transform().GetChild(-1), std::out_of_range);
}

TEST(GameObjectTest, TagsLayersAndActiveFlags) {
    TestWorld world;
    GameObject& p = world.Create("P");
    GameObject& c = world.Create("C", &p);
    c.SetTag("Player");
    c.SetLayer(8);
    // Layers run from 0 to 31. A number outside is logged and dropped, so the layer stays 8.
    c.SetLayer(32);
    EXPECT_EQ(c.layer(), 8);
    EXPECT_TRUE(world.ErrorLogged("outside 0..31"));
    EXPECT_TRUE(GameObject::FindWithTag("Player") == &c);
    // Switching the parent off leaves the child's own flag on. Only the flag combined with its
    // ancestors goes false, and the tag search follows that one.
    p.SetActive(false);
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(GameObject::FindWithTag("Player") == nullptr);  // inactive objects are not found by tag
    EXPECT_TRUE(world.Find("/P/C") == &c);                      // but are by path
}

TEST(SceneManagerTest, LoadsByNameAndIndexAndKeepsSurvivors) {
    TestWorld world;
    auto& scenes = world.engine().scenes();
    scenes.Register("MainMenu", 0, [](Scene& s) {
        s.CreateObject("Menu").AddComponent<Marker>();
        return true;
    });
    scenes.Register("Loading", -1, [](Scene& s) {
        s.CreateObject("Bar");
        return true;
    });
    Marker::awakes = 0;
    ASSERT_TRUE(scenes.LoadSceneNow(0));
    EXPECT_EQ(scenes.activeScene().name(), "MainMenu");
    EXPECT_EQ(Marker::awakes, 1);
    // A Ref compares equal to null once its object is freed, so it can still be asked after the
    // switch, when a plain reference would dangle.
    Ref<GameObject> menu = world.Find("/Menu");
    GameObject& keeper = world.Create("Keeper");
    // Must come before the load, since the switch frees what still belongs to the old scene.
    DontDestroyOnLoad(keeper);

    EXPECT_TRUE(scenes.LoadScene("Loading"));  // switches at the end of the frame
    EXPECT_EQ(scenes.activeScene().name(), "MainMenu");
    world.Step();
    EXPECT_EQ(scenes.activeScene().name(), "Loading");
    EXPECT_TRUE(menu == nullptr);
    EXPECT_TRUE(GameObject::Find("/Keeper") == &keeper);

    // An unknown name or index is reported by the return value and leaves the running scene in
    // place.
    EXPECT_FALSE(scenes.LoadScene("Nowhere"));
    EXPECT_FALSE(scenes.LoadSceneNow(9));
    EXPECT_TRUE(world.ErrorLogged("'Nowhere' couldn't be loaded"));
    EXPECT_EQ(scenes.activeScene().name(), "Loading");
}

TEST(SceneManagerTest, BackgroundLoadReportsProgressAndWaitsForActivation) {
    TestWorld world;
    auto& scenes = world.engine().scenes();
    scenes.Register("MainScene", 4, [](Scene& s) {
        s.CreateObject("Level");
        return true;
    });
    auto op = scenes.LoadSceneAsync(4);
    // Has to be set before the first Step, or the scene could switch as soon as it is ready. While
    // it is false, progress rests at 0.9 and isDone stays false however many frames pass.
    op->allowSceneActivation = false;
    world.Step(3);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(scenes.activeScene().name(), "MainScene");
    op->allowSceneActivation = true;
    world.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(scenes.activeScene().name(), "MainScene");
    EXPECT_TRUE(world.Find("/Level"));
}

TEST(SceneManagerTest, LoadRequestedInsideAnUpdateWaitsForTheFrameEnd) {
    TestWorld world;
    struct Loader : Behaviour {
        void Update() override {
            // Called outside an update, LoadSceneNow switches before it returns. Here that would
            // free this component while its own Update is still running, and the write to name on
            // the next line would hit freed memory.
            scene().engine().scenes().LoadSceneNow("Next");
            name = gameObject().name;  // still alive after the request
        }
        Scene& scene() { return gameObject().scene(); }
        std::string name;
    };
    world.engine().scenes().Register("Next", -1, [](Scene&) { return true; });
    world.CreateWith<Loader>("L");
    world.Step();
    EXPECT_EQ(world.engine().scenes().activeScene().name(), "Next");
}
