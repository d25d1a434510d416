// Animator-controller assets: the bytes are parsed as an asset; a broken one must come back as none with
// errors that name the file and the place, a sound one is then run by an animator for two seconds while
// its parameters are set from the input, so that odd but valid machines (zero-length states, transitions
// that fire every frame, self-loops) are exercised too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    engine::Engine& engine = fuzz::SharedEngine();
    static engine::Animator& animator = engine.activeScene().CreateObject("Animated").AddComponent<engine::Animator>();
    const std::string source = "content/animators/fuzzed.json";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Log::Clear();

    const engine::AnimatorController::ParseResult parsed = engine::AnimatorController::Parse(text, source);
    fuzz::Require((parsed.controller == nullptr) == !parsed.errors.empty(),
                  "a controller must come back exactly when there are no errors");
    for (const std::string& error : parsed.errors)
        fuzz::Require(error.rfind(source + ": ", 0) == 0 && error.size() > source.size() + 2,
                      "an error does not name the file and the place: " + error);
    if (!parsed.controller) return 0;

    animator.SetController(parsed.controller);
    const engine::AnimatorController& c = *parsed.controller;
    const std::size_t seed = std::hash<std::string_view>()(text);
    for (int frame = 0; frame < 120; ++frame) {
        const std::size_t roll = seed ^ (static_cast<std::size_t>(frame) * 0x9E3779B97F4A7C15ull);
        if (!c.parameters().empty()) {
            const engine::AnimatorParameter& p = c.parameters()[roll % c.parameters().size()];
            switch (p.type) {
                case engine::AnimatorParameterType::Float: animator.SetFloat(p.name, static_cast<float>(roll % 7) - 3.0f); break;
                case engine::AnimatorParameterType::Int: animator.SetInteger(p.name, static_cast<int>(roll % 5) - 2); break;
                case engine::AnimatorParameterType::Bool: animator.SetBool(p.name, (roll >> 8) & 1); break;
                case engine::AnimatorParameterType::Trigger: animator.SetTrigger(p.name); break;
            }
        }
        if (frame % 30 == 29 && !c.layers().empty() && !c.layers()[0].states.empty()) {
            const auto& states = c.layers()[0].states;
            animator.Play(states[(roll >> 16) % states.size()].name, -1, static_cast<float>((roll >> 24) % 4) * 0.25f);
        }
        if (c.layers().size() > 1) animator.SetLayerWeight(1, static_cast<float>((roll >> 4) % 3) * 0.5f);
        animator.Step(1.0f / 60.0f);
        for (int layer = 0; layer < animator.layerCount(); ++layer) {
            (void)animator.GetCurrentAnimatorStateInfo(layer);
            (void)animator.GetAnimatorTransitionInfo(layer);
        }
        (void)animator.currentStateName();
    }
    animator.SetController(std::shared_ptr<const engine::AnimatorController>());
    engine::Log::Clear();
    return 0;
}
