#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The vehicle shop: a showroom of two items the camera glides between. Item 0 is free; item 1 costs
// 1,200 coins of "TotalScore", or is free once the fourth level is done ("Level" 4 or more). The item on
// show when play is pressed stays in `count` and picks the vehicle in the play scene.
class gameplay : public engine::Behaviour {
public:
    static constexpr int kItem1Price = 1200;
    static constexpr int kUnlockLevel = 4;

    engine::Ref<engine::GameObject> light;  // turns with the camera
    static inline int count = 0;             // the item on show, 0 or 1
    std::vector<engine::Ref<engine::GameObject>> bikes;  // the two showroom models
    engine::Ref<engine::GameObject> LockedBike;           // lock overlay
    engine::Ref<engine::Transform> cam;
    engine::Ref<engine::Transform> pos1;  // camera stop for item 0
    engine::Ref<engine::Transform> pos2;  // camera stop for item 1
    engine::Ref<engine::GameObject> prices;
    engine::Ref<engine::Text> score;
    engine::Ref<engine::Text> carprice;
    engine::Ref<engine::Canvas> buycar;  // buy confirmation
    engine::Ref<engine::Canvas> maincanvas;
    engine::Ref<engine::Canvas> popup;
    engine::Ref<engine::Canvas> notEnoughscr;  // not enough coins, with the video offer
    engine::Ref<engine::Button> buy;
    engine::Ref<engine::Button> play;
    engine::Ref<engine::Image> HealthBar;
    engine::Ref<engine::GameObject> UnlockPanel;
    engine::Ref<engine::Text> Unlocktext;
    engine::Ref<engine::Button> next;
    engine::Ref<engine::Button> back;
    engine::AudioClipPtr sound_touch;
    float speed = 2.0f;  // camera glide speed

    static inline engine::Ref<gameplay> instance;

    void Start() override;
    void Update() override;

    void nextteam();
    void backteam();
    void bikeselect();
    void BUYCAR();
    void DNTBUYCAR();
    void OK();
    void popupok();
    void buyflycar();
    void watchVideo();
    void playlevel();
    void home();
    void MainMenu();
    void realmone();

    int shownItem() const { return p; }
    bool item1Bought() const { return purchasedcar1 == 1; }

    static void describe(engine::Fields& f);

private:
    void ClickSound();
    void ShowModel(int index, bool shown);
    static void Show(const engine::Ref<engine::Button>& button, bool shown);

    int purchasedcar1 = 0;  // copy of "car1"
    float startTime = 0.0f;
    float journeyLength = 0.0f;
    int scorecount = 0;  // copy of "TotalScore"
    int levelId = 0;     // copy of "Level"
    int p = 0;           // the item shown
    int q = 0;           // the item just left
    std::shared_ptr<engine::AsyncOperation> menuLoad_;
};
