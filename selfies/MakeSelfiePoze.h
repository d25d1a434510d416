#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {
class Fields;
}

// The partner finder: a trigger volume where a selfie partner would stand beside the player. A
// tagged character who enters becomes the partner and, while it is ready, turns to the camera.
class MakeSelfiePoze : public engine::Behaviour {
public:
    std::vector<std::string> Tags;
    bool isReady = false;
    engine::Ref<engine::Transform> lookAt;

    void MakeReady();
    void NotReady();
    engine::Ref<engine::GameObject> getPerson() const { return model; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    engine::Ref<engine::GameObject> model;
};
