#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/ui/Image.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// The passage between the house and the lawn: behind a black screen the visitor is moved to this
// volume's first child and the kitchen and lawn content are switched; the object's name ("EnterLawn"
// or "EnterHouse") says which way.
class EnterLawn : public engine::Behaviour {
public:
    engine::Ref<engine::Image> blackScreen;
    engine::Ref<engine::GameObject> kitchen;
    engine::Ref<engine::GameObject> lawn;
    std::vector<std::string> Tags;

    void OnTriggerEnter(engine::Collider& other) override;
    engine::Sequence fadeOut();

    static void describe(engine::Fields& f);

private:
    engine::Sequence FadeAlpha(float seconds);  // to 0, in unscaled time
};
