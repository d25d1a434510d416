/*
 * Runs the daily coin claim: a stored date says when the wait ends, and a stored count says how
 * far up the ladder the player is. Start restores both, or begins a first wait when no date is
 * stored. Update then shows the countdown and opens the next day's button once the ring is empty.
 * AvailDailyReward restarts the wait, pays the coins and moves the count on, all through the
 * settings store, so progress carries over between sessions.
 */
#include "front_end/DailyRewardManage.h"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "effects/rotation0.h"

namespace {

using Clock = std::chrono::system_clock;

engine::SettingsStore& Store() { return engine::SettingsStore::Current(); }

// StoreDate writes and StoredDate reads the date parts by position, so both depend on this order.
constexpr const char* kDateKeys[] = {"year", "month", "day", "hour", "minute", "second"};

// Hours, minutes and seconds of a span as the countdown shows them (whole days dropped).
struct SpanParts {
    long long hours, minutes, seconds;
};
SpanParts PartsOf(Clock::duration span) {
    // A moment already past counts as zero, so the countdown never shows negative numbers. A span
    // of 90061 seconds gives 1, 1 and 1 with its whole day dropped, and a full 24 hours shows as 0
    // : 0 : 0.
    const long long total = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
    return {(total / 3600) % 24, (total / 60) % 60, total % 60};
}

}  // namespace

std::optional<DeviceClock::time_point> DailyRewardManage::StoredDate() {
    auto& store = Store();
    int parts[6];
    for (int i = 0; i < 6; ++i) parts[i] = store.GetInt(kDateKeys[i]);
    std::tm tm{};
    // The store keeps calendar numbers, while tm counts years from 1900 and months from zero: 2024
    // and 3 become 124 and 2.
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    // A negative value lets mktime work out whether daylight saving applies, as the store does not
    // keep that.
    tm.tm_isdst = -1;
    // mktime rewrites its argument, so it gets a copy and tm keeps the stored values for the
    // comparison below.
    std::tm normalised = tm;
    const std::time_t when = std::mktime(&normalised);
    // mktime quietly rolls "31 February" or "hour 25" over; a date that does not come back as it was
    // written is not one the game stored.
    const bool valid = parts[0] >= 1970 && when != static_cast<std::time_t>(-1) && normalised.tm_year == tm.tm_year &&
                       normalised.tm_mon == tm.tm_mon && normalised.tm_mday == tm.tm_mday &&
                       normalised.tm_hour == tm.tm_hour && normalised.tm_min == tm.tm_min &&
                       normalised.tm_sec == tm.tm_sec;
    if (!valid) {
        engine::Log::Warningf(
            "The stored daily reward date {}-{}-{} {}:{}:{} is not a valid date; the claim is open now and the "
            "date is written anew on the next claim",
            parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
        return std::nullopt;
    }
    return Clock::from_time_t(when);
}

void DailyRewardManage::StoreDate(DeviceClock::time_point when) {
    const std::time_t t = Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    // Converts back from tm's offsets, in local time as StoredDate expects; the six parts must
    // stay in the order of kDateKeys.
    const int parts[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    auto& store = Store();
    for (int i = 0; i < 6; ++i) store.SetInt(kDateKeys[i], parts[i]);
}

int DailyRewardManage::LadderDays() const {
    // The result indexes kCoins, so only 0 to 6 may pass; a stored 7 or -1 falls back to 0 and is
    // logged.
    if (Days >= 0 && Days < kLadderDays) return Days;
    engine::Log::Errorf("\"Days\" holds {}, outside the daily ladder 0..6; the ladder starts again at day one", Days);
    return 0;
}

void DailyRewardManage::RecomputeWait() {
    currentTime = DeviceClock::Now();
    remainingTime = std::chrono::duration_cast<std::chrono::seconds>(dateFixed - currentTime);
    // Taken from the full span, so the fraction of a second that remainingTime drops is kept. Six
    // hours left is 21600 / 86400, a fill of 0.25; an expired wait clamps to 0, which lets Update
    // open a button.
    const double seconds = std::chrono::duration<double>(dateFixed - currentTime).count();
    timeRemaining = static_cast<float>(seconds);
    myImage->SetFillAmount(static_cast<float>(std::clamp(seconds / kWaitSeconds, 0.0, 1.0)));
}

void DailyRewardManage::SetAllClaimButtons(bool interactable) {
    for (engine::Transform* child : DayCoin->transform().children())
        if (auto button = child->GetComponent<engine::Button>()) button->interactable = interactable;
}

void DailyRewardManage::Start() {
    auto& store = Store();
    Days = store.GetInt("Days");
    // The presence of "year" stands for the whole date. Without it the first wait is stored at
    // once, so a restart resumes that wait instead of beginning another.
    if (store.HasKey("year")) {
        // A date that cannot be read opens the claim now; the next claim writes a good one.
        dateFixed = StoredDate().value_or(DeviceClock::Now());
    } else {
        dateFixed = DeviceClock::Now() + std::chrono::hours(24);
        StoreDate(dateFixed);
    }
    RecomputeWait();

    // Every button closes first, then a ladder with no claims opens its first one. Later days are
    // left to Update.
    SetAllClaimButtons(false);
    if (store.GetInt("Days") == 0 && DayCoin->transform().childCount() > 0) {
        if (auto first = DayCoin->transform().GetChild(0).GetComponent<engine::Button>()) first->interactable = true;
    }
}

void DailyRewardManage::Update() {
    Days = Store().GetInt("Days");
    // The stored count is clamped to the marker list, so a negative or too large value cannot
    // index outside it.
    const int claimed = std::clamp(Days, 0, static_cast<int>(b.size()));
    for (int i = 0; i < claimed; ++i) {
        engine::GameObject& marker = *b[static_cast<std::size_t>(i)];
        marker.SetActive(true);
        marker.transform().SetLocalScale(glm::vec3(1.0f));
        if (auto button = marker.GetComponent<engine::Button>()) button->interactable = false;
        if (auto image = marker.GetComponent<engine::Image>()) image->color = c;
    }
    // The first coin's rotation is switched on while exactly one day is claimed.
    if (Days == 1 && !coins.empty()) {
        if (auto reset = coins.front()->GetComponent<rotation0>()) {
            reset->SetEnabled(true);
        } else if (!rotationReported_) {
            // This branch is reached every frame while the count stays at 1, so the flag limits
            // the error to one log line.
            rotationReported_ = true;
            engine::Log::Errorf("DailyRewardManage on '{}': the first coin graphic '{}' has no rotation0",
                                gameObject().name, coins.front()->name);
        }
    }

    // The fill decides which branch runs: it shrinks by frame time, a full ring lasting 86400
    // seconds, while the text is worked out from the device clock. Buttons are left alone until
    // the fill reaches zero.
    if (myImage->fillAmount() > 0.0f) {
        myImage->SetFillAmount(myImage->fillAmount() - engine::Time::deltaTime / static_cast<float>(kWaitSeconds));
        const SpanParts left = PartsOf(dateFixed - DeviceClock::Now());
        timer->text = fmt::format("{} : {} : {}", left.hours, left.minutes, left.seconds);
    } else {
        // The first button opens only at start; the per-frame unlock covers the later days.
        const auto& buttons = DayCoin->transform().children();
        // A button's index equals the number of days claimed before it, so a count of 2 opens only
        // the third button and closes the others from the second on.
        for (std::size_t i = 1; i < buttons.size(); ++i)
            if (auto button = buttons[i]->GetComponent<engine::Button>())
                button->interactable = static_cast<int>(i) == Days;
    }
}

void DailyRewardManage::AvailDailyReward() {
    auto& store = Store();
    // The new wait runs from the moment of the claim, not from the end of the old one, so claiming
    // late moves every following claim later too.
    dateFixed = DeviceClock::Now() + std::chrono::hours(24);
    StoreDate(dateFixed);
    RecomputeWait();

    // Read before the count moves on, because the reward goes by the days already claimed: a count
    // of 2 pays 300 coins and then becomes 3.
    const int day = LadderDays();
    const int reward = kCoins[day];
    store.SetInt("TotalScore", store.GetInt("TotalScore") + reward);
    claimText->text = fmt::format("You Got {} Coins", reward);
    score->text = std::to_string(store.GetInt("TotalScore"));

    dailybtn->SetActive(true);
    Days = day + 1;
    store.SetInt("Days", Days);
    SetAllClaimButtons(false);
    // The seventh claim ends the ladder, and dropping the key lets a new one begin. The member
    // still holds 7 until Update reads the store again.
    if (Days == kLadderDays) store.DeleteKey("Days");

    engine::Log::Info(std::to_string(store.GetInt("TotalScore")));
    panell->SetActive(false);
    claimcoinimage->SetActive(true);
}

void DailyRewardManage::dailyrewardbtn() {
    dailybtn->SetActive(false);
    panell->SetActive(true);
}

void DailyRewardManage::describe(engine::Fields& f) {
    f.field("myImage", &DailyRewardManage::myImage);
    f.field("panell", &DailyRewardManage::panell);
    f.field("timeRemaining", &DailyRewardManage::timeRemaining);
    f.field("timer", &DailyRewardManage::timer);
    f.field("DayCoin", &DailyRewardManage::DayCoin);
    f.field("c", &DailyRewardManage::c);
    f.field("claimText", &DailyRewardManage::claimText);
    f.field("score", &DailyRewardManage::score);
    f.field("Days", &DailyRewardManage::Days);
    f.field("b", &DailyRewardManage::b);
    f.field("coins", &DailyRewardManage::coins);
    f.field("claimcoinimage", &DailyRewardManage::claimcoinimage);
    f.field("dailybtn", &DailyRewardManage::dailybtn);
    f.field("clockSource", &DailyRewardManage::clockSource);
    f.readOnly("dateFixed", &DailyRewardManage::dateFixedText);
    f.readOnly("currentTime", &DailyRewardManage::currentTimeText);
    f.readOnly("remainingTime", &DailyRewardManage::remainingSeconds);
    f.op("AvailDailyReward", &DailyRewardManage::AvailDailyReward);
    f.op("dailyrewardbtn", &DailyRewardManage::dailyrewardbtn);
}
