/*
 * Starts the walk animation and checks the distance to a fixed point every frame until the
 * character is close enough to stop. Start must find both the Animator and the stopping point,
 * otherwise the component disables itself and never walks.
 */
#include "npc/FriendController.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace Hearth::AI {

namespace {
constexpr float kStopDistance = 1.0f;
}

void FriendController::Start() {
    m_Animator = GetComponent<engine::Animator>();
    if (!m_Animator || !m_StoppingPoint) {
        // Without either it would walk off for ever: stay where it is.
        engine::Log::Errorf("FriendController on '{}' needs an Animator and m_StoppingPoint; it stays put",
                            gameObject().Path());
        walking = false;
        SetEnabled(false);
        return;
    }
    m_Animator->SetBool("walk", true);
    stopPoint = m_StoppingPoint->transform().position();
}

void FriendController::Update() {
    RMDist = glm::distance(transform().position(), stopPoint);
    // The comparison is strict: at exactly 1.0 the walk goes on, at 0.9 it ends.
    if (RMDist < kStopDistance && walking) {
        m_Animator->SetBool("walk", false);
        walking = false;
        // Disabling the component ends the per-frame distance check as well.
        SetEnabled(false);
    }
}

void FriendController::describe(engine::Fields& f) {
    f.field("m_StoppingPoint", &FriendController::m_StoppingPoint);
    f.field("stopPoint", &FriendController::stopPoint);
    f.field("RMDist", &FriendController::RMDist);
    f.field("walking", &FriendController::walking);
    f.readOnly("animator", &FriendController::m_Animator);
}

}  // namespace Hearth::AI
