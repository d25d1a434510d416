#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapController.h"
#include "engine/ui/Button.h"
#include "engine/ui/Sprite.h"

namespace engine {
class Fields;
}

namespace Managers {
class LevelManager;
}

// Chooses the played character at each level's start (the one at the shop's item index) and
// points the joystick, follow camera and minimap at it; every other playable character loses
// joystick control. The HUD's action buttons go through here so one set serves whoever is played.
class PlayerSwitching : public engine::Behaviour {
public:
    // The follow camera's framing for one character.
    struct PersonSpecCamSettings {
        float height = 0.0f;
        float distance = 0.0f;
        float angle = 0.0f;
        static void describe(engine::Fields& f);
    };

    engine::Ref<engine::Button> runbtn;
    engine::Sprite runslow;
    engine::Sprite runfast;
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<engine::GameObject> cam;  // carries the follow camera
    engine::Ref<Managers::LevelManager> levelManager;
    std::vector<engine::Ref<engine::GameObject>> Players;  // indexed like the shop's items
    std::vector<PersonSpecCamSettings> camSettings;        // same indexes as Players
    engine::Ref<engine::MiniMapController> minimap;        // optional
    std::vector<engine::Ref<engine::GameObject>> CameraButton;  // one per character

    // `no` is not used: the shop's choice decides.
    void getPlayer(int no);
    void getDad();
    void getMom();
    void getSon();
    void getDaughter();
    void getNewPlayer();
    engine::Ref<engine::GameObject> getCurrentPlayer() const;

    // HUD buttons, acting on the current character.
    void Run();
    void HookItem();
    void UnHook();
    void PickUp();
    void UseShovel();

    int currentNumber() const { return number; }
    int runPresses() const { return x; }

    static void describe(engine::Fields& f);

private:
    void SwitchTo(int index);
    // Players[number], or none (logged) when number does not address one.
    engine::GameObject* Current(const char* button) const;

    int x = 0;
    int number = 0;
};
