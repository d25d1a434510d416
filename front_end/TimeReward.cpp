/*
 * Pays out coins whenever a countdown on the device clock has run out. Start keeps one copy and
 * sets the first deadline, Update compares the clock with it to switch the claim button and text,
 * and ClaimReward pays and sets the next deadline.
 */
#include "front_end/TimeReward.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"

void TimeReward::Start() {
    if (!instance) {
        instance = this;
        targetTime = DeviceClock::Now() + std::chrono::minutes(timeInMinutes);
        engine::DontDestroyOnLoad(gameObject());
    } else if (instance != this) {
        // A copy brought in by a reloaded scene goes away without touching the running countdown.
        engine::Destroy(gameObject());
    }
}

void TimeReward::Update() {
    // Checked every frame, because this object outlives the scene it came from.
    timeRewardPanel->SetActive(engine::Engine::Get().activeScene().name() == "MainMenu");

    const auto now = DeviceClock::Now();
    if (now >= targetTime) {
        claimButtom->interactable = true;
        displayText->text = fmt::format("Claim {} coins: \xE2\x9E\xA0", rewardCoins);
    } else {
        claimButtom->interactable = false;
        remainingTime = std::chrono::duration_cast<std::chrono::seconds>(targetTime - now);
        // Fractions of a second are cut off: 299.8 seconds become 299 and show as "4 : 59".
        const long long left = std::max<long long>(0, remainingTime.count());
        displayText->text = fmt::format("{} : {}", (left / 60) % 60, left % 60);
    }
}

void TimeReward::ClaimReward() {
    auto& store = engine::SettingsStore::Current();
    claimimage->SetActive(true);
    // Counts from the moment of the claim, not from the old deadline, so a late claim does not
    // shorten the next wait.
    targetTime = DeviceClock::Now() + std::chrono::minutes(timeInMinutes);
    store.SetInt("TotalScore", store.GetInt("TotalScore") + rewardCoins);
    coins->text = std::to_string(store.GetInt("TotalScore"));
    // Closes the button at once instead of waiting for the next Update.
    claimButtom->interactable = false;
    engine::Log::Infof("time score={}", store.GetInt("TotalScore"));
}

void TimeReward::describe(engine::Fields& f) {
    f.field("timeInMinutes", &TimeReward::timeInMinutes);
    f.field("claimButtom", &TimeReward::claimButtom);
    f.field("displayText", &TimeReward::displayText);
    f.field("rewardCoins", &TimeReward::rewardCoins);
    f.field("claimimage", &TimeReward::claimimage);
    f.field("coins", &TimeReward::coins);
    f.field("timeRewardPanel", &TimeReward::timeRewardPanel);
    f.readOnly("targetTime", &TimeReward::targetTimeText);
    f.readOnly("remainingTime", &TimeReward::remainingSeconds);
    f.op("ClaimReward", &TimeReward::ClaimReward);
}
