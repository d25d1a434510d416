#pragma once
#include <cstdint>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The device clock as the rewards read it. Tests set "now" here; the game never does.
class DeviceClock {
public:
    using time_point = std::chrono::system_clock::time_point;
    static time_point Now() { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }
    static void Set(time_point now) { fixed_ = now; }
    static void Advance(std::chrono::seconds by) { fixed_ = Now() + by; }
    static void UseSystem() { fixed_.reset(); }
    // Local "YYYY-MM-DD HH:MM:SS", as the console shows a moment.
    static std::string Text(time_point t) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
        std::tm local{};
        localtime_r(&seconds, &local);
        char out[32] = {};
        std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
        return out;
    }

private:
    static inline std::optional<time_point> fixed_;
};

// Where the daily reward takes its time from. Only the device clock is used.
enum class ClockSource { InternetTime = 0, DeviceTime = 1 };
template <>
struct engine::EnumNames<ClockSource> {
    static constexpr std::pair<ClockSource, const char*> values[] = {
        {ClockSource::InternetTime, "InternetTime"},
        {ClockSource::DeviceTime, "DeviceTime"},
    };
};

// The seven-day coin ladder of the main menu: one claim every 24 hours of device time.
class DailyRewardManage : public engine::Behaviour {
public:
    static constexpr double kWaitSeconds = 86400.0;
    static constexpr int kLadderDays = 7;
    // Coins by the number of days already claimed in the ladder.
    static constexpr int kCoins[kLadderDays] = {100, 200, 300, 400, 500, 600, 1000};

    engine::Ref<engine::Image> myImage;  // radial: the share of the wait still to go
    engine::Ref<engine::GameObject> panell;
    DeviceClock::time_point dateFixed;  // when the next claim opens
    DeviceClock::time_point currentTime;
    std::chrono::seconds remainingTime{0};
    float timeRemaining = 0.0f;  // seconds
    engine::Ref<engine::Text> timer;
    engine::Ref<engine::GameObject> DayCoin;  // its children are the seven claim buttons, day 1 first
    engine::Color c{0.5f, 0.5f, 0.5f, 1.0f};  // a claimed day's marker
    engine::Ref<engine::Text> claimText;
    engine::Ref<engine::Text> score;
    int Days = 0;
    std::vector<engine::Ref<engine::GameObject>> b;      // the seven day markers (button and image)
    std::vector<engine::Ref<engine::GameObject>> coins;  // the seven coin graphics
    engine::Ref<engine::GameObject> claimcoinimage;
    engine::Ref<engine::GameObject> dailybtn;
    ClockSource clockSource = ClockSource::DeviceTime;

    void Start() override;
    void Update() override;

    void AvailDailyReward();
    void dailyrewardbtn();

    // The stored claim date; none (after a warning) when the store holds no valid date.
    static std::optional<DeviceClock::time_point> StoredDate();
    static void StoreDate(DeviceClock::time_point when);

    static void describe(engine::Fields& f);
    // The moments and the wait as the console shows them (local time; whole seconds).
    std::string dateFixedText() const { return DeviceClock::Text(dateFixed); }
    std::string currentTimeText() const { return DeviceClock::Text(currentTime); }
    std::int64_t remainingSeconds() const { return remainingTime.count(); }

private:
    void RecomputeWait();
    void SetAllClaimButtons(bool interactable);
    int LadderDays() const;  // "Days" checked against the ladder
    bool rotationReported_ = false;
};
