#pragma once
#include <cstdint>
#include <string>
#include <chrono>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "front_end/DailyRewardManage.h"

// Coins each time a countdown of `timeInMinutes` has run out. The first copy of a run stays across scene
// loads, so the countdown goes on while the player is away from the main menu and restarts only with the
// application.
class TimeReward : public engine::Behaviour {
public:
    int timeInMinutes = 5;
    engine::Ref<engine::Button> claimButtom;
    engine::Ref<engine::Text> displayText;
    int rewardCoins = 50;
    DeviceClock::time_point targetTime;  // when the reward opens
    std::chrono::seconds remainingTime{0};
    engine::Ref<engine::GameObject> claimimage;
    engine::Ref<engine::Text> coins;
    engine::Ref<engine::GameObject> timeRewardPanel;

    static inline engine::Ref<TimeReward> instance;

    void Start() override;
    void Update() override;

    void ClaimReward();

    static void describe(engine::Fields& f);
    // The moment and the wait as the console shows them (local time; whole seconds).
    std::string targetTimeText() const { return DeviceClock::Text(targetTime); }
    std::int64_t remainingSeconds() const { return remainingTime.count(); }
};
