/*
 * Moves a tagged visitor as soon as it enters the volume, then clears the black screen with two
 * chained sequences: fadeOut waits a second, starts FadeAlpha beside itself and switches the
 * screen object off after two more.
 */
#include "doors/EnterLawn.h"

#include <algorithm>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

void EnterLawn::describe(engine::Fields& f) {
    f.field("blackScreen", &EnterLawn::blackScreen);
    f.field("kitchen", &EnterLawn::kitchen);
    f.field("lawn", &EnterLawn::lawn);
    f.field("Tags", &EnterLawn::Tags);
}

void EnterLawn::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    // Walks a copy, so a change to Tags during the switching below cannot upset the loop.
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        const std::string& name = gameObject().name;
        // With another object name nothing has been switched yet, and nothing will be.
        if (name != "EnterLawn" && name != "EnterHouse") return;
        const bool toLawn = name == "EnterLawn";
        if (engine::Image* screen = blackScreen.TryGet()) screen->gameObject().SetActive(true);
        // "EnterLawn" gives kitchen false and lawn true; "EnterHouse" gives the reverse.
        if (engine::GameObject* o = kitchen.TryGet()) o->SetActive(!toLawn);
        if (engine::GameObject* o = lawn.TryGet()) o->SetActive(toLawn);
        if (transform().childCount() > 0)
            visitor.transform().SetPosition(transform().GetChild(0).position());
        else
            engine::Log::Errorf("EnterLawn on {}: no child to place the visitor on", gameObject().Path());
        StartSequence(fadeOut());
    }
}

engine::Sequence EnterLawn::fadeOut() {
    co_await engine::Wait(1.0);
    StartSequence(FadeAlpha(2.0f));
    co_await engine::Wait(2.0);
    if (engine::Image* screen = blackScreen.TryGet()) screen->gameObject().SetActive(false);
}

engine::Sequence EnterLawn::FadeAlpha(float seconds) {
    engine::Image* screen = blackScreen.TryGet();
    if (!screen) co_return;
    const float from = screen->color.a;
    for (float t = 0.0f; t < seconds; t += engine::Time::unscaledDeltaTime) {
        // Fetched again each frame, since the image may go away between frames. From alpha 1 over
        // 2 s, t = 0.5 gives 0.75.
        if (engine::Image* s = blackScreen.TryGet()) s->SetAlpha(from * (1.0f - std::clamp(t / seconds, 0.0f, 1.0f)));
        co_await engine::NextFrame();
    }
    // The loop ends before writing a value for t >= seconds, so the exact 0 is set here.
    if (engine::Image* s = blackScreen.TryGet()) s->SetAlpha(0.0f);
}
