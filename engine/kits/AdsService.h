#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace engine {

enum class BannerPosition { Top, Bottom, Center };
enum class BannerSize { Smart, Standard, MediumRectangle };
const char* BannerPositionName(BannerPosition position);
const char* BannerSizeName(BannerSize size);

// Stands in for an advertising network: the same calls a game makes of one, with
// local placeholder adverts and no network at all. Interstitials close by
// themselves after a few seconds; a rewarded video "plays" for `rewardedLength`
// real seconds and reports true when it ran to the end, false when it was closed
// before. Every request is recorded for the console's `ads` command. Requests
// before Initialize are logged and ignored.
class AdsService : public EngineSystem {
public:
    // The engine's service, added when the engine has none yet.
    static AdsService& Of(Engine& engine);
    static AdsService& Get() { return Of(Engine::Get()); }

    bool debug = false;             // a real network's test mode; here it shows the debug text
    float interstitialLength = 3.0f;  // real seconds an interstitial stays up
    float rewardedLength = 5.0f;      // real seconds a rewarded video plays

    void SetConsent(bool given);
    void Initialize();
    bool initialized() const { return initialized_; }
    std::optional<bool> consent() const { return consent_; }

    // Fire and forget: nothing comes back.
    void ShowInterstitial(int advertiserCode);
    void ShowBanner(BannerPosition position, BannerSize size);
    void HideBanner(BannerPosition position);
    // `onClosed` hears true when the video ran to the end, false when it was closed early.
    void ShowRewardedVideo(std::function<void(bool)> onClosed);

    // What the player (or the console) can do to an advert on screen.
    void CloseInterstitial();
    void CloseRewardedVideo();

    // A line of the service's on-screen debug output (the last few are kept).
    void ShowDebugText(const std::string& text);

    // ---- what is on screen, for the renderer ----
    struct Banner {
        BannerPosition position;
        BannerSize size;
    };
    const std::vector<Banner>& banners() const { return banners_; }
    std::optional<int> interstitial() const { return interstitial_; }  // advertiser code
    bool rewardedPlaying() const { return rewardedPlaying_; }
    double rewardedElapsed() const;  // real seconds into the video
    const std::vector<std::string>& debugLines() const { return debugLines_; }

    // The requests since the last call, one line each ("interstitial 4", "banner show top smart", ...).
    std::vector<std::string> TakeRequests();

    void Input() override;  // closes the adverts whose time is up

private:
    bool Accept(const std::string& request);
    void FinishRewarded(bool completed);

    bool initialized_ = false;
    std::optional<bool> consent_;
    std::vector<Banner> banners_;
    std::optional<int> interstitial_;
    double interstitialShownAt_ = 0.0;
    bool rewardedPlaying_ = false;
    double rewardedStartedAt_ = 0.0;
    std::function<void(bool)> rewardedListener_;
    std::vector<std::string> debugLines_;
    std::vector<std::string> requests_;
};

}  // namespace engine
