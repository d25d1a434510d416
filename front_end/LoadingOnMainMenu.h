#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

// A loading bar shown once per run before the main menu; later entries show the menu at once.
class LoadingOnMainMenu : public engine::Behaviour {
public:
    static inline bool firsttime = true;  // true at launch, cleared once the bar has filled

    engine::Ref<engine::Image> loadingBarFiller;
    engine::Ref<engine::GameObject> MainCanvas;
    float Speed = 0.2f;  // fill per second
    engine::Ref<engine::GameObject> audioManger;  // the audio manager's object

    void Start() override;
    void Update() override;

    static void describe(engine::Fields& f);

private:
    void ShowMenu();
};
