#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

// The logo screen with its filling loading bar, shown on the first entry to the main menu in a run.
// Once the bar is full it hands over to the name screen (no name confirmed yet) or the main menu. Any
// press (key, click, touch, pad button) hands over at once.
class LogoPresetation : public engine::Behaviour {
private:
    bool execution = false;  // the loading bar runs

public:
    // True at launch; the logo screen clears it when it shows, as do the returns to the main menu.
    static inline bool firstLaunch = true;

    engine::Ref<engine::GameObject> mainCanvas;
    engine::Ref<engine::GameObject> ExitCanvas;
    engine::Ref<engine::GameObject> NameCanvas;
    float loadSceneAfter = 4.0f;                      // seconds from a full bar to the next screen
    engine::Ref<engine::GameObject> loadobj;          // the loading bar group
    engine::Ref<engine::GameObject> loadingBarFiller; // its image's fill amount is the bar
    float Speed = 0.2f;                               // fill per second

    void Awake() override;
    void Start() override;
    void Update() override;

    void StartMainCanvas();

    bool running() const { return execution; }

    static void describe(engine::Fields& f);

private:
    // The last frame this screen updated in. A press on the frame it comes up belongs to the screen
    // before it (the video), so only presses while it was already showing count.
    std::int64_t lastUpdate_ = -1;

    engine::Sequence StartMainCanvasLater();
};
