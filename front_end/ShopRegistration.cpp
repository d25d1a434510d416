/*
 * Registers the shop, reward, rating, text and advert component types, and publishes the shop's
 * selected index by name. The types go into the registry passed in, the index into the global
 * StaticFields.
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
    // InAppSinglePlayerController reads this same variable in its Start, so a change affects only
    // models that start afterwards.
    engine::StaticFields::Global().Register("gameplay.count", &gameplay::count);
}
