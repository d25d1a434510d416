/*
 * Registers the shop, reward, rating and advert components with the given registry, then publishes
 * the shop's counter and three instance references in the global static table under text names.
 */
#include "front_end/ShopRegistration.h"

#include "engine/StaticFields.h"
#include "front_end/Allads.h"
#include "front_end/AnimatedText.h"
#include "front_end/DailyRewardManage.h"
#include "front_end/InAppSinglePlayerController.h"
#include "front_end/RateUsStarManager.h"
#include "front_end/RewardScript.h"
#include "front_end/TimeReward.h"
#include "front_end/gameplay.h"
#include "front_end/inAppPurchaseController.h"

void RegisterShopTypes(engine::TypeRegistry& registry) {
    registry.Register<gameplay>();
    registry.Register<Managers::InApp::inAppPurchaseController>();
    registry.Register<Managers::InApp::InAppSinglePlayerController>();
    registry.Register<DailyRewardManage>();
    registry.Register<TimeReward>();
    registry.Register<RewardScript>();
    registry.Register<RateUsStarManager>();
    registry.Register<AnimatedText>();
    registry.Register<Allads>();
    auto& statics = engine::StaticFields::Global();
    // Uses the plain form, unlike the instances below. gameplay zeroes the counter at start and
    // moves it by one as the shown item changes.
    statics.Register("gameplay.count", &gameplay::count);
    // The single instances, as object paths or none.
    statics.RegisterReadOnly("gameplay.instance", &gameplay::instance);
    // Set by TimeReward itself in Start, which also compares against it to find surplus copies.
    statics.RegisterReadOnly("TimeReward.instance", &TimeReward::instance);
    statics.RegisterReadOnly("Allads.instance", &Allads::instance);
}
