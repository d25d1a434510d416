#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

// The logo screen with its filling loading bar, shown on the first entry to the main menu in a run.
// Once the bar is full it hands over to the name screen (no name confirmed yet) or the main menu.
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
    engine::Sequence StartMainCanvasLater();
};
