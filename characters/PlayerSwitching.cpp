/*
 * Makes one entry of Players the played character and passes button presses on to it. getPlayer
 * turns the shop's choice into an index, and SwitchTo points the joystick, camera, level manager
 * and minimap at that entry before taking joystick control from the others. The button methods
 * find their character through Current, which reads the shared index number. That index starts at
 * 0, so a press before any switch acts on the first entry. Missing scene references are mostly
 * logged and stepped over, so one gap does not stop the rest of the wiring.
 */
#include "characters/PlayerSwitching.h"

#include <cstddef>

#include "characters/JoystickEvent.h"
#include "characters/PlayerController.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "front_end/gameplay.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "vehicles/VehicleCamera.h"

#if __has_include("characters/HookItem.h")
#include "characters/HookItem.h"
// Defined only when the header is found, so HookItem and UnHook still compile without it and log a
// message instead of reaching for the component.
#define SCHOOLDAY_HAS_HOOK_ITEM 1
#endif

namespace {

// True when index addresses an entry of list. The sign is tested before the cast, because a
// negative int would turn into a huge unsigned value. With four entries, 3 passes while 4 and -1
// fail, and an empty list refuses every index.
template <class T>
bool InRange(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

}  // namespace

void PlayerSwitching::PersonSpecCamSettings::describe(engine::Fields& f) {
    f.field("height", &PersonSpecCamSettings::height);
    f.field("distance", &PersonSpecCamSettings::distance);
    f.field("angle", &PersonSpecCamSettings::angle);
}

void PlayerSwitching::getPlayer(int /*no*/) {
    // Read afresh on each call, so a choice changed in the shop takes effect at the next call.
    int k = gameplay::count;
    // A shop choice that names no character must not leave the level without a player: play the first.
    if (!InRange(Players, k) && !Players.empty()) {
        // With four Players and a choice of 6, this logs and plays entry 0. With no Players at all
        // the choice goes on unchanged, and SwitchTo reports it and gives up.
        engine::Log::Errorf("PlayerSwitching on {}: the shop's choice {} has no entry in Players ({} set); playing the first",
                            gameObject().Path(), k, Players.size());
        k = 0;
    }
    SwitchTo(k);
}

// Only a missing player ends the switch early. Every other absent piece is skipped, and the steps
// after it still run.
void PlayerSwitching::SwitchTo(int k) {
    const std::string where = gameObject().Path();
    // An index in range can still hold an empty reference, so both cases end up as null here. The
    // return below comes before anything is changed, which leaves number and the previous wiring
    // as they were.
    engine::GameObject* player = InRange(Players, k) ? Players[static_cast<std::size_t>(k)].TryGet() : nullptr;
    if (!player) {
        engine::Log::Errorf("PlayerSwitching on {}: the shop's choice {} has no entry in Players ({} set)", where, k,
                            Players.size());
        return;
    }

    if (InRange(CameraButton, k) && CameraButton[static_cast<std::size_t>(k)])
        CameraButton[static_cast<std::size_t>(k)]->SetActive(true);
    else
        engine::Log::Errorf("PlayerSwitching on {}: CameraButton {} is missing", where, k);

    // Set only once the player is known to exist, so a failed switch keeps the old index for the
    // buttons.
    number = k;

    engine::Ref<JoystickEvent> walker = player->GetComponent<JoystickEvent>();
    if (walker)
        walker->SetEnabled(true);
    else
        engine::Log::Errorf("PlayerSwitching on {}: the player '{}' has no JoystickEvent", where, player->name);

    // Both axes take the same transform, so the stick drives a single character.
    if (joystick) {
        joystick->xAxisTransform = &player->transform();
        joystick->yAxisTransform = &player->transform();
    } else {
        engine::Log::Errorf("PlayerSwitching on {}: joystick is not set", where);
    }

    // An unset cam gives an empty reference here, so the one test below covers both a missing
    // camera object and a missing component.
    engine::Ref<CameraRelated::VehicleCamera> follow =
        cam ? cam->GetComponent<CameraRelated::VehicleCamera>() : engine::Ref<CameraRelated::VehicleCamera>();
    if (follow)
        follow->target = &player->transform();
    else
        engine::Log::Errorf("PlayerSwitching on {}: cam has no VehicleCamera", where);

    // A missing walker was already logged above, so the second branch speaks up only when the
    // walker exists but its stick does not.
    if (walker && walker->stick)
        walker->stick->speed.y = 3.0f;
    else if (walker)
        engine::Log::Errorf("PlayerSwitching on {}: the JoystickEvent of '{}' has no stick", where, player->name);

    // Lower-case "run" is its own parameter, not the running flag "Run".
    if (auto animator = player->GetComponent<engine::Animator>())
        animator->SetBool("run", false);
    else
        engine::Log::Errorf("PlayerSwitching on {}: the player '{}' has no Animator", where, player->name);

    if (levelManager)
        levelManager->m_Player = player;
    else
        engine::Log::Errorf("PlayerSwitching on {}: levelManager is not set", where);

    // Needs both the follow camera and an entry for this index. When camSettings is shorter than
    // Players, for example two entries with k at 2, the camera follows the new character but keeps
    // its previous framing.
    if (follow && InRange(camSettings, k)) {
        const PersonSpecCamSettings& framing = camSettings[static_cast<std::size_t>(k)];
        follow->height = framing.height;
        follow->distance = framing.distance;
        follow->Angle = framing.angle;
    } else if (!InRange(camSettings, k)) {
        engine::Log::Errorf("PlayerSwitching on {}: camSettings has no entry {}", where, k);
    }

    if (minimap) minimap->playerTransform = &player->transform();

    // Both shop choices may play the same character: an entry naming her again is not another character,
    // and switching it off would switch off the one just given the stick.
    for (std::size_t i = 0; i < Players.size(); ++i) {
        // With Players holding A, B, A and k at 0, the first entry is skipped by index and the
        // third because it is the same object, so only B loses its JoystickEvent. Empty entries
        // are passed over before they are dereferenced.
        if (static_cast<int>(i) == k || !Players[i] || Players[i].TryGet() == player) continue;
        if (auto other = Players[i]->GetComponent<JoystickEvent>()) other->SetEnabled(false);
    }

    // The shared instance is preferred. If it is empty, a manager on this same object is used
    // instead.
    engine::Ref<Managers::GameManagerMaster> manager = Managers::GameManagerMaster::instance;
    if (!manager) manager = gameObject().GetComponent<Managers::GameManagerMaster>();
    if (manager)
        manager->PauseCamMovement();
    else
        engine::Log::Errorf("PlayerSwitching on {}: no GameManagerMaster to pause the camera", where);
}

void PlayerSwitching::getDad() {
    getPlayer(0);
    number = 0;
}
void PlayerSwitching::getMom() {
    getPlayer(0);
    number = 1;
}
void PlayerSwitching::getSon() {
    getPlayer(0);
    number = 2;
}
void PlayerSwitching::getDaughter() {
    getPlayer(0);
    number = 3;
}
void PlayerSwitching::getNewPlayer() { getPlayer(0); }

// Checks the index only, so an entry that is itself empty is returned as it is. Callers must test
// the result in either case.
engine::Ref<engine::GameObject> PlayerSwitching::getCurrentPlayer() const {
    if (!InRange(Players, number)) {
        engine::Log::Errorf("PlayerSwitching on {}: no current player (number {}, {} Players)", gameObject().Path(),
                            number, Players.size());
        return {};
    }
    return Players[static_cast<std::size_t>(number)];
}

// Unlike getCurrentPlayer, this also treats an empty entry as no player. The button name serves
// only the log message, and callers must handle null.
engine::GameObject* PlayerSwitching::Current(const char* button) const {
    engine::GameObject* player = InRange(Players, number) ? Players[static_cast<std::size_t>(number)].TryGet() : nullptr;
    if (!player)
        engine::Log::Errorf("PlayerSwitching on {}: {} ignored, number {} addresses no player", gameObject().Path(),
                            button, number);
    return player;
}

// A missing player or walker does not end the method, so the picture and the count advance on
// every press.
void PlayerSwitching::Run() {
    if (engine::GameObject* player = Current("Run")) {
        if (auto walker = player->GetComponent<JoystickEvent>())
            walker->Run();
        else
            engine::Log::Errorf("PlayerSwitching: the player '{}' has no JoystickEvent to run", player->name);
    }
    // The picture follows the presses only, not the running state.
    if (runbtn && runbtn->image)
        runbtn->image->sprite = (x % 2 != 0) ? runslow : runfast;
    else
        engine::Log::Errorf("PlayerSwitching on {}: runbtn or its image is not set", gameObject().Path());
    // Raised after the picture is chosen: the first press sees x at 0 and shows runfast, the
    // second sees 1 and shows runslow, and so on in turn.
    ++x;
}

// Current has already logged when it returns null, so the early return stays silent. UnHook,
// PickUp and UseShovel follow the same pattern.
void PlayerSwitching::HookItem() {
    engine::GameObject* player = Current("HookItem");
    if (!player) return;
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = player->GetComponent<Hearth::Trolly::HookItem>())
        hook->HookIt();
    else
        engine::Log::Errorf("PlayerSwitching: the player '{}' has no HookItem", player->name);
#else
    engine::Log::Errorf("PlayerSwitching: this build has no trolley hook for '{}'", player->name);
#endif
}

void PlayerSwitching::UnHook() {
    engine::GameObject* player = Current("UnHook");
    if (!player) return;
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = player->GetComponent<Hearth::Trolly::HookItem>())
        hook->UnHookItem();
    else
        engine::Log::Errorf("PlayerSwitching: the player '{}' has no HookItem", player->name);
#else
    engine::Log::Errorf("PlayerSwitching: this build has no trolley hook for '{}'", player->name);
#endif
}

void PlayerSwitching::PickUp() {
    engine::GameObject* player = Current("PickUp");
    if (!player) return;
    if (auto controller = player->GetComponent<PlayerController>())
        controller->PickUpItem();
    else
        engine::Log::Errorf("PlayerSwitching: the player '{}' has no PlayerController", player->name);
}

void PlayerSwitching::UseShovel() {
    engine::GameObject* player = Current("UseShovel");
    if (!player) return;
    if (auto controller = player->GetComponent<PlayerController>())
        controller->UseShovel();
    else
        engine::Log::Errorf("PlayerSwitching: the player '{}' has no PlayerController", player->name);
}

void PlayerSwitching::describe(engine::Fields& f) {
    f.field("runbtn", &PlayerSwitching::runbtn);
    f.field("runslow", &PlayerSwitching::runslow);
    f.field("runfast", &PlayerSwitching::runfast);
    f.field("joystick", &PlayerSwitching::joystick);
    f.field("cam", &PlayerSwitching::cam);
    f.field("levelManager", &PlayerSwitching::levelManager);
    f.field("Players", &PlayerSwitching::Players);
    f.field("camSettings", &PlayerSwitching::camSettings);
    f.field("minimap", &PlayerSwitching::minimap);
    f.field("CameraButton", &PlayerSwitching::CameraButton);
    // x and number are maintained by the methods above, so they are registered as read-only.
    f.readOnly("x", &PlayerSwitching::x);
    f.readOnly("number", &PlayerSwitching::number);
    f.op("getCurrentPlayer", &PlayerSwitching::getCurrentPlayer);  // answers its path
    f.op("getPlayer", &PlayerSwitching::getPlayer);
    f.op("getDad", &PlayerSwitching::getDad);
    f.op("getMom", &PlayerSwitching::getMom);
    f.op("getSon", &PlayerSwitching::getSon);
    f.op("getDaughter", &PlayerSwitching::getDaughter);
    f.op("getNewPlayer", &PlayerSwitching::getNewPlayer);
    f.op("Run", &PlayerSwitching::Run);
    f.op("HookItem", &PlayerSwitching::HookItem);
    f.op("UnHook", &PlayerSwitching::UnHook);
    f.op("PickUp", &PlayerSwitching::PickUp);
    f.op("UseShovel", &PlayerSwitching::UseShovel);
}
