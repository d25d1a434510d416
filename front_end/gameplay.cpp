/*
 * Runs the bike showroom: two items to step through, a purchase paid from the stored coins, and
 * the ways out to the level scene and the main menu. nextteam and backteam move the selection p
 * and set the models, price, lock and buttons to match, while Update glides the camera towards the
 * stop for p. bikeselect opens a confirmation or a "not enough" canvas over the disabled main
 * canvas, and BUYCAR, DNTBUYCAR, OK and popupok lead back from there. Coins and ownership live in
 * SettingsStore; the members are copies of it.
 */
#include "front_end/gameplay.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/audio/AudioClipField.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "front_end/Allads.h"

namespace {

engine::SettingsStore& Store() { return engine::SettingsStore::Current(); }

engine::SceneManager& Scenes() { return engine::Engine::Get().scenes(); }

}  // namespace

void gameplay::ClickSound() {
    auto source = GetComponent<engine::AudioSource>();
    if (!source) {
        engine::Log::Errorf("gameplay on '{}' has no audio source for its click", gameObject().name);
        return;
    }
    source->PlayOneShot(sound_touch, 0.7f);
}

// The index is checked because the scene fills the bikes list, which may hold fewer models than
// the selection code asks for.
void gameplay::ShowModel(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(bikes.size())) {
        engine::Log::Errorf("gameplay on '{}' has no showroom model {} ({} given)", gameObject().name, index, bikes.size());
        return;
    }
    bikes[static_cast<std::size_t>(index)]->SetActive(shown);
}

void gameplay::Show(const engine::Ref<engine::Button>& button, bool shown) { button->gameObject().SetActive(shown); }

void gameplay::Start() {
    instance = this;
    levelId = Store().GetInt("Level");

    // Measured once, from the camera's opening place to pos2, and used as the glide length for
    // both stops.
    journeyLength = glm::distance(cam->position(), pos2->position());
    startTime = static_cast<float>(engine::Time::time);
    engine::Time::timeScale = 1.0f;
    count = 0;

    if (auto source = GetComponent<engine::AudioSource>()) source->volume = 1.0f;

    buycar->SetEnabled(false);
    popup->SetEnabled(false);
    notEnoughscr->SetEnabled(false);

    scorecount = Store().GetInt("TotalScore");
    purchasedcar1 = Store().GetInt("car1");

    Show(back, false);
    score->text = std::to_string(scorecount);
    // Hides every model before showing the first, so the scene may be saved with any of them
    // active.
    for (int i = 0; i < static_cast<int>(bikes.size()); ++i) ShowModel(i, false);
    ShowModel(0, true);
    carprice->text = "FREE";
    Show(buy, false);
    prices->SetActive(true);
}

void gameplay::Update() {
    // Read again each frame because other components, such as TimeReward, also change TotalScore.
    scorecount = Store().GetInt("TotalScore");
    score->text = std::to_string(scorecount);
    engine::Log::Debugf("score={}", scorecount);

    if (engine::Input::BackKeyHeld()) MainMenu();

    const engine::Transform& stop = p == 0 ? *pos1 : *pos2;
    // startTime is set only at start: the glide is gradual at first, later the camera jumps to the stop.
    float t = 1.0f;
    // With speed 2 and journeyLength 10, t is 0.1 after half a second and reaches 1 after five. A
    // length of zero skips the division and keeps t at 1, which puts the camera on the stop at
    // once.
    if (journeyLength > 0.0f)
        t = std::clamp((static_cast<float>(engine::Time::time) - startTime) * speed / journeyLength, 0.0f, 1.0f);
    // Blends from the camera's current place, not from where it began, so the steps add up and it
    // arrives sooner than t alone suggests.
    cam->SetPosition(glm::mix(cam->position(), stop.position(), t));
    cam->SetRotation(glm::slerp(cam->rotation(), stop.rotation(), t));
    // The light only turns with the camera; its position is left alone.
    light->transform().SetRotation(glm::slerp(light->transform().rotation(), stop.rotation(), t));
}

void gameplay::nextteam() {
    ClickSound();
    // There are two items, 0 and 1, so at the second one a press does no more than click.
    if (p > 0) return;
    p = 1;
    Show(back, true);
    // q is the model being left, hidden at the end of this method once p is shown.
    q = 0;
    count = count + 1;
    carprice->text = "FREE";
    LockedBike->SetActive(false);

    // Item 1 can be played when it was bought or when the stored level has reached kUnlockLevel.
    // Both values were read in Start, and BUYCAR updates purchasedcar1 itself.
    if (purchasedcar1 == 1) {
        prices->SetActive(false);
        UnlockPanel->SetActive(false);
        HealthBar->SetFillAmount(0.7f);
        carprice->text = "FREE";
        Show(buy, false);
        Show(play, true);
        LockedBike->SetActive(false);
    } else {
        HealthBar->SetFillAmount(0.7f);
        prices->SetActive(true);
        carprice->text = "1,200";
        // Below the unlock level the lock, the hint and the buy button appear together and play is
        // hidden. From that level on, play is offered without a purchase and car1 stays as it was.
        if (levelId < kUnlockLevel) {
            Unlocktext->text = "Auto Unlocked after 4th Level";
            UnlockPanel->SetActive(true);
            Show(buy, true);
            Show(play, false);
            LockedBike->SetActive(true);
        } else {
            UnlockPanel->SetActive(false);
            Show(buy, false);
            Show(play, true);
        }
    }
    ShowModel(p, true);
    ShowModel(q, false);
}

// The reverse of nextteam. Item 0 is free, so no ownership or level is looked at and everything
// belonging to the lock is simply hidden.
void gameplay::backteam() {
    ClickSound();
    if (p <= 0) return;
    p = 0;
    q = 1;
    count = count - 1;

    prices->SetActive(false);
    carprice->text = "FREE";
    HealthBar->SetFillAmount(0.5f);
    Show(back, false);
    Show(buy, false);
    Show(play, true);
    LockedBike->SetActive(false);
    UnlockPanel->SetActive(false);

    ShowModel(0, true);
    ShowModel(1, false);
}

void gameplay::bikeselect() {
    ClickSound();
    // The free item needs no confirmation, so the main canvas stays enabled.
    if (p == 0) {
        Show(buy, false);
        Show(play, true);
        return;
    }
    // Having exactly the price is enough, as only a smaller amount is turned away.
    if (Store().GetInt("TotalScore") < kItem1Price)
        notEnoughscr->SetEnabled(true);
    else
        buycar->SetEnabled(true);
    // Disabled while either canvas is open; the methods that close them enable it again.
    maincanvas->SetEnabled(false);
}

void gameplay::BUYCAR() {
    ClickSound();
    // Taken fresh from the store, so the check and the subtraction below work on the same current
    // amount.
    scorecount = Store().GetInt("TotalScore");
    buycar->SetEnabled(false);
    if (p != 1) return;
    // The confirmation opens only with enough coins; the check stays here so no call can run the coins below 0.
    if (scorecount < kItem1Price) {
        engine::Log::Warningf("Not buying shop item 1: {} coins, it costs {}", scorecount, kItem1Price);
        notEnoughscr->SetEnabled(true);
        // The main canvas remains disabled here until OK or popupok closes the message.
        return;
    }
    UnlockPanel->SetActive(false);
    Store().SetInt("car1", 1);
    // Keeps the copy in step with the store; otherwise nextteam would show the item as locked
    // again until the next Start.
    purchasedcar1 = 1;
    Store().SetInt("TotalScore", scorecount - kItem1Price);
    score->text = std::to_string(Store().GetInt("TotalScore"));
    Show(buy, false);
    Show(play, true);
    maincanvas->SetEnabled(true);
}

void gameplay::DNTBUYCAR() {
    ClickSound();
    buycar->SetEnabled(false);
    maincanvas->SetEnabled(true);
}

void gameplay::OK() {
    ClickSound();
    notEnoughscr->SetEnabled(false);
    buycar->SetEnabled(false);
    maincanvas->SetEnabled(true);
}

// Unlike OK it makes no click sound, and it closes popup instead of buycar.
void gameplay::popupok() {
    notEnoughscr->SetEnabled(false);
    popup->SetEnabled(false);
    maincanvas->SetEnabled(true);
}

void gameplay::buyflycar() {
    notEnoughscr->SetEnabled(true);
    maincanvas->SetEnabled(false);
}

void gameplay::realmone() { maincanvas->SetEnabled(true); }

void gameplay::watchVideo() {
    Store().SetInt("vedio", 1);
    if (Allads::instance)
        Allads::instance->ShowRewardedVideo();
    else
        engine::Log::Error("No advert hooks (Allads) are running; the rewarded video cannot be shown");
    ClickSound();
    maincanvas->SetEnabled(true);
}

void gameplay::playlevel() {
    ClickSound();
    Scenes().LoadScene("CrazyLevelScene");
    // Time scale is engine-wide, so it is set back to normal for the level about to load.
    engine::Time::timeScale = 1.0f;
    // The scene load has already been requested, so without Allads the level still starts and only
    // the advert is left out.
    if (Allads::instance)
        Allads::instance->InterstitialB();
    else
        engine::Log::Warning("No advert hooks (Allads) are running; interstitial B is skipped");
}

void gameplay::home() { Scenes().LoadScene("MainMenu"); }

void gameplay::MainMenu() {
    // Held down the back key asks every frame; one background load is enough.
    if (menuLoad_ && !menuLoad_->isDone && !menuLoad_->failed) return;
    // Reached when there was no earlier load or the last one is done or has failed, so a failed
    // load is tried again while the key is held.
    menuLoad_ = Scenes().LoadSceneAsync(0);
}

void gameplay::describe(engine::Fields& f) {
    f.field("light", &gameplay::light);
    f.field("bikes", &gameplay::bikes);
    f.field("LockedBike", &gameplay::LockedBike);
    f.field("cam", &gameplay::cam);
    f.field("pos1", &gameplay::pos1);
    f.field("pos2", &gameplay::pos2);
    f.field("prices", &gameplay::prices);
    f.field("score", &gameplay::score);
    f.field("carprice", &gameplay::carprice);
    f.field("buycar", &gameplay::buycar);
    f.field("maincanvas", &gameplay::maincanvas);
    f.field("popup", &gameplay::popup);
    f.field("notEnoughscr", &gameplay::notEnoughscr);
    f.field("buy", &gameplay::buy);
    f.field("play", &gameplay::play);
    f.field("HealthBar", &gameplay::HealthBar);
    f.field("UnlockPanel", &gameplay::UnlockPanel);
    f.field("Unlocktext", &gameplay::Unlocktext);
    f.field("next", &gameplay::next);
    f.field("back", &gameplay::back);
    f.field("sound_touch", &gameplay::sound_touch);
    f.field("speed", &gameplay::speed);
    // Exposed for reading only: nextteam and backteam change p along with the models and buttons,
    // and a direct write would leave the display out of step.
    f.readOnly("p", &gameplay::shownItem);
    f.readOnly("purchasedcar1", &gameplay::purchasedcar1);
    f.readOnly("startTime", &gameplay::startTime);
    f.readOnly("journeyLength", &gameplay::journeyLength);
    f.readOnly("scorecount", &gameplay::scorecount);
    f.readOnly("levelId", &gameplay::levelId);
    f.readOnly("q", &gameplay::q);
    f.op("nextteam", &gameplay::nextteam);
    f.op("backteam", &gameplay::backteam);
    f.op("bikeselect", &gameplay::bikeselect);
    f.op("BUYCAR", &gameplay::BUYCAR);
    f.op("DNTBUYCAR", &gameplay::DNTBUYCAR);
    f.op("OK", &gameplay::OK);
    f.op("popupok", &gameplay::popupok);
    f.op("buyflycar", &gameplay::buyflycar);
    f.op("watchVideo", &gameplay::watchVideo);
    f.op("playlevel", &gameplay::playlevel);
    f.op("home", &gameplay::home);
    f.op("MainMenu", &gameplay::MainMenu);
    f.op("realmone", &gameplay::realmone);
}
