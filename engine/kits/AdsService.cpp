/*
 * Keeps a local record of which adverts are up and how long they have been there. Show and hide
 * calls pass through Accept, which notes the request and turns it away until Initialize has run.
 * Input then closes adverts by the clock, and a rewarded video ends in FinishRewarded whether it
 * ran out or was closed early.
 */
#include "engine/kits/AdsService.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

namespace {
constexpr std::size_t kDebugLinesKept = 6;
}

const char* BannerPositionName(BannerPosition position) {
    switch (position) {
        case BannerPosition::Top: return "top";
        case BannerPosition::Bottom: return "bottom";
        case BannerPosition::Center: return "center";
    }
    return "?";
}

const char* BannerSizeName(BannerSize size) {
    switch (size) {
        case BannerSize::Smart: return "smart";
        case BannerSize::Standard: return "standard";
        case BannerSize::MediumRectangle: return "medium-rectangle";
    }
    return "?";
}

AdsService& AdsService::Of(Engine& engine) {
    if (auto* ads = engine.GetSystem<AdsService>()) return *ads;
    return engine.AddSystem(std::make_unique<AdsService>());
}

// Both outcomes are recorded, a refused one as "interstitial 4 ignored: not initialised". Callers
// must return on false before they touch any state.
bool AdsService::Accept(const std::string& request) {
    if (!initialized_) {
        Log::Errorf("Advert request '{}' before the advertising service was initialised; ignored", request);
        requests_.push_back(request + " ignored: not initialised");
        return false;
    }
    requests_.push_back(request);
    return true;
}

// Does not go through Accept, so consent can be given before Initialize.
void AdsService::SetConsent(bool given) {
    consent_ = given;
    requests_.push_back(given ? "consent yes" : "consent no");
}

void AdsService::Initialize() {
    requests_.push_back("initialise");
    if (initialized_) return;
    initialized_ = true;
    Log::Infof("Advertising substitute initialised (consent {}); adverts are local placeholders",
                consent_ ? (*consent_ ? "yes" : "no") : "not given");
}

void AdsService::ShowInterstitial(int advertiserCode) {
    if (!Accept(fmt::format("interstitial {}", advertiserCode))) return;
    interstitial_ = advertiserCode;
    interstitialShownAt_ = Time::unscaledTime;
}

void AdsService::ShowBanner(BannerPosition position, BannerSize size) {
    if (!Accept(fmt::format("banner show {} {}", BannerPositionName(position), BannerSizeName(size)))) return;
    // One banner per position: top smart followed by top standard leaves a single, resized banner.
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](const Banner& b) { return b.position == position; });
    if (it != banners_.end())
        it->size = size;
    else
        banners_.push_back({position, size});
}

void AdsService::HideBanner(BannerPosition position) {
    if (!Accept(fmt::format("banner hide {}", BannerPositionName(position)))) return;
    banners_.erase(std::remove_if(banners_.begin(), banners_.end(),
                                  [&](const Banner& b) { return b.position == position; }),
                   banners_.end());
}

void AdsService::ShowRewardedVideo(std::function<void(bool)> onClosed) {
    // Comes before Accept so that a refused request leaves one line, not two. Its onClosed is
    // dropped without being called; the running video keeps its own.
    if (rewardedPlaying_ && initialized_) {
        Log::Warning("A rewarded video is already playing; the new request is ignored");
        requests_.push_back("rewarded ignored: one is playing");
        return;
    }
    if (!Accept("rewarded")) return;
    rewardedPlaying_ = true;
    rewardedStartedAt_ = Time::unscaledTime;
    rewardedListener_ = std::move(onClosed);
}

double AdsService::rewardedElapsed() const {
    return rewardedPlaying_ ? Time::unscaledTime - rewardedStartedAt_ : 0.0;
}

void AdsService::CloseInterstitial() {
    if (!interstitial_) return;
    requests_.push_back(fmt::format("interstitial {} closed", *interstitial_));
    interstitial_.reset();
}

void AdsService::CloseRewardedVideo() {
    if (!rewardedPlaying_) return;
    // The small margin absorbs rounding. Closing at 4.9 of 5 seconds reports false; closing once
    // the time is up, but before Input has noticed, reports true.
    FinishRewarded(rewardedElapsed() + 1e-9 >= rewardedLength);
}

void AdsService::FinishRewarded(bool completed) {
    // Cleared before the listener runs, or its request for another video would be refused because
    // one is playing.
    rewardedPlaying_ = false;
    requests_.push_back(completed ? "rewarded result true" : "rewarded result false");
    // The listener may ask for the next video; it gets a fresh slot.
    std::function<void(bool)> listener = std::move(rewardedListener_);
    // A moved-from std::function has an unspecified value, so it is emptied by hand, and before
    // the call, which may store a new listener.
    rewardedListener_ = nullptr;
    if (!listener) return;
    try {
        listener(completed);
    } catch (const std::exception& e) {
        Log::Errorf("Exception in a rewarded-video listener: {}", e.what());
    }
}

void AdsService::ShowDebugText(const std::string& text) {
    Log::Infof("[ads] {}", text);
    debugLines_.push_back(text);
    // With 7 lines, end - 6 is one past begin, so just the oldest goes.
    if (debugLines_.size() > kDebugLinesKept)
        debugLines_.erase(debugLines_.begin(), debugLines_.end() - static_cast<long>(kDebugLinesKept));
}

std::vector<std::string> AdsService::TakeRequests() {
    std::vector<std::string> out;
    out.swap(requests_);
    return out;
}

void AdsService::Input() {
    // The length is read each frame, so changing it affects an advert already up. Shown at 10.0
    // with length 3, it closes in the first frame at 13.0 or later.
    if (interstitial_ && Time::unscaledTime + 1e-9 >= interstitialShownAt_ + interstitialLength) CloseInterstitial();
    if (rewardedPlaying_ && rewardedElapsed() + 1e-9 >= rewardedLength) FinishRewarded(true);
}

}  // namespace engine
