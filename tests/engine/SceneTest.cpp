#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Marker : Behaviour {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

}  // namespace

TEST(TransformTest, SetParentKeepsOrResetsTheWorldPose) {
    TestWorld world;
    GameObject& parent = world.Create("P");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});

    GameObject& kept = world.Create("Kept");
    kept.transform().SetPosition({10, 0, 5});
    kept.transform().SetParent(&parent.transform(), true);
    ExpectNear(kept.transform().position(), {10, 0, 5});
    ExpectNear(kept.transform().lossyScale(), {1, 1, 1});

    GameObject& local = world.Create("Local");
    local.transform().SetLocalPosition({0, 0, 1});
    local.transform().SetParent(&parent.transform(), false);
    ExpectNear(local.transform().localPosition(), {0, 0, 1});
    ExpectNear(local.transform().position(), {12, 0, 0});  // +Z turned 90° about Y is +X, scaled by 2

    // Parenting under one's own child is refused and logged.
    parent.transform().SetParent(&kept.transform());
    EXPECT_TRUE(world.ErrorLogged("Cannot parent"));
    EXPECT_EQ(parent.transform().parent(), nullptr);
}

TEST(TransformTest, LookAtAndEulerAnglesAgree) {
    TestWorld world;
    Transform& t = world.Create("Eye").transform();
    t.SetPosition({1, 0, 1});
    t.LookAt(glm::vec3(1, 0, 5));
    ExpectNear(t.forward(), {0, 0, 1});
    t.LookAt(glm::vec3(5, 0, 1));
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.eulerAngles(), {0, 90, 0}, 1e-3f);
    t.LookAt(glm::vec3(1, 10, 1));  // straight up must not produce NaN
    ExpectNear(t.forward(), {0, 1, 0});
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
    b.transform().SetSiblingIndex(0);
    EXPECT_EQ(&root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    EXPECT_TRUE(root.transform().Find("B/Deep") == &deep.transform());
    EXPECT_TRUE(world.Find("/Root/#0/Deep") == &deep);
    EXPECT_TRUE(world.Find("Root/B/Deep") == &deep);
    EXPECT_TRUE(world.Find("/Root/#7") == nullptr);
    EXPECT_TRUE(world.Find("/Root/Nope") == nullptr);
    EXPECT_THROW(root.transform().GetChild(3), std::out_of_range);
    EXPECT_THROW(root.transform().GetChild(-1), std::out_of_range);
}

TEST(GameObjectTest, TagsLayersAndActiveFlags) {
    TestWorld world;
    GameObject& p = world.Create("P");
    GameObject& c = world.Create("C", &p);
    c.SetTag("Player");
    c.SetLayer(8);
    c.SetLayer(32);
    EXPECT_EQ(c.layer(), 8);
    EXPECT_TRUE(world.ErrorLogged("outside 0..31"));
    EXPECT_TRUE(GameObject::FindWithTag("Player") == &c);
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
    Ref<GameObject> menu = world.Find("/Menu");
    GameObject& keeper = world.Create("Keeper");
    DontDestroyOnLoad(keeper);

    EXPECT_TRUE(scenes.LoadScene("Loading"));  // switches at the end of the frame
    EXPECT_EQ(scenes.activeScene().name(), "MainMenu");
    world.Step();
    EXPECT_EQ(scenes.activeScene().name(), "Loading");
    EXPECT_TRUE(menu == nullptr);
    EXPECT_TRUE(GameObject::Find("/Keeper") == &keeper);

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
