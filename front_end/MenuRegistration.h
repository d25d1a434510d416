#pragma once

namespace engine {
class TypeRegistry;
}

// The start-up screens, main menu, level selection and loading screen: their component types, and the
// front end's run-wide flags for the console ("VideoLogo.showlogo", "LogoPresetation.firstLaunch",
// "LoadingOnMainMenu.firsttime").
void RegisterMenuTypes(engine::TypeRegistry& registry);
