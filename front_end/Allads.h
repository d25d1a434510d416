#pragma once
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"

// The game's one entry point to the advertising service, alive for the whole run. It passes on the
// player's consent as it stands: given once the privacy notice was accepted ("PrivacyPolicy" 1), refused
// before, and updated as soon as the notice is accepted.
class Allads : public engine::Behaviour {
public:
    static inline engine::Ref<Allads> instance;

    static constexpr int kInterstitialA = 4;
    static constexpr int kInterstitialB = 0;
    static constexpr int kInterstitialC = 7;
    static constexpr int kInterstitialD = 3;
    static constexpr int kInterstitialE = 6;
    static constexpr int kVideoCoins = 20;

    void Awake() override;
    void Start() override;
    void Update() override;

    void InterstitialA();
    void InterstitialB();
    void InterstitialC();
    void InterstitialD();
    void InterstitialE();
    void TopBannerShow();
    void TopBannerHide();
    void ShowRewardedVideo();
    void restart();

    // The rewarded video's report: true when it was watched to the end.
    void CompleteMethod(bool completed);
    void InterstitialClosed(const std::string& advertiser);
    // Gives the service the consent the store holds now (also checked every frame).
    void UpdateConsent();

    bool initialized() const { return mStartAppInitialized; }

    static void describe(engine::Fields& f);

private:
    bool mStartAppInitialized = false;
    std::optional<bool> consentSent_;
};
