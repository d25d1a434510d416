/*
 * Keeps one tagged visitor of the trigger as model and turns her to lookAt through her Transform
 * and UseIK. The turning happens only in OnTriggerEnter, so lookAt and isReady must be set before
 * she enters. Whichever collider leaves, NotReady runs, and MakeReady is needed again before the
 * next visitor turns.
 */
#include "selfies/MakeSelfiePoze.h"

#include "characters/UseIK.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

void MakeSelfiePoze::MakeReady() { isReady = true; }

void MakeSelfiePoze::NotReady() {
    isReady = false;
    // Her IK is released through model, so this comes before model is cleared.
    if (model)
        if (auto ik = model->GetComponent<UseIK>()) ik->lookingAt = false;
    model = nullptr;
}

void MakeSelfiePoze::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    for (const std::string& tag : Tags) {
        if (!visitor.CompareTag(tag)) continue;
        model = &visitor;
        // Even when not ready the visitor stays recorded for getPerson.
        if (!isReady) continue;
        if (!lookAt) {
            engine::Log::Errorf("MakeSelfiePoze on {}: lookAt is not set, so {} cannot turn to the camera",
                                gameObject().name, visitor.name);
            continue;
        }
        // She turns about the vertical axis only: the target taken at her own height.
        engine::Transform& t = visitor.transform();
        glm::vec3 target = lookAt->position();
        target.y = t.position().y;
        // With the target right above or below her the levelled distance is 0, which leaves no
        // direction to face.
        if (glm::distance(target, t.position()) > 1e-5f) t.LookAt(target);
        auto ik = visitor.GetComponent<UseIK>();
        if (!ik) ik = &visitor.AddComponent<UseIK>();
        ik->m_LookAtObject = lookAt;
        ik->lookingAt = true;
    }
}

void MakeSelfiePoze::OnTriggerExit(engine::Collider& /*other*/) { NotReady(); }

void MakeSelfiePoze::describe(engine::Fields& f) {
    f.field("Tags", &MakeSelfiePoze::Tags);
    f.field("isReady", &MakeSelfiePoze::isReady);
    f.field("lookAt", &MakeSelfiePoze::lookAt);
    f.readOnly("model", &MakeSelfiePoze::getPerson);
    f.op("MakeReady", &MakeSelfiePoze::MakeReady);
    f.op("NotReady", &MakeSelfiePoze::NotReady);
}
