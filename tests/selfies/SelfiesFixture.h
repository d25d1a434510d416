/*
 * Builds a fresh world for each test, links the components to one another by pointer and runs one
 * frame before the test body starts. SetUp also resets what outlives a test: the current settings
 * store and the statics of GallerySaver. Each test writes under its own temporary folder, which
 * TearDown removes after the pending writes are done. Small helpers add visitors, make pictures
 * and read the state of the gallery panel.
 */
#pragma once
// A play-scene corner for the phone: level manager with joystick and minimap, the player with
// her phone UI, the follow camera, the partner finder and a gallery panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "engine/SettingsStore.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "game_flow/LevelManager.h"
#include "selfies/GallerySaver.h"
#include "selfies/MakeSelfiePoze.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

namespace selfies_test {

using namespace engine;

// gtest makes a new object for each test, so the world and the raw pointers never carry over. The
// pointers refer to objects created through world and must not be used beyond it.
class SelfiesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side apart. The suite name
        // is not part of it, so give tests in different suites different names.
        dataDir = std::filesystem::temp_directory_path() /
                  ("schoolday_selfies_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left; a leftover picture
        // would turn an expected _0.png into _0-1.png.
        std::filesystem::remove_all(dataDir);
        SettingsStore::SetCurrent(SettingsStore::OpenFile(dataDir / SettingsStore::kFileName));
        GallerySaver::format = GallerySaver::Format::PNG;
        GallerySaver::folder.clear();
        GallerySaver::counter = 0;

        auto& lmObject = world.Create("LevelManager");
        levelManager = &lmObject.AddComponent<Managers::LevelManager>();
        joystick = &world.Create("New_joystick").AddComponent<Joystick>();
        levelManager->m_Joystick = &joystick->gameObject();
        auto& gm = world.Create("GameManager");
        minimap = &world.Create("Minimap").AddComponent<MiniMapController>();
        gm.AddComponent<PlayerSwitching>().minimap = minimap;
        levelManager->m_GameManager = &gm;

        auto& camObject = world.Create("PlayerCamera");
        camObject.transform().SetPosition({0, 1.5f, -4});
        camera = &camObject.AddComponent<Camera>();
        // Tests rely on these two values: 0.3 must come back when selfie mode ends, and the blue
        // shows in the corner of the rendered picture.
        camera->nearClipPlane = 0.3f;
        camera->backgroundColor = {0, 0, 1, 1};
        follow = &camObject.AddComponent<CameraRelated::VehicleCamera>();
        auto& view = world.Create("SelfieView");
        view.transform().SetPosition({0, 1.5f, -3});
        // With this single extra view, selfie mode is expected to bring SwitchState() to 1 and its
        // end to bring it back to 0.
        follow->cameraSwitchView.push_back(&view.transform());

        auto& player = world.Create("Girl");
        player.SetTag("Player");
        ik = &player.AddComponent<UseIK>();
        ik->bodyTransform.push_back({});
        selfie = &player.AddComponent<TakeSelfie>();
        selfie->m_Camera = camera;
        selfie->Mobile = &world.Create("Mobile");
        // The order counts: the first sprite is shown with the phone away, the second with it out.
        selfie->mobileSprites = {"phone_away", "phone_out"};
        auto& phoneBtn = world.Create("PhoneBtn");
        phoneBtn.AddComponent<Image>();
        selfie->useMobileBtn = &phoneBtn;
        selfie->SelfieModeBtn = &world.Create("SelfieModeBtn");
        selfie->GalleryBtn = &world.Create("GalleryBtn");
        selfie->cameraFrame = &world.Create("CameraFrame");
        selfie->takeBtn = &world.Create("TakeBtn");
        selfie->SelfieTaken = &world.Create("Preview").AddComponent<RawImage>();
        auto& finder = world.Create("PartnerFinder");
        finder.AddComponent<BoxCollider>().isTrigger = true;
        poze = &finder.AddComponent<MakeSelfiePoze>();
        poze->Tags = {"AI", "Teacher"};
        selfie->makeSelfiePose = poze;
        auto& gallery = world.Create("Gallery");
        // Tests address these children by position: 0 is the picture, 1 and 2 the browse buttons,
        // 4 the notice. Add new ones at the end.
        for (const char* name : {"Picture", "Previous", "Next", "Close", "Notice"})
            galleryChild.push_back(&world.Create(name, &gallery));
        galleryChild[0]->AddComponent<RawImage>();
        selfie->Gallery = &gallery;
        // Runs last, so that the first frame already finds every reference set above.
        world.Step();
    }
    void TearDown() override {
        GallerySaver::FinishWrites();  // a picture still being written would bring the folder back
        // Detaches the settings from the file in dataDir before the folder goes.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        // With an error code remove_all reports a failure without throwing, so a failed clean-up
        // does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // A character with a tag and a collider, as the partner finder sees a visitor.
    Collider& Visitor(const std::string& name, const std::string& tag, glm::vec3 at = {1, 0, 0}) {
        // The collider is returned because tests hand it straight to the finder's trigger
        // callbacks instead of moving bodies into contact.
        auto& go = world.Create(name);
        go.SetTag(tag);
        go.transform().SetPosition(at);
        return go.AddComponent<BoxCollider>();
    }
    std::shared_ptr<UiTexture> Picture(const std::string& name) {
        auto t = std::make_shared<UiTexture>();
        t->name = name;
        // One pixel, to match the four RGBA bytes below.
        t->width = t->height = 1;
        t->rgba = {0, 0, 0, 255};
        return t;
    }
    std::shared_ptr<UiTexture> Shown() { return galleryChild[0]->GetComponent<RawImage>()->texture; }
    bool Active(int child) { return galleryChild[static_cast<std::size_t>(child)]->activeSelf(); }

    testing_support::TestWorld world;
    std::filesystem::path dataDir;
    Managers::LevelManager* levelManager = nullptr;
    Joystick* joystick = nullptr;
    MiniMapController* minimap = nullptr;
    Camera* camera = nullptr;
    CameraRelated::VehicleCamera* follow = nullptr;
    UseIK* ik = nullptr;
    TakeSelfie* selfie = nullptr;
    MakeSelfiePoze* poze = nullptr;
    std::vector<GameObject*> galleryChild;
};

}  // namespace selfies_test
