/*
 * Declares a trigger component whose fields select what an entering visitor sets off. callType
 * chooses between winning and a story step, and decides which of the other settings are read. The
 * enum name tables after the class pair each enumerator with its text for code that works through
 * engine::EnumNames.
 */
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

// The story trigger without a chain: the right visitor wins the level or runs a generic story step.
class TriggerLevelEnd : public engine::Behaviour {
public:
    enum class DetectionBase { TAG = 0, LAYER = 1 };
    enum class CallType { LEVEL_END = 0, LEVEL_MANAGER = 1 };
    enum class MethodCall { GENERIC_TRIGGER = 0, GENERIC_2_TRIGGER = 1 };

    // Read by story steps and by level ends that detect by TAG; a level end that detects by LAYER
    // ignores it.
    std::string m_Tag = "Player";
    // Matters only while callType is LEVEL_END.
    DetectionBase detectionBase = DetectionBase::TAG;
    CallType callType = CallType::LEVEL_END;
    // Matters only while callType is LEVEL_MANAGER.
    MethodCall methodCall = MethodCall::GENERIC_TRIGGER;
    // Turned off once the right visitor enters; it may be left empty.
    engine::Ref<engine::GameObject> particles;
    // Stores child 0's pose in the level manager's PlayerPosNRot; the visitor is not moved.
    bool RequirePosition = false;
    // Applies to story steps only: a wrong visitor at a level end gets no hint.
    bool showDoingWrongInfo = false;
    std::string instructionsText;

    int playerLayer() const { return PLAYER; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    // Compared with the visitor's layer for LAYER detection; describe() does not list it.
    int PLAYER = 8;
};

}  // namespace Triggers

// A specialization has to be declared before the first use that would instantiate the template. A
// new enumerator needs its own row in its table.
template <>
struct engine::EnumNames<Triggers::TriggerLevelEnd::DetectionBase> {
    static constexpr std::pair<Triggers::TriggerLevelEnd::DetectionBase, const char*> values[] = {
        {Triggers::TriggerLevelEnd::DetectionBase::TAG, "TAG"},
        {Triggers::TriggerLevelEnd::DetectionBase::LAYER, "LAYER"},
    };
};
template <>
struct engine::EnumNames<Triggers::TriggerLevelEnd::CallType> {
    static constexpr std::pair<Triggers::TriggerLevelEnd::CallType, const char*> values[] = {
        {Triggers::TriggerLevelEnd::CallType::LEVEL_END, "LEVEL_END"},
        {Triggers::TriggerLevelEnd::CallType::LEVEL_MANAGER, "LEVEL_MANAGER"},
    };
};
template <>
struct engine::EnumNames<Triggers::TriggerLevelEnd::MethodCall> {
    static constexpr std::pair<Triggers::TriggerLevelEnd::MethodCall, const char*> values[] = {
        {Triggers::TriggerLevelEnd::MethodCall::GENERIC_TRIGGER, "GENERIC_TRIGGER"},
        {Triggers::TriggerLevelEnd::MethodCall::GENERIC_2_TRIGGER, "GENERIC_2_TRIGGER"},
    };
};
