#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// A volume inside a room, armed by the door that opens the way in: unless a tagged visitor reaches
// it before the countdown runs out, the room's content is switched off again. The countdown is
// spent once per scene: `time` is never reset.
class DoubleCheck : public engine::Behaviour {
public:
    bool count = false;  // the countdown runs
    float time = 10.0f;  // seconds left
    engine::Ref<engine::GameObject> RoomItems;
    bool PlayerEntered = false;
    std::vector<std::string> Tags;

    void StartCountDown();

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    void Finish();
};
