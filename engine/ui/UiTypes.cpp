/*
 * Registers the UI components and the Joystick with the registry it is handed, one call per type.
 * A new UI component needs its own line here to be registered along with the rest.
 */
#include "engine/TypeRegistry.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"

namespace engine {

void RegisterUiTypes(TypeRegistry& registry) {
    registry.Register<Canvas>();
    registry.Register<UiRect>();
    registry.Register<Text>();
    registry.Register<Image>();
    registry.Register<RawImage>();
    registry.Register<Button>();
    registry.Register<InputField>();
    registry.Register<Joystick>();
}

}  // namespace engine
