/*
 * Connects the level's current player to the follow camera and toggles that camera between
 * following and orbiting. SetUpNewPlayer takes the player from the level manager and replaces the
 * camera's list of views, so it has to run again after the player changes. RotateCamera and
 * CameraSwitch reach the camera through Camera and do nothing further when it returns null.
 */
#include "characters/MovieMakerWithPlayerSwtiching.h"

#include <vector>

#include "characters/Camget.h"
#include "effects/RotateAroundObject.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "game_flow/LevelManager.h"
#include "vehicles/VehicleCamera.h"

namespace CameraRelated {

VehicleCamera* MovieMakerWithPlayerSwtiching::Camera(const char* operation) {
    // Searches only while no live camera is cached; a different cam object is picked up by
    // SetUpNewPlayer, which always searches again.
    if (!vcamera && cam) vcamera = cam->GetComponent<VehicleCamera>();
    if (!vcamera)
        engine::Log::Errorf("CameraRelated::MovieMakerWithPlayerSwtiching on {}: {} needs a VehicleCamera on cam",
                            gameObject().Path(), operation);
    return vcamera.TryGet();
}

void MovieMakerWithPlayerSwtiching::SetUpNewPlayer() {
    // Both references are refreshed before any check, so a failed set-up still leaves them
    // matching the current level, while the camera keeps its old views.
    vcamera = cam ? cam->GetComponent<VehicleCamera>() : engine::Ref<VehicleCamera>();
    Player = Managers::LevelManager::instance ? Managers::LevelManager::instance->m_Player
                                              : engine::Ref<engine::GameObject>();

    std::vector<engine::Ref<Camget>> points;
    if (Player) points = Player->GetComponentsInChildren<Camget>();
    // Also true when there is no player, since the list is then never filled.
    if (points.empty()) {
        engine::Log::Error("No Camget Script or camera points found!");
        return;
    }
    if (!vcamera) {
        engine::Log::Errorf("CameraRelated::MovieMakerWithPlayerSwtiching on {}: cam has no VehicleCamera",
                            gameObject().Path());
        return;
    }
    std::vector<engine::Ref<engine::Transform>> views;
    views.reserve(points.size());
    for (const auto& point : points) views.emplace_back(&point->transform());
    vcamera->cameraSwitchView = std::move(views);
}

void MovieMakerWithPlayerSwtiching::RotateCamera() {
    VehicleCamera* follow = Camera("RotateCamera");
    if (!follow) return;
    auto orbit = follow->gameObject().GetComponent<RotateAroundObject>();
    if (!orbit) {
        engine::Log::Errorf("CameraRelated::MovieMakerWithPlayerSwtiching: {} has no RotateAroundObject",
                            follow->gameObject().Path());
        return;
    }
    // The active component is disabled before the other is enabled, so the two do not drive the
    // camera together.
    if (orbit->enabled()) {
        orbit->SetEnabled(false);
        follow->SetEnabled(true);
    } else {
        follow->SetEnabled(false);
        orbit->SetEnabled(true);
    }
    // The orbit target is renewed whichever way the toggle went. Without a player the toggle still
    // stands and the orbit keeps its earlier target.
    if (Player)
        orbit->player = &Player->transform();
    else
        engine::Log::Errorf("CameraRelated::MovieMakerWithPlayerSwtiching on {}: no player to orbit yet",
                            gameObject().Path());
}

void MovieMakerWithPlayerSwtiching::CameraSwitch() {
    if (VehicleCamera* follow = Camera("CameraSwitch")) follow->CamSwitch();
}

void MovieMakerWithPlayerSwtiching::describe(engine::Fields& f) {
    f.field("cam", &MovieMakerWithPlayerSwtiching::cam);
    f.readOnly("vcamera", &MovieMakerWithPlayerSwtiching::vcamera);
    f.readOnly("Player", &MovieMakerWithPlayerSwtiching::Player);
    f.op("SetUpNewPlayer", &MovieMakerWithPlayerSwtiching::SetUpNewPlayer);
    f.op("RotateCamera", &MovieMakerWithPlayerSwtiching::RotateCamera);
    f.op("CameraSwitch", &MovieMakerWithPlayerSwtiching::CameraSwitch);
}

}  // namespace CameraRelated
