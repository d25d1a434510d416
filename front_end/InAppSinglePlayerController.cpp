/*
 * Colours the object's mesh once, when the component starts, from the index held in
 * gameplay::count. A later change of that index does not reach a model that has already started.
 */
#include "front_end/InAppSinglePlayerController.h"

#include "engine/Log.h"
#include "engine/render/MeshRenderer.h"
#include "front_end/gameplay.h"

namespace Managers::InApp {

void InAppSinglePlayerController::Start() {
    const engine::Color* chosen = nullptr;
    // The index is tested before the renderer is looked up, so an unlisted index returns without
    // an error even on an object that has no renderer.
    switch (gameplay::count) {
        case 0: chosen = &firstChoice; break;
        case 1: chosen = &SecondChoice; break;
        case 2: chosen = &ThirdChoice; break;
        default: return;  // another index leaves the model as authored
    }
    auto renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) {
        engine::Log::Errorf("InAppSinglePlayerController on '{}' has no renderer", gameObject().name);
        return;
    }
    renderer->color = *chosen;
}

void InAppSinglePlayerController::describe(engine::Fields& f) {
    f.field("firstChoice", &InAppSinglePlayerController::firstChoice);
    f.field("SecondChoice", &InAppSinglePlayerController::SecondChoice);
    f.field("ThirdChoice", &InAppSinglePlayerController::ThirdChoice);
}

}  // namespace Managers::InApp
