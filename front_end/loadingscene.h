#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

// The loading screen: loads the play scene (build index 4) in the background behind a progress bar.
class loadingscene : public engine::Behaviour {
public:
    static constexpr int kPlaySceneIndex = 4;

    engine::Ref<engine::GameObject> loadobj;           // the loading group
    engine::Ref<engine::GameObject> loadingBarFiller;  // its image's fill amount is the bar
    std::string levelName = "MainScene";               // what build index 4 holds; the load goes by index

    void Start() override;

    static void describe(engine::Fields& f);

private:
    engine::Sequence LoadPlayScene();
};
