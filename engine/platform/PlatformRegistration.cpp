/*
 * Connects the platform kits to the rest of the engine. Component types go into the type registry,
 * and two console commands report what the advertising and system services have recorded. Each
 * command looks its service up through the console's engine when it runs, so nothing is captured
 * at registration.
 */
#include "engine/platform/PlatformRegistration.h"

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/kits/AdsService.h"
#include "engine/kits/CinematicCameraController.h"
#include "engine/kits/MiniMapController.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/kits/TimelinePlayer.h"
#include "engine/kits/VideoPlayer.h"
#include "engine/platform/SystemServices.h"

namespace engine {

void RegisterPlatformKitTypes(TypeRegistry& registry) {
    registry.Register<MiniMapMarker>();
    registry.Register<MiniMapController>();
    registry.Register<VideoPlayer>();
    registry.Register<TimelinePlayer>();
    registry.Register<CinematicCameraController>();
}

void RegisterServicesConsoleCommands(Console& console) {
    console.RegisterCommand("ads", "ads [close]",
                            [](Console& c, const std::vector<std::string>& args, const std::string&) -> std::string {
                                AdsService& ads = AdsService::Of(c.engine());
                                // Taking the requests also uses them up, so a second call lists
                                // only what came in between.
                                if (args.empty()) return Console::Lines(ads.TakeRequests());
                                if (args.size() == 1 && args[0] == "close") {
                                    // The rewarded video is checked first, so if an interstitial
                                    // is up as well, one call closes the video and leaves the
                                    // interstitial for the next.
                                    if (ads.rewardedPlaying())
                                        ads.CloseRewardedVideo();
                                    else if (ads.interstitial())
                                        ads.CloseInterstitial();
                                    else
                                        return Console::Error("no advert is on screen");
                                    return Console::Ok();
                                }
                                return Console::Error("usage: ads [close]");
                            });
    console.RegisterCommand("opened", "opened",
                            [](Console& c, const std::vector<std::string>& args, const std::string&) -> std::string {
                                if (!args.empty()) return Console::Error("usage: opened");
                                // Of adds the service when the engine has none, so the command
                                // also works before anything was opened and then lists no
                                // addresses.
                                return Console::Lines(SystemServices::Of(c.engine()).TakeOpened());
                            });
}

}  // namespace engine
