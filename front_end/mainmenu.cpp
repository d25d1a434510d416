/*
 * Drives the main menu from button operations, a per-frame back key check and a few stored
 * settings. Start brings the screen to a known state from the store, and the button methods then
 * play the click and do their one action. The music choice lives in the store under "sound" as an
 * off flag, so 1 means silent. Adverts are optional: each use asks Ads() afresh and carries on
 * without them.
 */
#include "front_end/mainmenu.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/audio/AudioClipField.h"
#include "engine/input/Input.h"
#include "engine/platform/SystemServices.h"
#include "front_end/Allads.h"
#include "front_end/LogoPresetation.h"
#include "front_end/RateUsStarManager.h"
#include "front_end/VideoLogo.h"

using namespace engine;

void mainmenu::describe(Fields& f) {
    f.field("exitscreen", &mainmenu::exitscreen);
    f.field("playerButton", &mainmenu::playerButton);
    f.field("click", &mainmenu::click);
    f.field("resetPanel", &mainmenu::resetPanel);
    f.field("resetConfirm", &mainmenu::resetConfirm);
    f.field("music", &mainmenu::music);
    f.field("volum", &mainmenu::volum);
    f.field("volumLabel", &mainmenu::volumLabel);
    f.field("on", &mainmenu::on);
    f.field("off", &mainmenu::off);
    f.field("videoLogo", &mainmenu::videoLogo);
    f.field("logoScreen", &mainmenu::logoScreen);
    f.readOnly("x", &mainmenu::soundPresses);
    f.op("PlayLevel", &mainmenu::PlayLevel);
    f.op("sound", &mainmenu::sound);
    f.op("Exiitscreen", &mainmenu::Exiitscreen);
    f.op("Exit", &mainmenu::Exit);
    f.op("noexit", &mainmenu::noexit);
    f.op("Rateus", &mainmenu::Rateus);
    f.op("more", &mainmenu::more);
    f.op("yt", &mainmenu::yt);
    f.op("AskResetData", &mainmenu::AskResetData);
    f.op("ResetData", &mainmenu::ResetData);
    f.op("CancelResetData", &mainmenu::CancelResetData);
    f.op("ClosePanel", &mainmenu::ClosePanel);
}

// Null is a normal answer here, so callers test the pointer before each use. The instance is
// looked up per call and not kept.
Allads* mainmenu::Ads() {
    Allads* ads = Allads::instance.TryGet();
    if (!ads) Log::Error("mainmenu: no Allads in this run; the advert is skipped");
    return ads;
}

void mainmenu::Start() {
    if (Allads* ads = Ads()) ads->TopBannerShow();
    SettingsStore& store = SettingsStore::Current();
    // Written only when absent, so a value already stored survives each return to the menu.
    if (!store.HasKey("Tutorial")) store.SetInt("Tutorial", 1);
    // The time scale is static and outlives a scene, so a value left by an earlier one is replaced
    // here.
    Time::timeScale = 1.0f;
    SystemServices::Get().SetOrientation(ScreenOrientation::LandscapeLeft);
    exitscreen->SetEnabled(false);
    StartSequence(ShowPlayButton());
    // The flag is inverted: a stored 1 gives musicOff true, the off picture and a disabled music
    // source.
    const bool musicOff = store.GetInt("sound") != 0;
    ShowSound(!musicOff);
    music->SetEnabled(!musicOff);
}

// Nothing in this class hides the button, so the scene has to start with it inactive for the delay
// to be seen.
Sequence mainmenu::ShowPlayButton() {
    co_await Wait(4.0);
    playerButton->SetActive(true);
}

void mainmenu::Update() {
    Log::Debugf("score={}", SettingsStore::Current().GetInt("TotalScore"));
    // The exit question never opens over the reset question.
    if (!Input::BackKeyHeld())
        backSkipped_ = false;
    else if (StartUpScreensShowing())
        backSkipped_ = true;
    // backSkipped_ latches for the whole hold: if the key goes down over the logo and the logo
    // ends while it is held, the exit question stays closed until a release clears the flag. The
    // enabled() test stops a held key from reopening the question, with its click and advert,
    // every frame.
    const GameObject* confirm = resetConfirm.TryGet();
    if (Input::BackKeyHeld() && !backSkipped_ && !exitscreen->enabled() && !(confirm && confirm->activeSelf()))
        Exiitscreen();
}

bool mainmenu::StartUpScreensShowing() const {
    const VideoLogo* video = videoLogo.TryGet();
    const LogoPresetation* logo = logoScreen.TryGet();
    // A screen whose reference is empty counts as not showing.
    return (video && video->playingOrJustEnded()) || (logo && logo->gameObject().activeInHierarchy());
}

void mainmenu::Click() {
    auto source = GetComponent<AudioSource>();
    // Only the sound is lost here; the calling button's action still goes on.
    if (!source) {
        Log::Errorf("mainmenu: no AudioSource on {} for the click sound", gameObject().Path());
        return;
    }
    source->PlayOneShot(click, 0.7f);
}

void mainmenu::Exiitscreen() {
    Click();
    // The question is opened before the advert is requested, so it appears even when Ads() gives
    // null.
    exitscreen->SetEnabled(true);
    if (Allads* ads = Ads()) ads->InterstitialA();
}

void mainmenu::noexit() {
    Click();
    exitscreen->SetEnabled(false);
}

void mainmenu::Exit() {
    Click();
    SystemServices::Get().Quit();
}

void mainmenu::PlayLevel() {
    Click();
    Engine::Get().scenes().LoadSceneAsync(1);
}

void mainmenu::Rateus() {
    Click();
    const GameLinks links = GameLinks::Load();  // a missing or faulty file is logged there
    if (links.storePage.empty()) {
        Log::Error("mainmenu: the game's links name no store page");
        return;
    }
    SystemServices::Get().OpenURL(links.storePage);
}

void mainmenu::more() { Click(); }
void mainmenu::yt() { Click(); }

// One press on "Delete data" only asks: all progress goes only on the question's Delete.
void mainmenu::AskResetData() {
    Click();
    resetConfirm->SetActive(true);
}

void mainmenu::CancelResetData() {
    Click();
    resetConfirm->SetActive(false);
}

void mainmenu::ResetData() {
    Click();
    resetConfirm->SetActive(false);
    // Clears every stored key, including "sound" and "Tutorial", not just the score. It comes
    // before the scene load so that the menu's Start reads the emptied store and writes "Tutorial"
    // as 1 again.
    SettingsStore::Current().DeleteAll();
    resetPanel->SetActive(true);
    Engine::Get().scenes().LoadScene("MainMenu");
}

void mainmenu::ClosePanel() {
    resetPanel->SetActive(false);
    Click();
}

// An odd press count turns the music on, an even one off: the first press after the menu loads always
// switches it off, whatever was stored.
void mainmenu::sound() {
    // With x at 0 the remainder is 0, so the music stops and 1 is stored; the next press has x at
    // 1, starts it and stores 0.
    const bool turnOn = x % 2 == 1;
    ShowSound(turnOn);
    music->SetEnabled(turnOn);
    SettingsStore::Current().SetInt("sound", turnOn ? 0 : 1);
    ++x;
}

// Changes the picture and caption only; callers set the music source and the stored flag
// themselves, so all three must be given the same state.
void mainmenu::ShowSound(bool soundOn) {
    volum->sprite = soundOn ? on : off;
    if (Text* label = volumLabel.TryGet())
        label->text = soundOn ? "SOUND ON" : "SOUND OFF";
    else
        Log::Errorf("mainmenu: no label for the sound button on {}", gameObject().Path());
}
