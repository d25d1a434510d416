#pragma once
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class Collider;
class Fields;
template <class E>
struct EnumNames;
}  // namespace engine

namespace Triggers {

// The story trigger on a goal's volume: the right visitor either wins the level or runs one of the
// level behaviours' generic story steps, and can hand the goal on to the next trigger of a chain
// (activated, shown on the map, the arrow turned to it) while this one retires itself.
class TransistionIntoState : public engine::Behaviour {
public:
    enum class DetectionBase { TAG = 0, LAYER = 1 };
    enum class CallType { LEVEL_END = 0, LEVEL_MANAGER = 1 };
    enum class MethodCall { GENERIC_TRIGGER = 0, GENERIC_2_TRIGGER = 1 };
    enum class UpdateArrow { UPDATE_PLAYER_ARROW = 0, UPDATE_VEHICLE_ARROW = 1 };

    std::string m_Tag = "Player";
    DetectionBase detectionBase = DetectionBase::TAG;
    CallType callType = CallType::LEVEL_END;
    MethodCall methodCall = MethodCall::GENERIC_TRIGGER;
    engine::Ref<engine::GameObject> particles;  // the goal's marker, off when the trigger fires
    bool RequirePosition = false;               // snap the visitor to child 0 before the story step
    bool showDoingWrongInfo = false;
    bool isNextState = false;
    UpdateArrow updateArrow = UpdateArrow::UPDATE_PLAYER_ARROW;
    engine::Ref<engine::GameObject> m_NextState;
    std::string instructionsText;  // the hint for a visitor with another tag

    int playerLayer() const { return PLAYER; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void checkNextState(engine::Ref<engine::GameObject> collidingObject);

    static void describe(engine::Fields& f);

private:
    void LevelEnd(engine::GameObject& visitor);
    void StoryStep(engine::GameObject& visitor);

    int PLAYER = 8;  // the player's layer for LAYER detection
};

}  // namespace Triggers

template <>
struct engine::EnumNames<Triggers::TransistionIntoState::DetectionBase> {
    static constexpr std::pair<Triggers::TransistionIntoState::DetectionBase, const char*> values[] = {
        {Triggers::TransistionIntoState::DetectionBase::TAG, "TAG"},
        {Triggers::TransistionIntoState::DetectionBase::LAYER, "LAYER"},
    };
};
template <>
struct engine::EnumNames<Triggers::TransistionIntoState::CallType> {
    static constexpr std::pair<Triggers::TransistionIntoState::CallType, const char*> values[] = {
        {Triggers::TransistionIntoState::CallType::LEVEL_END, "LEVEL_END"},
        {Triggers::TransistionIntoState::CallType::LEVEL_MANAGER, "LEVEL_MANAGER"},
    };
};
template <>
struct engine::EnumNames<Triggers::TransistionIntoState::MethodCall> {
    static constexpr std::pair<Triggers::TransistionIntoState::MethodCall, const char*> values[] = {
        {Triggers::TransistionIntoState::MethodCall::GENERIC_TRIGGER, "GENERIC_TRIGGER"},
        {Triggers::TransistionIntoState::MethodCall::GENERIC_2_TRIGGER, "GENERIC_2_TRIGGER"},
    };
};
template <>
struct engine::EnumNames<Triggers::TransistionIntoState::UpdateArrow> {
    static constexpr std::pair<Triggers::TransistionIntoState::UpdateArrow, const char*> values[] = {
        {Triggers::TransistionIntoState::UpdateArrow::UPDATE_PLAYER_ARROW, "UPDATE_PLAYER_ARROW"},
        {Triggers::TransistionIntoState::UpdateArrow::UPDATE_VEHICLE_ARROW, "UPDATE_VEHICLE_ARROW"},
    };
};
