#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/animation/Animator.h"

namespace Serialized {
struct LevelBehaviours;
}

namespace Hearth::AI {

// One report of an NPC's job to the level behaviours: the callback's name, the item (or, for
// AIPerformAnimationAction, the calling NPC) and the job's spot.
struct AIReport {
    std::string callback;
    engine::Ref<engine::GameObject> subject;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The job controller of a non-player character: the same jobs, timings, hand copies and job
// chain as the player's PlayerController, but a zone marked AI starts the job at once through
// Execute, there is no button, no IK job and no guidance arrow, and the NPC reports to its own
// level-behaviour callbacks. Level scripts can also make it carry and put down without a zone.
class AIController : public engine::Behaviour {
public:
    // No IK kinds, so the numbers differ from the player's from 5 on.
    enum class JOBTYPE {
        NONE = 0,
        DONE = 1,
        WORKING = 2,
        PICKUP_ITEM = 3,
        PLACE_ITEM = 4,
        DROP_ITEM = 5,
        THROW_PARTICLES = 6,
        SWITCH_ITEM_STATE = 7,
        PLAY_ANIMATION = 8,
    };

    std::vector<engine::Ref<engine::GameObject>> m_InHandItems;
    bool UpdateNext = false;
    bool b_PickedUp = false;

    // Every report also goes here when set: the level behaviours' callbacks have no effect of
    // their own in most levels, so tools and tests watch the story reports through it.
    static inline std::function<void(const AIReport&)> onReport;

    // Job set-up, called by the zones; each only stores. A particles argument replaces the
    // stored one only when it is set.
    void ItemToPickUp(engine::Ref<engine::GameObject> item, int Animation, engine::Ref<engine::GameObject> sParticles);
    void PlaceItem(engine::Ref<engine::GameObject> item, glm::vec3 position, int Animation, glm::quat rot,
                   engine::Ref<engine::GameObject> sParticles);
    void DropItem(engine::Ref<engine::GameObject> item, glm::vec3 position, int Animation, glm::quat rotation,
                  engine::Ref<engine::GameObject> stateParticles);
    void ThrowParticles(engine::Ref<engine::GameObject> parent, glm::vec3 position, int Animation,
                        engine::Ref<engine::GameObject> sParticles);
    void ItemStateChange(engine::Ref<engine::GameObject> item, int Animation, engine::Ref<engine::GameObject> sParticles);
    void PlayAnimation(glm::vec3 position, glm::quat rotation);
    void NeedCarry(bool carrying, bool otherAnimation, int carryAnim);
    void NextState(engine::Ref<engine::GameObject> state, engine::Ref<engine::GameObject> pState);
    void PlayerPosition(glm::vec3 position);

    // Actions.
    void Execute();
    void checkNextState();
    void Carry();
    void Carry(int anim);
    void UnCarry();
    void UnCarry(bool otherAnimation);
    void TalkA();
    void TalkB();
    void GrabReleaseAnim();
    void Washing();
    void Cooking();
    void showMakeItemButton();

    void Awake() override;

    // Read access for the zones, scripts and tests.
    JOBTYPE jobtype() const { return jobtype_; }
    engine::Ref<engine::GameObject> item() const { return m_Item; }
    const glm::vec3& position() const { return m_Position; }
    void setPosition(const glm::vec3& p) { m_Position = p; }  // the zones' target position
    const glm::quat& rotation() const { return m_Rotation; }
    engine::Ref<engine::GameObject> nextState() const { return m_NextState; }
    engine::Ref<engine::GameObject> previousState() const { return m_PreviousState; }
    engine::Ref<engine::GameObject> particles() const { return stateParticles; }
    int animation() const { return m_Animation; }
    bool carrying() const { return carry; }
    int carryAnimation() const { return carryAnims; }
    bool otherAnimation() const { return otherAnim; }

    static void describe(engine::Fields& f);

private:
    engine::Animator* Anim();
    void AnimatedPickUp();
    void Placing(bool drop);
    void TakeIntoHand();
    void PutDownAt(const engine::Ref<engine::GameObject>& item);
    float BaseStateLength();
    // Hands one job report to the level behaviours (and to onReport).
    void Report(const char* callback, engine::Ref<engine::GameObject> subject,
                const std::function<void(Serialized::LevelBehaviours&)>& call);

    engine::Sequence PickingSequence(float length);
    engine::Sequence CarryPose();
    engine::Sequence PutDown(float length, bool drop);
    engine::Sequence Release();
    engine::Sequence PutOutFire();
    engine::Sequence ItemState(engine::Ref<engine::GameObject> item);
    engine::Sequence InputPause(float length);
    engine::Sequence Talk(const char* trigger);
    engine::Sequence WashingSequence();
    engine::Sequence CookingSequence();
    engine::Sequence MakeItemSequence();

    engine::Ref<engine::GameObject> m_Item;
    glm::vec3 m_Position{0.0f};
    glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::GameObject> m_NextState;
    engine::Ref<engine::GameObject> m_PreviousState;
    engine::Ref<engine::GameObject> stateParticles;
    JOBTYPE jobtype_ = JOBTYPE::NONE;
    bool carry = false;
    int m_Animation = 0;
    int carryAnims = 0;
    bool otherAnim = true;

    engine::Ref<engine::Animator> animator_;
};

}  // namespace Hearth::AI

template <>
struct engine::EnumNames<Hearth::AI::AIController::JOBTYPE> {
    using J = Hearth::AI::AIController::JOBTYPE;
    static constexpr std::pair<J, const char*> values[] = {
        {J::NONE, "NONE"},
        {J::DONE, "DONE"},
        {J::WORKING, "WORKING"},
        {J::PICKUP_ITEM, "PICKUP_ITEM"},
        {J::PLACE_ITEM, "PLACE_ITEM"},
        {J::DROP_ITEM, "DROP_ITEM"},
        {J::THROW_PARTICLES, "THROW_PARTICLES"},
        {J::SWITCH_ITEM_STATE, "SWITCH_ITEM_STATE"},
        {J::PLAY_ANIMATION, "PLAY_ANIMATION"},
    };
};
