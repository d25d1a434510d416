/*
 * Makes the menu components known to the given type registry and publishes three static flags
 * under text names. The flags are handed over by address, so the variables must outlive the table,
 * which static members do.
 */
#include "front_end/MenuRegistration.h"

#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "front_end/CLManager.h"
#include "front_end/CLProgress.h"
#include "front_end/LoadingOnMainMenu.h"
#include "front_end/LogoPresetation.h"
#include "front_end/PlayerInfo.h"
#include "front_end/PrivacyPolicy.h"
#include "front_end/VersionLabel.h"
#include "front_end/VideoLogo.h"
#include "front_end/loadingscene.h"
#include "front_end/mainmenu.h"

void RegisterMenuTypes(engine::TypeRegistry& registry) {
    registry.Register<VideoLogo>();
    registry.Register<PrivacyPolicy>();
    registry.Register<LogoPresetation>();
    registry.Register<PlayerInfo>();
    registry.Register<mainmenu>();
    registry.Register<CLManager>();
    registry.Register<CLProgress>();
    registry.Register<loadingscene>();
    registry.Register<LoadingOnMainMenu>();
    registry.Register<VersionLabel>();

    // The types go into the registry passed in, but the flags go into the global table, whichever
    // registry the caller uses.
    engine::StaticFields& statics = engine::StaticFields::Global();
    statics.Register("VideoLogo.showlogo", &VideoLogo::showlogo);
    statics.Register("LogoPresetation.firstLaunch", &LogoPresetation::firstLaunch);
    statics.Register("LoadingOnMainMenu.firsttime", &LoadingOnMainMenu::firsttime);
}
