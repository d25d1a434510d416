#pragma once
#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/kits/TimelineAsset.h"
#include "engine/kits/TimelinePlayer.h"

namespace engine {
class Fields;
}

namespace Managers {

// Plays a timeline cut-scene, lends the camera to the cinematic controller for its length and
// takes it back one second before the end so the follow camera can settle before the story resumes.
class CutSceneManager : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::TimelinePlayer>> timelinePlayers;
    std::vector<engine::TimelineAssetPtr> timelines;
    engine::Ref<engine::GameObject> cam;          // follow camera + cinematic camera controller
    engine::Ref<engine::GameObject> m_TalkPanel;  // closed when a cut-scene ends

    int directorindex = 0;
    double curntTime = 0.0;
    double totalTime = 0.0;
    bool checkingTime = false;

    void PlayFromTimelines(int director, int timelineIndex);
    void AfterCutScene();

    void Update() override;

    static void describe(engine::Fields& f);
};

}  // namespace Managers
