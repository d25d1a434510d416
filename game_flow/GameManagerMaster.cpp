/*
 * Drives a level from start pop-up to success, failure or exit. Start reads the saved level index,
 * queues the start window and runs the matching set-up in the level manager; Update then turns
 * flags (isfailed, the cleared state) into timed window sequences. Button operations close those
 * windows, restore play and swap the pop-up banner for the top one. Progress, coins and the
 * "panel" flag live in the settings store, while time scale and listener volume are global, so an
 * operation that changes them relies on a later one to put them back.
 */
#include "game_flow/GameManagerMaster.h"

#include "front_end/PlayerInfo.h"
#include "front_end/RateUsStarManager.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/audio/AudioClipField.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/kits/AdsService.h"
#include "engine/platform/SystemServices.h"
#include "characters/PlayerSwitching.h"
#include "effects/RotateAroundObject.h"
#include "front_end/Allads.h"
#include "front_end/AnimatedText.h"
#include "front_end/CLProgress.h"
#include "front_end/LogoPresetation.h"
#include "front_end/VideoLogo.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelState.h"
#include "game_flow/Tutorials.h"
#include "npc/AIDialogManager.h"
#include "vehicles/VehicleCamera.h"

namespace Managers {

using engine::Log;
using engine::SettingsStore;
using engine::Time;
using Utility::LevelState;

namespace {
// Advertiser codes of the three interstitials the game manager asks for.
constexpr int kInterstitialA = 4;
constexpr int kInterstitialB = 0;
constexpr int kInterstitialC = 7;
// The pop-up banner sits at the bottom, out of the way of the pop-up's buttons.
constexpr engine::BannerPosition kPopUpBanner = engine::BannerPosition::Bottom;

// Coins saturate instead of wrapping: a huge saved score must not overflow.
void AddInt(const char* key, int amount) {
    auto& store = SettingsStore::Current();
    // Summed in 64 bits before clamping: 2147483600 plus 500 is 2147484100, stored as 2147483647.
    const long long sum = static_cast<long long>(store.GetInt(key)) + amount;
    store.SetInt(key, static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max())));
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

void GameManagerMaster::Awake() {
    // The first manager keeps the instance; a later one destroys itself and must not touch it.
    if (instance && instance.Get() != this) {
        engine::Destroy(*this);
        return;
    }
    instance = this;
}

void GameManagerMaster::OnDestroy() {
    // The comparison matters for a duplicate: its destruction must not clear the reference to the
    // surviving manager.
    if (instance.TryGet() == this) instance.Reset();
}

void GameManagerMaster::Start() {
    auto& store = SettingsStore::Current();
    // Stays 0 until startok writes 1; Update reads it to decide whether m_TalkPanel may show.
    store.SetInt("panel", 0);
    if (PlayerName_Text)
        PlayerName_Text->text = PlayerInfo::ShownName(store.GetString("PlayerName"));  // safely clipped
    else
        Log::Errorf("Managers::GameManagerMaster on {}: PlayerName_Text is not set", gameObject().Path());

    // Arms Update for one success window. Nothing else in this class's methods sets it again, so
    // each Start allows one.
    levelup = true;
    engine::SystemServices::Get().SetOrientation(engine::ScreenOrientation::LandscapeLeft);
    Time::timeScale = 1.0f;

    // The saved index counts from zero while CurrentLevel counts from one: a saved 4 gives
    // CurrentLevel 5 and runs LevelFive.
    levelId = store.GetInt(levelKey);
    if (!IsLevelIndex()) {
        Log::Infof("Saved level index {} is not a level; no level is started", levelId);
        return;
    }
    // The cleared flag is static and can outlive a scene; left set, it would make Update open the
    // success window at once.
    LevelState::levelUncleared();
    LevelState::CurrentLevel = levelId + 1;
    // Inside the class this name finds the member sequence, not the C library function. It waits
    // two seconds before showing anything, so the set-up called next runs before the window
    // appears.
    StartSequence(strtok());
    RunLevelSetUp();
}

void GameManagerMaster::RunLevelSetUp() {
    // Without a level manager the error is logged and the rest of the scene carries on, the start
    // window included.
    if (!m_LevelManager) {
        Log::Errorf("Managers::GameManagerMaster on {}: m_LevelManager is not set; level {} has no set-up",
                    gameObject().Path(), levelId + 1);
        return;
    }
    LevelManager& manager = *m_LevelManager;
    switch (levelId) {
        case 0: manager.LevelOne(); break;
        case 1: manager.LevelTwo(); break;
        case 2: manager.LevelThree(); break;
        case 3: manager.LevelFour(); break;
        case 4: manager.LevelFive(); break;
        case 5: manager.LevelSix(); break;
        case 6: manager.LevelSeven(); break;
        case 7: manager.LevelEight(); break;
        case 8: manager.LevelNine(); break;
        case 9: manager.LevelTen(); break;
        default: break;
    }
}

void GameManagerMaster::Update() {
    auto& store = SettingsStore::Current();
    // Index 5 is the sixth level. The panel is switched off again every frame until the start
    // window has been confirmed.
    if (levelId == 5 && store.GetInt("panel") == 0 && m_TalkPanel) m_TalkPanel->SetActive(false);

    // Read from the store each frame, so code that adds coins need not tell the label.
    if (scoretext) scoretext->text = std::to_string(store.GetInt("TotalScore"));

    if (engine::Input::BackKeyHeld()) {
        SetActive(pause, true, "pause");
        Time::timeScale = 0.0f;
    }

    // Works as a request flag: whoever sets it gets one fail window, since it is lowered in the
    // same frame.
    if (isfailed) {
        StartSequence(failwindow());
        isfailed = false;
    }

    // Both the cleared state and levelup must hold. Lowering both stops the next frame from
    // starting a second window, and a later clear in the same scene starts none either.
    if (IsLevelIndex() && LevelState::levelCleared() && levelup) {
        StartSequence(Suceeswindow());
        LevelState::levelUncleared();
        levelup = false;
    }
}

// ---------------------------------------------------------------- helpers

void GameManagerMaster::SetActive(const engine::Ref<engine::GameObject>& object, bool value, const char* field) {
    // A reference the scene left unset is logged under its field name and skipped, so the calling
    // operation still completes its other steps.
    if (!object) {
        Log::Errorf("Managers::GameManagerMaster on {}: {} is not set", gameObject().Path(), field);
        return;
    }
    object->SetActive(value);
}

void GameManagerMaster::PlayOnOwnSource(const engine::AudioClipPtr& clip, float volume, const char* field) {
    // Looked up on the manager's own object at each call; a missing source costs the sound but not
    // the operation that asked for it.
    auto source = GetComponent<engine::AudioSource>();
    if (!source) {
        Log::Errorf("Managers::GameManagerMaster on {}: no AudioSource to play {} on", gameObject().Path(), field);
        return;
    }
    source->PlayOneShot(clip, volume);
}

void GameManagerMaster::AddCoins(int amount) { AddInt("TotalScore", amount); }

engine::AdsService* GameManagerMaster::AdsObj() {
    // Asked at every call: the advert hooks may bring the service up after this component started.
    if (auto* ads = engine::Engine::Get().GetSystem<engine::AdsService>(); ads && ads->initialized()) return ads;
    // Warns once per manager. Later calls return null silently, and each banner or advert wrapper
    // below then does nothing.
    if (!adsWarned_) {
        adsWarned_ = true;
        Log::Warning("Managers::GameManagerMaster: no banner requester (the advertising service is not running); "
                     "banner and advert requests are skipped");
    }
    return nullptr;
}

bool GameManagerMaster::hasBannerRequester() const {
    // Answers the read-only "AdsObj" field. It does not go through AdsObj(), so looking at the
    // field never uses up the one warning, and with no engine it simply says no.
    if (!engine::Engine::Current()) return false;
    const auto* ads = engine::Engine::Get().GetSystem<engine::AdsService>();
    return ads && ads->initialized();
}

// Pop-up and top banner are separate positions. Operations that open a window usually show this
// one and hide the top one, and closing reverses that.
void GameManagerMaster::RequestPopUpBanner() {
    if (auto* ads = AdsObj()) ads->ShowBanner(kPopUpBanner, engine::BannerSize::MediumRectangle);
}
void GameManagerMaster::HidePopUpBanner() {
    if (auto* ads = AdsObj()) ads->HideBanner(kPopUpBanner);
}
void GameManagerMaster::TopBannerShow() {
    if (auto* ads = AdsObj()) ads->ShowBanner(engine::BannerPosition::Top, engine::BannerSize::Smart);
}
void GameManagerMaster::TopBannerHide() {
    if (auto* ads = AdsObj()) ads->HideBanner(engine::BannerPosition::Top);
}
void GameManagerMaster::Interstitial(int advertiserCode) {
    if (auto* ads = AdsObj()) ads->ShowInterstitial(advertiserCode);
}

bool GameManagerMaster::LeaveScene(const char* button) {
    // A latch shared by Restart, Home and Next: the first to get through wins, and the others are
    // refused from then on, because nothing here lowers it.
    if (leaving_) {
        Log::Infof("{}: the scene is already being left", button);
        return false;
    }
    leaving_ = true;
    return true;
}

// ---------------------------------------------------------------- neighbours

// The advert hooks own the rewarded video: its completion skips the level there.
void GameManagerMaster::ShowRewardedVideo() {
    if (!Allads::instance) {
        Log::Errorf("Managers::GameManagerMaster on {}: no Allads; no rewarded video is shown", gameObject().Path());
        return;
    }
    Allads::instance->ShowRewardedVideo();
}

void GameManagerMaster::UpdateLevelProgress() {
    auto progress = GetComponent<CLProgress>();
    if (!progress) {
        Log::Errorf("Managers::GameManagerMaster on {}: no CLProgress; level progress is not saved",
                    gameObject().Path());
        return;
    }
    // Hands over both the settings key and the current index; callers test IsLevelIndex first, so
    // an index that is no level is not passed on.
    progress->updateLevel(levelKey, levelId);
}

void GameManagerMaster::AdvanceTutorial() {
    auto tutorials = GetComponent<Tutorials>();
    if (!tutorials) {
        Log::Errorf("Managers::GameManagerMaster on {}: no Tutorials component to advance", gameObject().Path());
        return;
    }
    tutorials->tutorialOk();
}

void GameManagerMaster::ClearStartUpFlags() {
    // Coming home from a level skips the video logo and the logo screen.
    VideoLogo::showlogo = false;
    LogoPresetation::firstLaunch = false;
}

void GameManagerMaster::RunGenericStoryStep() {
    if (!m_LevelManager) {
        Log::Errorf("Managers::GameManagerMaster on {}: m_LevelManager is not set", gameObject().Path());
        return;
    }
    m_LevelManager->lbehaviours.GenericTrigger();
}

// Used when the success window opens. The component is disabled rather than removed, so it can be
// enabled again.
void GameManagerMaster::StopCameraOrbit() {
    if (!m_LevelManager || !m_LevelManager->m_PlayerCamera) {
        Log::Errorf("Managers::GameManagerMaster on {}: no player camera to stop orbiting", gameObject().Path());
        return;
    }
    auto orbit = m_LevelManager->m_PlayerCamera->GetComponent<RotateAroundObject>();
    if (!orbit) {
        Log::Errorf("Managers::GameManagerMaster: {} has no RotateAroundObject",
                    m_LevelManager->m_PlayerCamera->Path());
        return;
    }
    orbit->SetEnabled(false);
}

// The follow camera hangs on character switching's camera object.
void GameManagerMaster::SetFollowCameraEnabled(bool enabled) {
    // Two lookups are needed: character switching on this object gives the camera, and the camera
    // carries the follow component. If either is missing, the camera keeps its current state.
    auto switching = GetComponent<PlayerSwitching>();
    if (!switching || !switching->cam) {
        Log::Errorf("Managers::GameManagerMaster on {}: no PlayerSwitching with a camera; the follow camera is left "
                    "as it is",
                    gameObject().Path());
        return;
    }
    auto follow = switching->cam->GetComponent<CameraRelated::VehicleCamera>();
    if (!follow) {
        Log::Errorf("Managers::GameManagerMaster: {} has no VehicleCamera", switching->cam->Path());
        return;
    }
    follow->SetEnabled(enabled);
}

// Passers-by talk through the roadside conversations on the level manager's object.
void GameManagerMaster::TalkToPasserBy() {
    // A missing level manager and a missing component both end as an empty reference, so one check
    // covers them.
    auto conversations = m_LevelManager ? m_LevelManager->GetComponent<AIDialogManager>() : nullptr;
    if (!conversations) {
        Log::Errorf("Managers::GameManagerMaster on {}: no AIDialogManager on the level manager; the passer-by "
                    "does not talk",
                    gameObject().Path());
        return;
    }
    conversations->Talk();
}

// ---------------------------------------------------------------- operations

void GameManagerMaster::setInstructions(const std::string& text) {
    if (!m_InstructionText) {
        Log::Errorf("Managers::GameManagerMaster on {}: m_InstructionText is not set", gameObject().Path());
        return;
    }
    m_InstructionText->text = text;
}

void GameManagerMaster::setStartInfo(const std::string& text) {
    // An unset start window and one without the text component are reported alike.
    auto typed = start ? start->GetComponent<AnimatedText>() : engine::Ref<AnimatedText>();
    if (!typed) {
        Log::Errorf("Managers::GameManagerMaster on {}: the start pop-up has no AnimatedText", gameObject().Path());
        return;
    }
    // The message goes in before the component is enabled, so it already holds the new text when
    // it starts running.
    typed->message = text;
    typed->SetEnabled(true);
}

// Counterpart of HideInstructions: what is shown here is hidden there and the other way round, so
// a control added to one belongs in the other too.
void GameManagerMaster::ShowInstructnions() {
    SetActive(m_InsPanel, true, "m_InsPanel");
    SetActive(m_UpButton, false, "m_UpButton");
    SetActive(joystick, false, "joystick");
    RequestPopUpBanner();
    TopBannerHide();
}

void GameManagerMaster::HideInstructions() {
    SetActive(joystick, true, "joystick");
    SetActive(m_InsPanel, false, "m_InsPanel");
    SetActive(m_UpButton, true, "m_UpButton");
    HidePopUpBanner();
    TopBannerShow();
}

// This and the next two are plain void wrappers, so that the timed sequences can be exposed as
// operations in describe.
void GameManagerMaster::PauseCamMovement() { StartSequence(PauseCam()); }
void GameManagerMaster::ShowSuccessPopUp() { StartSequence(Suceeswindow()); }
void GameManagerMaster::ShowStartPopUp() { StartSequence(strtok()); }
void GameManagerMaster::Talk() {
    // Chooses who answers: with isPopulation set it is a roadside conversation, otherwise the
    // current level's story behaviours.
    if (isPopulation) {
        TalkToPasserBy();
        return;
    }
    if (!m_LevelManager) {
        Log::Errorf("Managers::GameManagerMaster on {}: m_LevelManager is not set", gameObject().Path());
        return;
    }
    m_LevelManager->lbehaviours.TalkWrapper2();
}

void GameManagerMaster::PlayClickSound() { PlayOnOwnSource(Click, 0.8f, "Click"); }

// ---------------------------------------------------------------- pop-up buttons

void GameManagerMaster::startok() {
    PlayClickSound();
    // Only the first level, index 0, has its tutorial moved on by this button.
    if (levelId == 0) AdvanceTutorial();
    SetActive(start, false, "start");
    SetActive(joystick, true, "joystick");
    Time::timeScale = 1.0f;
    SetActive(m_UpButton, true, "m_UpButton");
    HidePopUpBanner();
    TopBannerShow();
    // Extra windows by level: index 5 shows the talk panel for a while, and index 2 asks for a
    // rating some ten seconds later.
    if (levelId == 5) StartSequence(paneltalk());
    if (levelId == 2) StartSequence(ratesuss());
    // From here on Update stops hiding m_TalkPanel on the sixth level.
    SettingsStore::Current().SetInt("panel", 1);
    Interstitial(kInterstitialC);
}

void GameManagerMaster::PauseMenu() {
    PlayClickSound();
    SetActive(pause, true, "pause");
    SetActive(joystick, false, "joystick");
    // Time scale and listener volume are global, so the whole game stops and goes silent, not just
    // this object. Resume sets both back to 1.
    Time::timeScale = 0.0f;
    engine::AudioListener::volume = 0.0f;
    RequestPopUpBanner();
    TopBannerHide();
}

void GameManagerMaster::Resume() {
    PlayClickSound();
    Time::timeScale = 1.0f;
    SetActive(pause, false, "pause");
    SetActive(joystick, true, "joystick");
    engine::AudioListener::volume = 1.0f;
    HidePopUpBanner();
    TopBannerShow();
}

void GameManagerMaster::Restart() {
    PlayClickSound();
    // The click comes before this test, so a refused press is still heard.
    if (!LeaveScene("Restart")) return;
    auto& scenes = engine::Engine::Get().scenes();
    // Loads the active scene again by name. The time scale is not touched here; Start sets it to 1
    // when the scene's manager comes up.
    scenes.LoadSceneAsync(scenes.activeScene().name());
    engine::AudioListener::volume = 1.0f;
    Interstitial(kInterstitialC);
    HidePopUpBanner();
    TopBannerShow();
}

void GameManagerMaster::Home() {
    PlayClickSound();
    if (!LeaveScene("Home")) return;
    // Done before the load, so the scene being loaded already finds both flags lowered.
    ClearStartUpFlags();
    engine::Engine::Get().scenes().LoadScene(0);
    engine::AudioListener::volume = 1.0f;
    HidePopUpBanner();
    // Unlike Restart and Next, going home leaves neither banner on display.
    TopBannerHide();
}

void GameManagerMaster::Next() {
    // One level pays once: a second press while the next scene loads changes nothing.
    if (levelCompleted_ || !LeaveScene("Next")) return;
    // One accepted press adds 1000 in all, 500 here and 500 in MarkLevelCompleted: a score of 200
    // becomes 1200. The click sound comes from MarkLevelCompleted as well.
    AddCoins(500);
    MarkLevelCompleted();
    engine::Engine::Get().scenes().LoadSceneAsync("CrazyLevelScene");
    HidePopUpBanner();
    TopBannerShow();
    // Picks the advert by level index: 3 asks for code 4, 6 for code 0 and 9 for code 7. An index
    // outside 0 to 9 asks for none.
    switch (levelId) {
        case 0: case 3: case 5: case 8: Interstitial(kInterstitialA); break;
        case 1: case 6: Interstitial(kInterstitialB); break;
        case 2: case 4: case 7: case 9: Interstitial(kInterstitialC); break;
        default: break;
    }
}

void GameManagerMaster::MarkLevelCompleted() {
    PlayClickSound();
    // Reached from both Next and SkipYesButton; the flag lets only the first call save progress
    // and pay.
    if (levelCompleted_) {
        Log::Info("The level is already completed; nothing more is added");
        return;
    }
    levelCompleted_ = true;
    SettingsStore::Current().SetInt(levelKey, levelId);
    // The index is written to the store in any case, but progress is updated only for a real
    // level.
    if (IsLevelIndex()) UpdateLevelProgress();
    AddCoins(500);
}

void GameManagerMaster::SkipYesButton() {
    PlayClickSound();
    MarkLevelCompleted();
}

// Saves progress only: no coins, no sound, and the level is not marked as completed.
void GameManagerMaster::SkipLevel() {
    if (IsLevelIndex()) UpdateLevelProgress();
}

void GameManagerMaster::watchVedio() {
    // Written before the video is requested, so it is already in place when the video's completion
    // runs.
    SettingsStore::Current().SetInt("vedioSkip", 1);
    ShowRewardedVideo();
}

// Swaps the skip offer for the plain failed window. It leaves the time scale alone; SkipNoButton
// is the variant that also freezes the game.
void GameManagerMaster::skipno() {
    PlayClickSound();
    SetActive(failSkip, false, "failSkip");
    SetActive(failed, true, "failed");
    RequestPopUpBanner();
    TopBannerHide();
    SetActive(joystick, false, "joystick");
}

void GameManagerMaster::SkipNoButton() {
    skipno();
    Time::timeScale = 0.0f;
}

void GameManagerMaster::skip() {
    PlayClickSound();
    SetActive(failed, false, "failed");
    // The failed window closes but time stays stopped, so something else has to start play again.
    Time::timeScale = 0.0f;
}

void GameManagerMaster::okdone() {
    PlayClickSound();
    Time::timeScale = 1.0f;
    PlayOnOwnSource(ohno, 0.4f, "ohno");
}

// Opens the store page, then closes the rating window and resumes play, just as later does without
// the page.
void GameManagerMaster::Rateus() {
    PlayClickSound();
    engine::SystemServices::Get().OpenURL(GameLinks::Load().storePage);  // one place in content/
    SetActive(rateus, false, "rateus");
    SetActive(joystick, true, "joystick");
    Time::timeScale = 1.0f;
}

void GameManagerMaster::later() {
    PlayClickSound();
    Time::timeScale = 1.0f;
    SetActive(rateus, false, "rateus");
    SetActive(joystick, true, "joystick");
}

// Differs from later only in leaving the joystick as it is.
void GameManagerMaster::cargame() {
    PlayClickSound();
    Time::timeScale = 1.0f;
    SetActive(rateus, false, "rateus");
}

void GameManagerMaster::aftersSuccess() { SetActive(success, false, "success"); }
void GameManagerMaster::OpenReport() { SetActive(report, true, "report"); }

void GameManagerMaster::CloseReport() {
    SetActive(report, false, "report");
    // Closing the report is itself a story event: the level's behaviours take their next generic
    // step.
    RunGenericStoryStep();
}

// ---------------------------------------------------------------- sequences

engine::Sequence GameManagerMaster::strtok() {
    // The delay comes first, so the joystick stays usable until the window opens.
    co_await engine::Wait(2.0);
    SetActive(joystick, false, "joystick");
    SetActive(start, true, "start");
    Time::timeScale = 1.0f;
    RequestPopUpBanner();
    TopBannerHide();
}

engine::Sequence GameManagerMaster::failwindow() {
    co_await engine::Wait(2.0);
    PlayOnOwnSource(FailAudio, 0.7f, "FailAudio");
    // Alternates between two windows: with the counter at 0 the failed window opens and the
    // counter is raised, so the next failure offers the skip and resets it.
    if (LevelState::getfailCounter() > 0) {
        SetActive(failSkip, true, "failSkip");
        SetActive(joystick, false, "joystick");
        LevelState::resetfailCounter();
    } else {
        SetActive(failed, true, "failed");
        SetActive(joystick, false, "joystick");
        LevelState::increasefailCounter();
    }
    // Time stops only after the windows are switched, and stays stopped until a button operation
    // sets the scale back.
    Time::timeScale = 0.0f;
}

engine::Sequence GameManagerMaster::Suceeswindow() {
    // Every start of this sequence pays 500. ShowSuccessPopUp starts it directly, without the
    // levelup test that Update makes.
    AddCoins(500);
    SetActive(m_InsPanel, false, "m_InsPanel");
    co_await engine::Wait(2.0);
    StopCameraOrbit();
    SetActive(joystick, false, "joystick");
    SetActive(success, true, "success");
    Time::timeScale = 0.0f;
    // Drops a clear that was signalled during the two-second wait.
    LevelState::levelUncleared();
    RequestPopUpBanner();
    TopBannerHide();
}

engine::Sequence GameManagerMaster::ratesuss() {
    // Ten seconds of play pass before the question appears, and half a second more before the game
    // may be frozen.
    co_await engine::Wait(10.0);
    SetActive(joystick, false, "joystick");
    SetActive(rateus, true, "rateus");
    Log::Info("joye off");
    co_await engine::Wait(0.5);
    // Closed within that half second ("later", "cargame"): play goes on, or nothing could unpause it.
    if (rateus && rateus->activeSelf()) Time::timeScale = 0.0f;
}

engine::Sequence GameManagerMaster::paneltalk() {
    // This is talkpanel, shown for four seconds; m_TalkPanel, which Update hides, is a different
    // field.
    SetActive(talkpanel, true, "talkpanel");
    co_await engine::Wait(4.0);
    SetActive(talkpanel, false, "talkpanel");
}

engine::Sequence GameManagerMaster::PauseCam() {
    // The camera is looked up again after the wait rather than kept, so one that has gone by then
    // is logged instead of used.
    SetFollowCameraEnabled(false);
    co_await engine::Wait(0.5);
    SetFollowCameraEnabled(true);
}

// ---------------------------------------------------------------- editor

void GameManagerMaster::describe(engine::Fields& f) {
    // The strings are the names seen from outside, odd spellings included; changing one changes
    // what callers must ask for, even if the member keeps its name.
    f.field("talkpanel", &GameManagerMaster::talkpanel);
    f.field("scoretext", &GameManagerMaster::scoretext);
    f.field("success", &GameManagerMaster::success);
    f.field("failSkip", &GameManagerMaster::failSkip);
    f.field("failed", &GameManagerMaster::failed);
    f.field("pause", &GameManagerMaster::pause);
    f.field("start", &GameManagerMaster::start);
    f.field("rateus", &GameManagerMaster::rateus);
    f.field("report", &GameManagerMaster::report);
    f.field("m_TalkPanel", &GameManagerMaster::m_TalkPanel);
    f.field("joystick", &GameManagerMaster::joystick);
    f.field("ohno", &GameManagerMaster::ohno);
    f.field("Click", &GameManagerMaster::Click);
    f.field("FailAudio", &GameManagerMaster::FailAudio);
    f.field("m_LevelManager", &GameManagerMaster::m_LevelManager);
    f.field("m_InsPanel", &GameManagerMaster::m_InsPanel);
    f.field("m_UpButton", &GameManagerMaster::m_UpButton);
    f.field("m_InstructionText", &GameManagerMaster::m_InstructionText);
    f.field("PlayerName_Text", &GameManagerMaster::PlayerName_Text);
    f.field("levelup", &GameManagerMaster::levelup);
    f.field("isfailed", &GameManagerMaster::isfailed);
    f.field("isPopulation", &GameManagerMaster::isPopulation);
    // Read only, through a getter: Start sets the index together with the level state and set-up,
    // and a write from outside would separate them.
    f.readOnly("levelId", &GameManagerMaster::levelIdValue);
    f.readOnly("AdsObj", &GameManagerMaster::hasBannerRequester);

    // The coroutine sequences are not listed themselves. They are reached through wrappers such as
    // ShowStartPopUp, through buttons such as startok, or through the isfailed field.
    f.op("ShowInstructnions", &GameManagerMaster::ShowInstructnions);
    f.op("HideInstructions", &GameManagerMaster::HideInstructions);
    f.op("PauseCamMovement", &GameManagerMaster::PauseCamMovement);
    f.op("ShowSuccessPopUp", &GameManagerMaster::ShowSuccessPopUp);
    f.op("ShowStartPopUp", &GameManagerMaster::ShowStartPopUp);
    f.op("PlayClickSound", &GameManagerMaster::PlayClickSound);
    f.op("Talk", &GameManagerMaster::Talk);
    f.op("startok", &GameManagerMaster::startok);
    f.op("PauseMenu", &GameManagerMaster::PauseMenu);
    f.op("Resume", &GameManagerMaster::Resume);
    f.op("Restart", &GameManagerMaster::Restart);
    f.op("Home", &GameManagerMaster::Home);
    f.op("Next", &GameManagerMaster::Next);
    f.op("MarkLevelCompleted", &GameManagerMaster::MarkLevelCompleted);
    f.op("SkipYesButton", &GameManagerMaster::SkipYesButton);
    f.op("SkipLevel", &GameManagerMaster::SkipLevel);
    f.op("watchVedio", &GameManagerMaster::watchVedio);
    f.op("skipno", &GameManagerMaster::skipno);
    f.op("SkipNoButton", &GameManagerMaster::SkipNoButton);
    f.op("skip", &GameManagerMaster::skip);
    f.op("okdone", &GameManagerMaster::okdone);
    f.op("Rateus", &GameManagerMaster::Rateus);
    f.op("later", &GameManagerMaster::later);
    f.op("cargame", &GameManagerMaster::cargame);
    f.op("aftersSuccess", &GameManagerMaster::aftersSuccess);
    f.op("OpenReport", &GameManagerMaster::OpenReport);
    f.op("CloseReport", &GameManagerMaster::CloseReport);
    f.op("setInstructions", &GameManagerMaster::setInstructions);
    f.op("setStartInfo", &GameManagerMaster::setStartInfo);
}

}  // namespace Managers
