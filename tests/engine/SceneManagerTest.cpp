#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Notes what the scene list held while its object was being freed.
struct Witness : Behaviour {
    static inline bool watching = false;  // off while the engine itself is torn down
    static inline int destroyed = 0;
    static inline bool sawOwnScene = false;
    static inline bool sawSurvivorsLast = false;
    void OnDestroy() override {
        if (!watching) return;
        const SceneManager& scenes = Engine::Get().scenes();
        const std::vector<Scene*>& list = scenes.loadedScenes();
        ++destroyed;
        sawOwnScene = list.size() == 2 && list[0] == &gameObject().scene();
        sawSurvivorsLast = list.size() == 2 && list[1] == &scenes.persistentScene();
    }
};

// The list is kept between calls, so one reference taken at the start must follow every kind of switch.
TEST(SceneManagerTest, TheKeptSceneListFollowsEverySwitch) {
    TestWorld world;
    SceneManager& scenes = world.engine().scenes();
    int builds = 0;
    for (const char* name : {"A", "B", "C", "D"})
        scenes.Register(name, -1, [&builds](Scene& s) {
            s.CreateObject("Thing").AddComponent<Witness>();
            ++builds;
            return true;
        });
    const std::vector<Scene*>& list = scenes.loadedScenes();

    struct Case {
        std::string scene;
        std::function<void()> load;
        bool oldStaysListedWhileFreed;  // ResetActive frees the old scene while it is still the active one
    };
    const std::vector<Case> cases = {
        {"A", [&] { scenes.LoadSceneNow("A"); }, false},
        {"B", [&] { scenes.LoadScene("B"), world.Step(); }, false},
        {"C", [&] { scenes.LoadSceneAsync("C"), world.Step(3); }, false},
        {"Reset", [&] { scenes.ResetActive("Reset"); }, true},
        {"D", [&] { scenes.LoadSceneNow("D"); }, false},
    };
    Witness::watching = true;
    struct StopWatching {
        ~StopWatching() { Witness::watching = false; }
    } stop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const bool witnessed = scenes.activeScene().objectCount() > 0;
        Witness::destroyed = 0;
        c.load();
        ASSERT_EQ(scenes.activeScene().name(), c.scene);
        EXPECT_EQ(list, (std::vector<Scene*>{&scenes.activeScene(), &scenes.persistentScene()}));
        EXPECT_EQ(&list, &scenes.loadedScenes());
        if (!witnessed) continue;
        ASSERT_EQ(Witness::destroyed, 1);
        EXPECT_EQ(Witness::sawOwnScene, c.oldStaysListedWhileFreed);
        EXPECT_TRUE(Witness::sawSurvivorsLast);
    }
    EXPECT_EQ(builds, 4);
}

}  // namespace
