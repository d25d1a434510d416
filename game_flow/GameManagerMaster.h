#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"

namespace engine {
class AdsService;
}  // namespace engine

namespace Managers {

class LevelManager;

// The play scene's game manager: starts the saved level, shows the coins, and owns the HUD
// and every pop-up (start, pause, success, failure, skip offer, rating, report).
class GameManagerMaster : public engine::Behaviour {
public:
    static inline engine::Ref<GameManagerMaster> instance;
    static constexpr const char* levelKey = "Level";

    // ---- editor fields ----
    engine::Ref<engine::GameObject> talkpanel;
    engine::Ref<engine::Text> scoretext;
    engine::Ref<engine::GameObject> success;
    engine::Ref<engine::GameObject> failSkip;
    engine::Ref<engine::GameObject> failed;
    engine::Ref<engine::GameObject> pause;
    engine::Ref<engine::GameObject> start;
    engine::Ref<engine::GameObject> rateus;
    engine::Ref<engine::GameObject> report;
    engine::Ref<engine::GameObject> m_TalkPanel;
    engine::Ref<engine::GameObject> joystick;
    engine::AudioClipPtr ohno;
    engine::AudioClipPtr Click;
    engine::AudioClipPtr FailAudio;
    engine::Ref<LevelManager> m_LevelManager;
    engine::Ref<engine::GameObject> m_InsPanel;
    engine::Ref<engine::GameObject> m_UpButton;
    engine::Ref<engine::Text> m_InstructionText;
    engine::Ref<engine::Text> PlayerName_Text;

    // ---- run-time state ----
    bool levelup = false;
    bool isfailed = false;
    bool isPopulation = false;

    int levelIdValue() const { return levelId; }

    // ---- for other components ----
    void setInstructions(const std::string& text);
    void setStartInfo(const std::string& text);
    void ShowInstructnions();
    void HideInstructions();
    void PauseCamMovement();
    void ShowSuccessPopUp();
    void ShowStartPopUp();
    void PlayClickSound();
    void Talk();

    // ---- pop-up buttons ----
    void startok();
    void PauseMenu();
    void Resume();
    void Restart();
    void Home();
    void Next();
    void MarkLevelCompleted();
    void SkipYesButton();
    void SkipLevel();
    void watchVedio();
    void skipno();
    void SkipNoButton();
    void skip();
    void okdone();
    void Rateus();
    void later();
    void cargame();
    void aftersSuccess();
    void OpenReport();
    void CloseReport();

    // ---- sequences ----
    engine::Sequence strtok();
    engine::Sequence failwindow();
    engine::Sequence Suceeswindow();
    engine::Sequence ratesuss();
    engine::Sequence paneltalk();
    engine::Sequence PauseCam();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static void describe(engine::Fields& f);

    // The game's page in the store, opened by the rating pop-up.

private:
    bool IsLevelIndex() const { return levelId >= 0 && levelId <= 9; }
    void RunLevelSetUp();
    void SetActive(const engine::Ref<engine::GameObject>& object, bool value, const char* field);
    void PlayOnOwnSource(const engine::AudioClipPtr& clip, float volume, const char* field);
    void AddCoins(int amount);
    void UpdateLevelProgress();
    void AdvanceTutorial();
    void ClearStartUpFlags();
    void RunGenericStoryStep();
    void StopCameraOrbit();
    void SetFollowCameraEnabled(bool enabled);
    void ShowRewardedVideo();
    void TalkToPasserBy();

    // Advertising: the banner requester is the engine's advertising service when one runs.
    engine::AdsService* AdsObj();
    // 1 while a banner requester runs (what AdsObj would find now), for the console.
    bool hasBannerRequester() const;
    void RequestPopUpBanner();
    void HidePopUpBanner();
    void TopBannerShow();
    void TopBannerHide();
    void Interstitial(int advertiserCode);

    // False once a scene load was asked for, so that a second press cannot start another.
    bool LeaveScene(const char* button);

    int levelId = 0;
    bool adsWarned_ = false;
    bool leaving_ = false;
    bool levelCompleted_ = false;
};

}  // namespace Managers
