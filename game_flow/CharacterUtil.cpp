/*
 * Forwards to objects the level manager holds and aims the guidance arrows. The plain accessors
 * use LevelManager::instance directly, so a level manager must exist before they are called. The
 * arrow functions share ArrowOf, which sets the child's visibility and then returns its Pointer or
 * throws. The two player variants turn that exception into a log line, while ArrowToLook lets it
 * through.
 */
#include "game_flow/CharacterUtil.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "effects/Pointer.h"
#include "engine/Log.h"
#include "game_flow/LevelManager.h"

namespace Utility {

using engine::GameObject;
using engine::Log;
using engine::Ref;
using Managers::LevelManager;

namespace {
// The arrow child and its pointer; throws with the reason when either is missing.
Ref<Pointer> ArrowOf(const Ref<GameObject>& parent, bool isActive) {
    Ref<engine::Transform> arrow = parent->transform().Find("Arrow");
    if (!arrow) throw std::runtime_error(fmt::format(" {} has no child named Arrow", parent->Path()));
    // Applied before the Pointer lookup, so a child without a Pointer has already been shown or
    // hidden when the exception is thrown.
    arrow->gameObject().SetActive(isActive);
    auto pointer = arrow->gameObject().GetComponent<Pointer>();
    if (!pointer) throw std::runtime_error(fmt::format(" {} has no Pointer", arrow->gameObject().Path()));
    return pointer;
}
}  // namespace

Ref<GameObject> CharacterUtil::player() { return LevelManager::instance->m_Player; }

Ref<engine::Joystick> CharacterUtil::JoyStick() {
    return LevelManager::instance->m_Joystick->GetComponent<engine::Joystick>();
}

void CharacterUtil::RunButton(bool enable) { LevelManager::instance->m_RunButton->SetActive(enable); }

Ref<GameObject> CharacterUtil::getTalkButton() { return LevelManager::instance->lbehaviours.m_TalkButton; }

void CharacterUtil::PlayerArrowToLook(Ref<engine::Transform> lookAt, bool isActive) {
    try {
        ArrowOf(player(), isActive)->point = lookAt;
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }
}

void CharacterUtil::SetPlayerArrowToLook(Ref<engine::Transform> lookAt, bool isActive) {
    try {
        ArrowOf(player(), isActive)->setPointer(lookAt);
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }
}

void CharacterUtil::ArrowToLook(Ref<GameObject> ArrowParent, Ref<engine::Transform> lookAt, bool isActive) {
    ArrowOf(ArrowParent, isActive)->point = lookAt;
}

}  // namespace Utility
