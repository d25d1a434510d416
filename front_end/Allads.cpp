/*
 * Hands the game's advert requests to the ads service and pays out what a finished rewarded video
 * has earned. One instance survives scene changes; a later copy destroys itself in Awake and does
 * nothing in Start. Start sends the player's consent and initialises the service, then Update
 * keeps watching the stored answer. A rewarded video reports through a callback to CompleteMethod,
 * where flags in the settings store decide what is granted.
 */
#include "front_end/Allads.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/kits/AdsService.h"

namespace {
engine::AdsService& Ads() { return engine::AdsService::Get(); }
}  // namespace

void Allads::Awake() {
    // Returning here keeps a copy from taking over the instance or being marked to outlive its
    // scene.
    if (instance && instance != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void Allads::Start() {
    if (instance != this) return;  // a later copy on its way out
    mStartAppInitialized = true;
    // Consent goes first, so that the service has the player's answer before it initialises.
    UpdateConsent();
    Ads().Initialize();
}

void Allads::Update() {
    if (mStartAppInitialized) UpdateConsent();
}

void Allads::UpdateConsent() {
    const bool given = engine::SettingsStore::Current().GetInt("PrivacyPolicy") == 1;
    // An empty optional equals neither true nor false, so the first call sends even a refusal;
    // after that only a change is sent.
    if (consentSent_ == given) return;
    consentSent_ = given;
    Ads().SetConsent(given);
}

void Allads::InterstitialA() { Ads().ShowInterstitial(kInterstitialA); }
void Allads::InterstitialB() { Ads().ShowInterstitial(kInterstitialB); }
void Allads::InterstitialC() { Ads().ShowInterstitial(kInterstitialC); }
void Allads::InterstitialD() { Ads().ShowInterstitial(kInterstitialD); }
void Allads::InterstitialE() { Ads().ShowInterstitial(kInterstitialE); }

void Allads::TopBannerShow() { Ads().ShowBanner(engine::BannerPosition::Top, engine::BannerSize::Smart); }
void Allads::TopBannerHide() { Ads().HideBanner(engine::BannerPosition::Top); }

void Allads::ShowRewardedVideo() {
    // The video can outlast this object, so the callback holds a Ref and tests it before the call.
    engine::Ref<Allads> self(this);
    Ads().ShowRewardedVideo([self](bool completed) {
        if (self)
            self->CompleteMethod(completed);
        else
            engine::Log::Error("A rewarded video ended after the advert hooks were gone; nothing is granted");
    });
}

void Allads::restart() { engine::Engine::Get().scenes().LoadScene("TestAdsScene 1"); }

void Allads::CompleteMethod(bool completed) {
    Ads().ShowDebugText(std::string("Closed rewarded from:  -> Completed ") + (completed ? "True" : "False"));
    if (!completed) return;

    auto& store = engine::SettingsStore::Current();
    store.SetInt("WatchYes", 1);
    // The two flags are checked separately, so one video can pay both; each is cleared once paid.
    // With 50 coins stored, this one leaves 70.
    if (store.GetInt("vedio") == 1) {
        store.SetInt("TotalScore", store.GetInt("TotalScore") + kVideoCoins);
        engine::Log::Info("completedvideo");
        store.SetInt("vedio", 0);
    }
    if (store.GetInt("vedioSkip") == 1) {
        // A step from 3 to 4 makes level index 4 selectable in CLManager, which compares indices
        // with this value.
        store.SetInt("SavedQuest", store.GetInt("SavedQuest") + 1);
        engine::Log::Info("completedvideo");
        store.SetInt("vedioSkip", 0);
        engine::Engine::Get().scenes().LoadScene("CrazyLevelScene");
    }
}

void Allads::InterstitialClosed(const std::string& advertiser) {
    if (!Ads().debug) return;
    const std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
    engine::Log::Info(line);
    Ads().ShowDebugText(line);
}

void Allads::describe(engine::Fields& f) {
    f.op("InterstitialA", &Allads::InterstitialA);
    f.op("InterstitialB", &Allads::InterstitialB);
    f.op("InterstitialC", &Allads::InterstitialC);
    f.op("InterstitialD", &Allads::InterstitialD);
    f.op("InterstitialE", &Allads::InterstitialE);
    f.op("TopBannerShow", &Allads::TopBannerShow);
    f.op("TopBannerHide", &Allads::TopBannerHide);
    f.op("ShowRewardedVideo", &Allads::ShowRewardedVideo);
    f.op("restart", &Allads::restart);
    f.op("CompleteMethod", &Allads::CompleteMethod);
    f.op("InterstitialClosed", &Allads::InterstitialClosed);
    f.op("UpdateConsent", &Allads::UpdateConsent);
    f.readOnly("mStartAppInitialized", &Allads::initialized);
}
